#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "item": a script value naming an item, the type level scripts hand items around in (an
// item's own script functions take it as their argument). An item is an entity, so every
// entity function applies to it.
class slc_item_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // The entity of the name when it is an item; "NULL" is none.
  script_referent* find_instance(const stringx& name) const override;
  // The name is taken as it is written.
  void read_value(chunk_file& file, char* dst) override;
};

// The type, its functions and the global "create_item(str)", "set_target_info(entity,vector3d,vector3d)"
// and "to_item(entity)".
void register_item_lib();

std::span<const library_entry> item_library_entries();
