/*
 * Gives scripts the item type: pickup, count, launch, limb and damage functions, the creation of
 * items from entity files and the loading of item values by name. Methods share one path: pop the
 * arguments last to first, let pop_item() take and check the item, then call g_item_services and
 * push the declared result or a neutral one. The kind a method needs is fixed when its function
 * object is built, by its constructor or a setting in the table. Registration creates the type and
 * then enters the table.
 */
#include "scriptlib/item_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/filespec.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "script/global_lib_support.h"
#include "script/global_library.h"
#include "script/script_budget.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/item_services.h"
#include "scriptlib/object_lib_support.h"
#include "scriptlib/scriptlib_hooks.h"
#include "level/entity_maker.h"

#include <cmath>
#include <cstdint>
#include <cstring>

item_services* g_item_services = nullptr;

namespace
{
// The acquisition flags the engine's own entity creation uses.
constexpr unsigned int created_item_flags = 0x81;

// Which items a function accepts besides the ITEM flavor that pop_item() requires in every case.
enum class item_kind
{
  any,
  handheld,
  thrown
};

// The base of the functions on an item: the item they are called on, null (reported) when
// the value is null, stale, no item, not of the kind the function needs, or when there are
// no items to ask.
class item_function : public object_function
{
public:
  // The kind defaults to any, so classes that inherit this constructor take every item; those for
  // thrown or hand-held items pass their kind from a constructor of their own.
  item_function(script_library_class* type, const char* signature, item_kind kind_in = item_kind::any)
    : object_function(type, signature), kind(kind_in)
  {
  }

protected:
  // The handle is popped before the services are tested, so the stack stays balanced without them.
  // A non-null result also means that g_item_services is set, which is why callers use it with no
  // test of their own.
  entity* pop_item(vm_stack& stack) const
  {
    entity* e = pop_entity_value(stack);
    if (!e || !g_item_services)
      return nullptr;
    // The first failing test picks the message, flavor before kind. For get_owner() on a thrown
    // item named BOMB that is not hand-held, complain() builds "$BOMB.get_owner(): not a hand-held
    // item".
    const char* wrong = e->get_flavor() != ITEM                               ? "not an item"
                        : kind == item_kind::handheld && !e->is_a_handheld_item() ? "not a hand-held item"
                        : kind == item_kind::thrown && !e->is_a_thrown_item()     ? "not a thrown item"
                                                                                  : nullptr;
    if (wrong)
    {
      complain(stack, *e, wrong);
      return nullptr;
    }
    return e;
  }

private:
  item_kind kind;
};

// Hands the seconds to the services as the script gave them, with no conversion.
class slf_item_set_pickup_time_t : public item_function
{
public:
  using item_function::item_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The number lies above the item on the stack, so it has to come off first.
    const float seconds = stack.pop_num();
    if (entity* e = pop_item(stack))
      g_item_services->set_pickup_delay(*e, seconds);
    return true;
  }
};

class slf_item_set_count_t : public item_function
{
public:
  using item_function::item_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Script numbers are floats, so the count is turned into an int before the services see it.
    const int count = slf::to_int(stack.pop_num());
    if (entity* e = pop_item(stack))
      g_item_services->set_count(*e, count);
    return true;
  }
};

// A bad item gives 0, which a script cannot tell from a real count of 0.
class slf_item_get_count_t : public item_function
{
public:
  using item_function::item_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_item(stack);
    // The count goes back as a float, which holds whole numbers exactly up to 16,777,216.
    stack.push_num(e ? static_cast<float>(g_item_services->get_count(*e)) : 0.0f);
    return true;
  }
};

// Works on thrown items only; for another kind pop_item() complains and the force is dropped.
class slf_item_set_launch_force_t : public item_function
{
public:
  slf_item_set_launch_force_t(script_library_class* type, const char* signature)
    : item_function(type, signature, item_kind::thrown)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float force = stack.pop_num();
    if (entity* e = pop_item(stack))
      g_item_services->set_launch_force(*e, force);
    return true;
  }
};

