#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "switch_obj": a script value naming a switch entity, whose state scripts read and set.
class slc_switch_obj_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // Any entity of the name, switch or not.
  script_referent* find_instance(const stringx& name) const override;
  // The name is upper-cased before the lookup.
  void read_value(chunk_file& file, char* dst) override;
};

void register_switch_lib();
// The functions it registers, in order.
std::span<const library_entry> switch_library_entries();
