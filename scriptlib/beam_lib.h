#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "beam": a script value naming a beam entity. A beam is an entity, so every entity function
// applies to it.
class slc_beam_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // The entity of the name when it is a beam; "NULL" is none.
  script_referent* find_instance(const stringx& name) const override;
  // The name is taken as it is written.
  void read_value(chunk_file& file, char* dst) override;
};

// The type, its hit, look, collision and effect functions and the globals "create_beam()"
// and "to_beam(entity)".
void register_beam_lib();

std::span<const library_entry> beam_library_entries();