// Restricted to thrown items like its setter, with 0 as the neutral result.
class slf_item_get_launch_force_t : public item_function
{
public:
  slf_item_get_launch_force_t(script_library_class* type, const char* signature)
    : item_function(type, signature, item_kind::thrown)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_item(stack);
    stack.push_num(e ? g_item_services->get_launch_force(*e) : 0.0f);
    return true;
  }
};

// Normalised, unless it is too short to have a direction.
class slf_item_set_launch_vec_t : public item_function
{
public:
  slf_item_set_launch_vec_t(script_library_class* type, const char* signature)
    : item_function(type, signature, item_kind::thrown)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    vector3d v = slf::pop_vector(stack);
    entity* e = pop_item(stack);
    // Returning early is fine here: the vector and the item are both off the stack and the
    // function declares no result.
    if (!e)
      return true;
    // Compared as a square, so the limit of 1e-10 stands for a length of 0.00001. The test also
    // keeps a zero vector from dividing by zero; such a vector is passed on unchanged.
    const float length_sq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (length_sq > 1e-10f)
    {
      // For (0, 3, 4) the squared length is 25 and the inverse 0.2, which gives (0, 0.6, 0.8).
      const float inverse = 1.0f / std::sqrt(length_sq);
      v = vector3d{v.x * inverse, v.y * inverse, v.z * inverse};
    }
    g_item_services->set_launch_vec(*e, v);
    return true;
  }
};

class slf_item_get_launch_vec_t : public item_function
{
public:
  slf_item_get_launch_vec_t(script_library_class* type, const char* signature)
    : item_function(type, signature, item_kind::thrown)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_item(stack);
    // The neutral result is the zero vector, pushed so that the script finds the vector3d the
    // table declares.
    slf::push_vector(stack, e ? g_item_services->get_launch_vec(*e) : vector3d{0.0f, 0.0f, 0.0f});
    return true;
  }
};

// "get_visual_item()" and "get_owner()" of a hand-held item.
class slf_item_get_held_entity_t : public item_function
{
public:
  // The setting comes from the table through make_set_function: true asks for the owner, false for
  // the visual item.
  slf_item_get_held_entity_t(script_library_class* type, const char* signature, bool owner_in)
    : item_function(type, signature, item_kind::handheld), owner(owner_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_item(stack);
    // Null covers both a refused item and an item for which the services return none, so a script
    // sees the same result for the two.
    entity* out = nullptr;
    if (e)
      out = owner ? g_item_services->get_owner(*e) : g_item_services->get_visual_item(*e);
    stack.push_handle(script_handles::of(out));
    return true;
  }

private:
  bool owner;
};

// The event is a template argument, so each of the three table rows gets a class of its own while
// the constructor keeps the plain type and signature form.
template <item_services::grenade_event which>
class slf_item_get_last_grenade_t : public item_function
{
public:
  slf_item_get_last_grenade_t(script_library_class* type, const char* signature)
    : item_function(type, signature, item_kind::thrown)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_item(stack);
    stack.push_handle(script_handles::of(e ? g_item_services->get_last_grenade(*e, which) : nullptr));
    return true;
  }
};

// "set_drawn_limb(str)" draws the item on the new limb, "set_holster_limb(str)" holsters it.
class slf_item_set_limb_t : public item_function
{
public:
  // With drawn_in true the function sets the drawn limb, with false the holster limb. Both need a
  // hand-held item.
  slf_item_set_limb_t(script_library_class* type, const char* signature, bool drawn_in)
    : item_function(type, signature, item_kind::handheld), drawn(drawn_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The item is popped before the limb is tested, so a null string still leaves the stack
    // balanced.
    const stringx* limb = pop_str(stack);
    entity* e = pop_item(stack);
    if (!e || !limb)
      return true;
    if (drawn)
    {
      // The limb is set before the move, so that draw() already finds the new one; the holster
      // branch keeps the same order.
      g_item_services->set_drawn_limb(*e, *limb);
      g_item_services->draw(*e);
    }
    else
    {
      g_item_services->set_holster_limb(*e, *limb);
      g_item_services->holster(*e);
    }
    return true;
  }

private:
  bool drawn;
};

