#include "scriptlib/item_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_id.h"

#include <cstdint>
#include <cstring>

script_referent* slc_item_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
  {
    error(stringx("item ") + name + " not found\n");
    return nullptr;
  }
  if (e->get_flavor() != ITEM)
  {
    error(stringx("entity ") + name + " is not a item\n");
    return nullptr;
  }
  return e;
}

void slc_item_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_item_lib() { new slc_item_t("item", 4, "entity"); }
