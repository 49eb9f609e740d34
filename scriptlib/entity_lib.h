#pragma once

#include "script/global_library.h"
#include "script/script_library_class.h"

#include <span>

// "entity": a script value naming an entity of the running level.
class slc_entity_t : public script_library_class
{
public:
  using script_library_class::script_library_class;
  // "NULL" is null; any other name is looked up among every kind of entity.
  script_referent* find_instance(const stringx& name) const override;
  // The name is upper-cased before the lookup.
  void read_value(chunk_file& file, char* dst) override;
};

void register_entity_lib();
// The second registration's 62 functions on the type; the first registration's last step.
void register_entity2_lib(slc_entity_t* type);
// The functions it registers, in order.
std::span<const library_entry> entity_library_entries();