// "holster()" and "draw()": other items than hand-held ones stay as they are.
class slf_item_holster_t : public item_function
{
public:
  // The kind is left at any, so an item that is not hand-held is accepted here without a
  // complaint.
  slf_item_holster_t(script_library_class* type, const char* signature, bool drawn_in)
    : item_function(type, signature), drawn(drawn_in)
  {
  }
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_item(stack);
    if (e && drawn)
      g_item_services->draw(*e);
    else if (e)
      g_item_services->holster(*e);
    return true;
  }

private:
  bool drawn;
};

// The item's effects on its owner (a hand-held item's; none for others).
class slf_item_use_t : public item_function
{
public:
  using item_function::item_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_item(stack);
    // The work is done by the hook, not by the services, yet pop_item() still gives null while the
    // services are unset, so both must be there for anything to happen.
    if (e && g_scriptlib_hooks.use_item)
      g_scriptlib_hooks.use_item(e);
    return true;
  }
};

// Any other item than a gun or a thrown item keeps its damage.
class slf_item_set_damage_t : public item_function
{
public:
  using item_function::item_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const int damage = slf::to_int(stack.pop_num());
    entity* e = pop_item(stack);
    // The kind is tested here and not through item_kind, which has no value for "gun or thrown".
    // Other items are skipped without a report.
    if (e && (e->is_a_gun() || e->is_a_thrown_item()))
      g_item_services->set_damage(*e, damage);
    return true;
  }
};

// Made from its entity file in the directory given; a made entity that is no item is
// destroyed and the call gives null.
class slf_create_item_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* path = pop_str(stack);
    // A null path skips the making, but a handle is pushed in every case because the script
    // expects an item value.
    entity* e = path ? make(stack, *path) : nullptr;
    stack.push_handle(script_handles::of(e));
    return true;
  }

private:
  // Gives a live item or null, with a report for a missing maker, a failed creation and an entity
  // of the wrong flavor. The permission check comes first, so a refused call creates nothing.
  entity* make(vm_stack& stack, const stringx& path) const
  {
    if (!may_make(stack, made_kind::entity))
      return nullptr;
    if (!g_entity_maker)
    {
      report(stack, "no entities can be made");
      return nullptr;
    }
    // The path is split in two: the upper-cased name picks the entity and the directory tells the
    // maker where to look. A file named medkit is asked for as MEDKIT.
    const filespec parts(path);
    stringx kind = parts.name;
    kind.to_upper();
    // A fresh unique id lets a script create the same item many times without the ids clashing.
    // The item starts with the identity matrix, so placing it is left to the script.
    entity* e = g_entity_maker->create_entity_or_subclass(kind, entity_id::make_unique_id(), po_identity_matrix,
                                                          parts.path, created_item_flags, nullptr);
    if (!e)
    {
      report_script_error(stack, ": entity " + kind + " could not be made");
      return nullptr;
    }
    // The flavor is known only once the entity exists, so the wrong kind has to be destroyed again
    // through the maker that made it, or it would stay in the world with no script value naming
    // it.
    if (e->get_flavor() != ITEM)
    {
      report_script_error(stack, ": entity " + kind + " is not an item");
      g_entity_maker->destroy_entity(e);
      return nullptr;
    }
    // Reached only by an item that is kept.
    e->set_created_entity_default_active_status();
    return e;
  }
};

// Where every thrown item's next launch goes.
class slf_set_target_info_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d normal = slf::pop_vector(stack);
    const vector3d point = slf::pop_vector(stack);
    entity* target = nullptr;
    // The pop stands first in the condition so that the entity's slot is taken off even when the
    // services are unset. A null target is passed on, while a stale one leaves the previous target
    // in place.
    if (pop_optional_entity(stack, target) && g_item_services)
      g_item_services->set_thrown_target(target, point, normal);
    return true;
  }
};

