#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "gun": a script value naming a gun entity. A gun is an entity, so every entity function
// applies to it.
class slc_gun_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // The entity of the name when it is a gun; "NULL" is none.
  script_referent* find_instance(const stringx& name) const override;
  // The name is taken as it is written.
  void read_value(chunk_file& file, char* dst) override;
};

// The type, its muzzle, blaster beam and target functions and the global "to_gun(entity)".
void register_gun_lib();

std::span<const library_entry> gun_library_entries();
