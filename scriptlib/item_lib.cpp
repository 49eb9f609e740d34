#include "scriptlib/item_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/scriptlib_hooks.h"

#include <cstdint>
#include <cstring>

namespace
{
// The item's effects on its owner: a gun's trigger pull.
class slf_item_use_t : public object_function
{
public:
  slf_item_use_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity_value(stack);
    if (!e)
      return true;
    if (e->get_flavor() != ITEM)
      complain(stack, *e, "not an item");
    else if (g_scriptlib_hooks.use_item)
      g_scriptlib_hooks.use_item(e);
    return true;
  }
};

const library_entry item_entries[] = {
  {"item", "use()", "", make_library_function<slf_item_use_t>},
};
} // namespace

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

void register_item_lib()
{
  new slc_item_t("item", 4, "entity");
  register_library_entries(item_entries);
}

std::span<const library_entry> item_library_entries() { return item_entries; }