// The same entity comes back as an item value; nothing is copied or made. An entity that is no
// item is reported and turns into null.
class slf_to_item_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* e = pop_entity(stack);
    if (e && !e->is_an_item())
    {
      report_script_error(stack, stringx("to_item(): ") + e->get_name() + " is not a item");
      e = nullptr;
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

using grenade_event = item_services::grenade_event;

// Each row gives the class, the signature, the result type and the maker. The result must agree
// with what the function pushes: an empty one belongs to a function that pushes nothing. The
// signature also supplies the name that complain() prints.
const library_entry item_entries[] = {
  {"item", "set_pickup_time(num)", "", make_library_function<slf_item_set_pickup_time_t>},
  {"item", "set_count(num)", "", make_library_function<slf_item_set_count_t>},
  {"item", "get_count()", "num", make_library_function<slf_item_get_count_t>},
  {"item", "set_launch_force(num)", "", make_library_function<slf_item_set_launch_force_t>},
  {"item", "get_launch_force()", "num", make_library_function<slf_item_get_launch_force_t>},
  {"item", "set_launch_vec(vector3d)", "", make_library_function<slf_item_set_launch_vec_t>},
  {"item", "get_launch_vec()", "vector3d", make_library_function<slf_item_get_launch_vec_t>},
  {"item", "get_visual_item()", "entity", make_set_function<slf_item_get_held_entity_t, false>},
  {"item", "get_last_grenade_spawned()", "entity",
   make_library_function<slf_item_get_last_grenade_t<grenade_event::spawned>>},
  {"item", "get_last_grenade_armed()", "entity",
   make_library_function<slf_item_get_last_grenade_t<grenade_event::armed>>},
  {"item", "get_last_grenade_detonated()", "entity",
   make_library_function<slf_item_get_last_grenade_t<grenade_event::detonated>>},
  {"item", "set_drawn_limb(str)", "", make_set_function<slf_item_set_limb_t, true>},
  {"item", "set_holster_limb(str)", "", make_set_function<slf_item_set_limb_t, false>},
  {"item", "holster()", "", make_set_function<slf_item_holster_t, false>},
  {"item", "draw()", "", make_set_function<slf_item_holster_t, true>},
  {"item", "use()", "", make_library_function<slf_item_use_t>},
  {"_global_slc", "create_item(str)", "item", make_library_function<slf_create_item_t>},
  {"_global_slc", "set_target_info(entity,vector3d,vector3d)", "", make_library_function<slf_set_target_info_t>},
  {"item", "get_owner()", "entity", make_set_function<slf_item_get_held_entity_t, true>},
  {"item", "set_damage(num)", "", make_library_function<slf_item_set_damage_t>},
  {"_global_slc", "to_item(entity)", "item", make_library_function<slf_to_item_t>},
};
} // namespace

// Resolves a name to a live entity. "NULL" is a deliberate empty value and gives null quietly; a
// name that is unknown or belongs to something else is logged.
script_referent* slc_item_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  // The search ignores the flavor so that an entity of another kind is found and gets its own
  // message below. Without an entity manager each name counts as not found.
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

// The name is read before it is looked up, so the file moves on past it even when no item matches;
// the handle for null is then stored.
void slc_item_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  const std::uint32_t handle = script_handles::of(find_instance(name));
  // Exactly 4 bytes, the value size register_item_lib() gives the type. Copying bytes makes no
  // demand on the alignment of dst.
  std::memcpy(dst, &handle, 4);
}

void register_item_lib()
{
  // The type comes first because most rows of the table name "item" as their class.
  new slc_item_t("item", 4, "entity");
  register_library_entries(item_entries);
}

// A view of the static table, valid for as long as the program runs.
std::span<const library_entry> item_library_entries() { return item_entries; }
