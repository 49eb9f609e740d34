/*
 * Gives scripts the gun type: functions called on a gun, the conversion from an entity and the
 * loading of gun values by name. Each function pops its arguments last to first, then the gun, and
 * pushes a result if its table row declares one, so the stack stays balanced on bad values too.
 * The work goes to g_item_services or a hook in g_scriptlib_hooks, both tested for null first.
 * Registration creates the type and then enters the table.
 */
#include "scriptlib/gun_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "script/global_lib_support.h"
#include "script/global_library.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/item_services.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/scriptlib_hooks.h"

#include <cstdint>
#include <cstring>

namespace
{
// The base of the functions on a gun: the gun they are called on, null (reported) when the
// value is null, stale or no gun.
class gun_function : public object_function
{
public:
  using object_function::object_function;

protected:
  // Takes one handle off in every case. A null from pop_entity_value was reported there, so only
  // an entity of another kind is complained about here.
  entity* pop_gun(vm_stack& stack) const
  {
    entity* g = pop_entity_value(stack);
    if (g && !g->is_a_gun())
    {
      complain(stack, *g, "not a gun");
      return nullptr;
    }
    return g;
  }
};

// The beam of the bolt it fired last; a gun that fires no blaster bolts is reported.
class slf_gun_get_blaster_beam_t : public gun_function
{
public:
  using gun_function::gun_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* g = pop_gun(stack);
    // Stays null for a bad gun, unset services or a gun that is no blaster; the push below runs in
    // each case.
    entity* beam = nullptr;
    if (g && g_item_services)
    {
      if (g_item_services->is_blaster(*g))
        beam = g_item_services->get_blaster_beam(*g);
      else
        report_script_error(stack, stringx("gun::get_blaster_beam(): ") + g->get_name() + " is not a blaster");
    }
    stack.push_handle(script_handles::of(beam));
    return true;
  }
};

// Where the muzzle stands now.
class slf_gun_get_muzzle_pos_t : public gun_function
{
public:
  using gun_function::gun_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* g = pop_gun(stack);
    slf::push_vector(stack, g && g_item_services ? g_item_services->get_muzzle_pos(*g) : vector3d{0.0f, 0.0f, 0.0f});
    return true;
  }
};

// The hit the gun's next shot goes to: the entity (null allowed) at the point with the normal.
class slf_gun_set_target_info_t : public gun_function
{
public:
  using gun_function::gun_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Reverse of the signature: normal, point, entity, and last the gun beneath them.
    const vector3d normal = slf::pop_vector(stack);
    const vector3d point = slf::pop_vector(stack);
    entity* hit = nullptr;
    // Kept in a flag so that the gun is still popped after a bad entity, and so that a valid null
    // hit still reaches the hook.
    const bool hit_ok = pop_optional_entity(stack, hit);
    entity* g = pop_gun(stack);
    if (g && hit_ok && g_scriptlib_hooks.set_gun_target)
      g_scriptlib_hooks.set_gun_target(g, hit, point, normal);
    return true;
  }
};

class slf_to_gun_t : public object_function
{
public:
  slf_to_gun_t(script_library_class* type, const char* signature) : object_function(type, signature) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    if (e && !e->is_a_gun())
    {
      report_script_error(stack, stringx("to_gun(): ") + e->get_name() + " is not a gun");
      e = nullptr;
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

const library_entry gun_entries[] = {
  {"gun", "get_blaster_beam()", "beam", make_library_function<slf_gun_get_blaster_beam_t>},
  {"gun", "get_muzzle_pos()", "vector3d", make_library_function<slf_gun_get_muzzle_pos_t>},
  {"gun", "set_target_info(entity,vector3d,vector3d)", "", make_library_function<slf_gun_set_target_info_t>},
  {"_global_slc", "to_gun(entity)", "gun", make_library_function<slf_to_gun_t>},
};
} // namespace

// "NULL" gives null quietly, while an unknown name or an entity of another kind is logged first.
script_referent* slc_gun_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
  {
    error(stringx("gun ") + name + " not found\n");
    return nullptr;
  }
  if (!e->is_a_gun())
  {
    error(stringx("entity ") + name + " is not a gun\n");
    return nullptr;
  }
  return e;
}

// A name that resolves to no gun does not stop the load: the handle for null is stored. The 4
// bytes written match the size given in register_gun_lib().
void slc_gun_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  const std::uint32_t handle = script_handles::of(find_instance(name));
  std::memcpy(dst, &handle, 4);
}

void register_gun_lib()
{
  // Made before the entries, whose rows name "gun" as their class.
  new slc_gun_t("gun", 4, "entity");
  register_library_entries(gun_entries);
}

std::span<const library_entry> gun_library_entries() { return gun_entries; }
