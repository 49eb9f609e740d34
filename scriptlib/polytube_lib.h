#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "polytube": a script value naming a tube entity, whose points, look and animations
// scripts set.
class slc_polytube_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // Null, with a report, when no entity has the name or it is not a polytube.
  script_referent* find_instance(const stringx& name) const override;
  // The name is taken as it is written.
  void read_value(chunk_file& file, char* dst) override;
};

// The type, the functions that lay out, look and animate a tube, "create_polytube()" and
// "to_polytube(entity)".
void register_polytube_lib();

std::span<const library_entry> polytube_library_entries();
