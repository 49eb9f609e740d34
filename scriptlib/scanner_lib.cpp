/*
 * Lets scripts set the color of a scanner entity and turn an entity value into a scanner one. The
 * color function only unpacks the stack and checks the entity; the change itself goes through the
 * item services, and nothing happens while those are unset. Scanner values stored in a file are
 * read as names and turned into handles.
 */
#include "scriptlib/scanner_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/item_services.h"
#include "scriptlib/object_lib_support.h"

#include <cstdint>
#include <cstring>

namespace
{
// Each channel keeps the low 8 bits of its whole number.
std::uint8_t channel(float value) { return static_cast<std::uint8_t>(slf::to_int(value) & 0xFF); }

class slf_scanner_set_color_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Alpha is the last argument, so it comes off first and red last. Channels wrap rather than
    // clamp: 300 gives 44, 256 gives 0 and -1 gives 255.
    const std::uint8_t a = channel(stack.pop_num());
    const std::uint8_t b = channel(stack.pop_num());
    const std::uint8_t g = channel(stack.pop_num());
    const std::uint8_t r = channel(stack.pop_num());
    entity* e = pop_entity_value(stack);
    if (e && !e->is_a_scanner())
      complain(stack, *e, "not a scanner");
    else if (e && g_item_services)
      g_item_services->set_scanner_color(*e, color32(r, g, b, a));
    return true;
  }
};

class slf_to_scanner_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    if (e && !e->is_a_scanner())
    {
      report_script_error(stack, stringx("to_scanner(): ") + e->get_name() + " is not a scanner");
      e = nullptr;
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

const library_entry scanner_entries[] = {
  {"scanner", "set_color(num,num,num,num)", "", make_library_function<slf_scanner_set_color_t>},
  {"_global_slc", "to_scanner(entity)", "scanner", make_library_function<slf_to_scanner_t>},
};
} // namespace

script_referent* slc_scanner_t::find_instance(const stringx& name) const
{
  // The name for no scanner returns before the lookup, so it is not reported as missing.
  if (name == "NULL")
    return nullptr;
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
  {
    error(stringx("scanner ") + name + " not found\n");
    return nullptr;
  }
  if (e->get_flavor() != SCANNER)
  {
    error(stringx("entity ") + name + " is not a scanner\n");
    return nullptr;
  }
  return e;
}

void slc_scanner_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  const std::uint32_t handle = script_handles::of(find_instance(name));
  // dst is a plain byte pointer with no promised alignment, so the handle's 4 bytes are copied
  // rather than written through a cast pointer.
  std::memcpy(dst, &handle, 4);
}

void register_scanner_lib()
{
  new slc_scanner_t("scanner", 4, "entity");
  register_library_entries(scanner_entries);
}

std::span<const library_entry> scanner_library_entries() { return scanner_entries; }
