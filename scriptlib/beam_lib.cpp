/*
 * Gives scripts the "beam" type and the functions that read, shape and animate a beam entity. Each
 * function called on a beam pops its arguments last to first, then the beam beneath them, has it
 * checked by one shared base and passes the work to g_item_services. Setters do nothing without a
 * usable beam, while queries and effect adders still push a result, as their signatures promise.
 * Beams reach a script by creation, by conversion from an entity, or by name when a stored value
 * is read, and travel as script handles.
 */
#include "scriptlib/beam_lib.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "script/global_lib_support.h"
#include "script/script_budget.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "scriptlib/item_services.h"
#include "scriptlib/object_lib_support.h"
#include "level/entity_maker.h"

#include <cstdint>
#include <cstring>

namespace
{
// Created beams are live and drawn as pooled entities are.
constexpr unsigned int created_beam_flags = 0x08020000;

// Numbers that become bytes keep the low 8 bits of their whole number.
std::uint8_t to_byte(float value) { return static_cast<std::uint8_t>(slf::to_int(value) & 0xFF); }
// Exactly 0 is off and other numbers are on, so 0.5 and -1 both switch on.
bool is_on(float value) { return value != 0.0f; }

// The base of the functions on a beam: the beam they are called on, null (reported) when the
// value is null, stale or no beam, or when the game gave no services.
class beam_function : public object_function
{
public:
  using object_function::object_function;

protected:
  // Call it after the arguments are popped, since the beam lies beneath them. A result that is not
  // null also means that g_item_services is set, so callers use the services without a test of
  // their own.
  entity* pop_beam(vm_stack& stack) const
  {
    entity* b = pop_entity_value(stack);
    if (b && !b->is_a_beam())
    {
      complain(stack, *b, "not a beam");
      return nullptr;
    }
    // Tested last, so a value that is no beam is still reported when there are no services.
    return g_item_services ? b : nullptr;
  }
};

// 1 while the beam's flag is set.
template <std::uint32_t bit>
class beam_flag_query : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* b = pop_beam(stack);
    // The services are asked only when there is a beam. Without one the result is 0, which a
    // script can't tell from a flag that is clear.
    stack.push_num(b && (g_item_services->get_beam_flags(*b) & bit) ? 1.0f : 0.0f);
    return true;
  }
};
using slf_beam_hit_world_t = beam_flag_query<item_services::beam_hit_world>;
using slf_beam_hit_hero_t = beam_flag_query<item_services::beam_hit_hero>;

// A switch on one collision flag: set by 0 when `zero_sets`, else by any other number.
template <std::uint32_t bit, bool zero_sets>
class beam_flag_switch : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Comparing with zero_sets turns the switch round for flags that forbid a collision.
    // set_collide_hero(0) gives false != true, so beam_no_hero is set; set_collide_hero(1) gives
    // true != true, so it is cleared. set_detect_stealth(1) gives true != false and sets its flag
    // directly.
    const bool on = is_on(stack.pop_num()) != zero_sets;
    if (entity* b = pop_beam(stack))
      g_item_services->set_beam_flag(*b, bit, on);
    return true;
  }
};
using slf_beam_set_detect_stealth_t = beam_flag_switch<item_services::beam_detect_stealth, false>;
using slf_beam_set_collide_hero_t = beam_flag_switch<item_services::beam_no_hero, true>;
using slf_beam_set_collide_world_t = beam_flag_switch<item_services::beam_no_world, true>;
using slf_beam_set_collide_beamable_t = beam_flag_switch<item_services::beam_no_beamable, true>;

// Sets the same three flags that the collide switches handle. A script undoes it flag by flag, by
// calling set_collide_hero, set_collide_world or set_collide_beamable with a number other than 0.
class slf_beam_set_no_collision_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    if (entity* b = pop_beam(stack))
      for (std::uint32_t bit :
           {item_services::beam_no_hero, item_services::beam_no_beamable, item_services::beam_no_world})
        g_item_services->set_beam_flag(*b, bit, true);
    return true;
  }
};

// The template argument is a const getter of the services, so a new vector query needs just an
// alias and a table row. Without a beam the script gets the zero vector, which looks the same as a
// real point at the origin.
template <vector3d (item_services::*read)(const entity&) const>
class beam_vector_query : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* b = pop_beam(stack);
    slf::push_vector(stack, b ? (g_item_services->*read)(*b) : vector3d{0.0f, 0.0f, 0.0f});
    return true;
  }
};
using slf_beam_get_impact_point_t = beam_vector_query<&item_services::get_impact_point>;
using slf_beam_get_impact_normal_t = beam_vector_query<&item_services::get_impact_normal>;

// A setter of one number, given as it is.
template <void (item_services::*write)(entity&, float)>
class beam_number_setter : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Taken off even when the beam turns out to be null; otherwise the pop for the beam would meet
    // the number instead.
    const float value = stack.pop_num();
    if (entity* b = pop_beam(stack))
      (g_item_services->*write)(*b, value);
    return true;
  }
};
using slf_beam_set_thickness_t = beam_number_setter<&item_services::set_thickness>;
using slf_beam_set_max_length_t = beam_number_setter<&item_services::set_max_length>;
using slf_beam_set_tiles_per_meter_t = beam_number_setter<&item_services::set_tiles_per_meter>;

class slf_beam_set_color_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Scripts pass red, green, blue, alpha, so alpha comes off first. Channels count from 0 to 255
    // and wrap rather than clamp: 256 becomes 0 and -1 becomes 255.
    const std::uint8_t a = to_byte(stack.pop_num());
    const std::uint8_t bl = to_byte(stack.pop_num());
    const std::uint8_t g = to_byte(stack.pop_num());
    const std::uint8_t r = to_byte(stack.pop_num());
    if (entity* b = pop_beam(stack))
      g_item_services->set_beam_color(*b, color32(r, g, bl, a));
    return true;
  }
};

class slf_beam_set_additive_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool on = is_on(stack.pop_num());
    if (entity* b = pop_beam(stack))
      g_item_services->set_additive(*b, on);
    return true;
  }
};

class slf_beam_set_point_to_point_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The end point is the second argument and comes off first; swapping these two pops would swap
    // the beam's ends.
    const vector3d to = slf::pop_vector(stack);
    const vector3d from = slf::pop_vector(stack);
    if (entity* b = pop_beam(stack))
      g_item_services->set_point_to_point(*b, from, to);
    return true;
  }
};

// Scrolling is on only for speeds that move the texture visibly.
class slf_beam_set_uv_anim_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const float v = stack.pop_num();
    const float u = stack.pop_num();
    // The squared speed is compared, so the direction of scrolling doesn't matter. Speeds (0.03,
    // 0) give 0.0009 and leave scrolling off, while (0.03, 0.02) give 0.0013 and turn it on. Both
    // speeds are passed on in either case.
    if (entity* b = pop_beam(stack))
      g_item_services->set_scroll(*b, u, v, u * u + v * v > 0.001f);
    return true;
  }
};

class slf_beam_set_material_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* name = pop_str(stack);
    // The beam is popped before the name is tested, so a null name leaves the material alone but
    // still clears the stack.
    if (entity* b = pop_beam(stack); b && name)
      g_item_services->set_beam_material(*b, *name);
    return true;
  }
};

// The timing shared by the effect adders, taken off after the values they change.
struct effect_timing
{
  float duration;
  float delay;
  float loop_delay;
  bool alternate;
};

// An adder must call this before its other pops, because the timing closes each adder's signature:
// duration, delay, loop delay, alternate. The pops are separate statements in reverse of that
// order, and moving one would mix up the fields.
effect_timing pop_timing(vm_stack& stack)
{
  effect_timing t{};
  t.alternate = is_on(stack.pop_num());
  t.loop_delay = stack.pop_num();
  t.delay = stack.pop_num();
  t.duration = stack.pop_num();
  return t;
}

// What the adders push when there is no beam; the script sees it as 65535.
constexpr unsigned short no_effect = 0xFFFF;

// Start and end colours, without alpha: the effect leaves alpha alone.
class slf_beam_add_color_effect_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const effect_timing t = pop_timing(stack);
    std::uint8_t c[6];
    // Filled from the back, since the last channel is on top. c[0] to c[2] end up as the start
    // red, green and blue, and c[3] to c[5] as those of the end.
    for (int i = 5; i >= 0; --i)
      c[i] = to_byte(stack.pop_num());
    entity* b = pop_beam(stack);
    const unsigned short id =
        b ? g_item_services->add_color_effect(*b, color32(c[0], c[1], c[2], 0), color32(c[3], c[4], c[5], 0),
                                              t.duration, t.delay, t.loop_delay, t.alternate)
          : no_effect;
    // A float holds every 16-bit number exactly, so the script can hand the id back to
    // kill_effect() unchanged.
    stack.push_num(id);
    return true;
  }
};

class slf_beam_add_width_effect_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const effect_timing t = pop_timing(stack);
    // The target follows the start in the signature and so comes off first. Widths stay floats,
    // unlike the colours and alphas of the other two effects, which become bytes.
    const float target = stack.pop_num();
    const float start = stack.pop_num();
    entity* b = pop_beam(stack);
    const unsigned short id =
        b ? g_item_services->add_width_effect(*b, start, target, t.duration, t.delay, t.loop_delay, t.alternate)
          : no_effect;
    stack.push_num(id);
    return true;
  }
};

class slf_beam_add_alpha_effect_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const effect_timing t = pop_timing(stack);
    // Alpha counts from 0 to 255 as in set_color() and wraps in the same way, so 256 becomes 0.
    const std::uint8_t target = to_byte(stack.pop_num());
    const std::uint8_t start = to_byte(stack.pop_num());
    entity* b = pop_beam(stack);
    const unsigned short id =
        b ? g_item_services->add_alpha_effect(*b, start, target, t.duration, t.delay, t.loop_delay, t.alternate)
          : no_effect;
    stack.push_num(id);
    return true;
  }
};

class slf_beam_kill_effect_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool apply_target = is_on(stack.pop_num());
    // The mask keeps the full range of an id, so the 65535 from an adder that had no beam comes
    // back as no_effect.
    const auto id = static_cast<unsigned short>(slf::to_int(stack.pop_num()) & 0xFFFF);
    if (entity* b = pop_beam(stack))
      g_item_services->kill_effect(*b, id, apply_target);
    return true;
  }
};

class slf_beam_kill_all_effects_t : public beam_function
{
public:
  using beam_function::beam_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const bool apply_target = is_on(stack.pop_num());
    if (entity* b = pop_beam(stack))
      g_item_services->kill_all_effects(*b, apply_target);
    return true;
  }
};

class slf_create_beam_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Asked before the pool is touched, so a refused script takes no beam from it.
    if (!may_make(stack, made_kind::entity))
      return true;
    entity* e = g_entity_maker ? g_entity_maker->acquire_beam(created_beam_flags) : nullptr;
    // Clearing the pointer in the first branch does not lead into the second, so a failure is
    // reported once, with the message that fits it.
    if (e && !e->is_a_beam())
    {
      report(stack, "the beam pool gave an entity that is not a beam");
      e = nullptr;
    }
    else if (!e)
      report(stack, "no beam could be made");
    // The active status is set before the script receives the handle and can act on the beam.
    if (e)
      e->set_created_entity_default_active_status();
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

class slf_to_beam_t : public object_function
{
public:
  using object_function::object_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Conversion changes just the type the script sees: the handle pushed names the same entity.
    // An entity of another kind is reported by name and becomes null, while a null pointer skips
    // that check.
    entity* e = pop_entity(stack);
    if (e && !e->is_a_beam())
    {
      report_script_error(stack, stringx("to_beam(): ") + e->get_name() + " is not a beam");
      e = nullptr;
    }
    stack.push_handle(script_handles::of(e));
    return true;
  }
};

// A row holds the class, the signature with its argument types in script order, the result type
// and the maker. The operator() behind a row has to pop exactly those arguments in reverse, then
// the object for a "beam" row, and push a result where the third column names one. Changing a
// signature therefore means changing the pops with it.
const library_entry beam_entries[] = {
  {"beam", "hit_world()", "num", make_library_function<slf_beam_hit_world_t>},
  {"beam", "hit_hero()", "num", make_library_function<slf_beam_hit_hero_t>},
  {"beam", "get_impact_point()", "vector3d", make_library_function<slf_beam_get_impact_point_t>},
  {"beam", "get_impact_normal()", "vector3d", make_library_function<slf_beam_get_impact_normal_t>},
  {"beam", "set_thickness(num)", "", make_library_function<slf_beam_set_thickness_t>},
  {"beam", "set_max_length(num)", "", make_library_function<slf_beam_set_max_length_t>},
  {"beam", "set_color(num,num,num,num)", "", make_library_function<slf_beam_set_color_t>},
  {"beam", "set_detect_stealth(num)", "", make_library_function<slf_beam_set_detect_stealth_t>},
  {"beam", "set_collide_hero(num)", "", make_library_function<slf_beam_set_collide_hero_t>},
  {"beam", "set_collide_world(num)", "", make_library_function<slf_beam_set_collide_world_t>},
  {"beam", "set_collide_beamable(num)", "", make_library_function<slf_beam_set_collide_beamable_t>},
  {"beam", "set_no_collision()", "", make_library_function<slf_beam_set_no_collision_t>},
  {"beam", "set_additive(num)", "", make_library_function<slf_beam_set_additive_t>},
  {"beam", "set_point_to_point(vector3d,vector3d)", "", make_library_function<slf_beam_set_point_to_point_t>},
  {"beam", "set_uv_anim(num,num)", "", make_library_function<slf_beam_set_uv_anim_t>},
  {"beam", "set_tiles_per_meter(num)", "", make_library_function<slf_beam_set_tiles_per_meter_t>},
  {"beam", "set_material(str)", "", make_library_function<slf_beam_set_material_t>},
  {"beam", "add_color_effect(num,num,num,num,num,num,num,num,num,num)", "num",
   make_library_function<slf_beam_add_color_effect_t>},
  {"beam", "add_width_effect(num,num,num,num,num,num)", "num", make_library_function<slf_beam_add_width_effect_t>},
  {"beam", "add_alpha_effect(num,num,num,num,num,num)", "num", make_library_function<slf_beam_add_alpha_effect_t>},
  {"beam", "kill_effect(num,num)", "", make_library_function<slf_beam_kill_effect_t>},
  {"beam", "kill_all_effects(num)", "", make_library_function<slf_beam_kill_all_effects_t>},
  {"_global_slc", "create_beam()", "beam", make_library_function<slf_create_beam_t>},
  {"_global_slc", "to_beam(entity)", "beam", make_library_function<slf_to_beam_t>},
};
} // namespace

// Turns a name into its beam entity. The search ignores the flavour and tests it afterwards, so a
// name that belongs to another kind of entity gets its own message instead of "not found". "NULL"
// is answered first, with no search and no error.
script_referent* slc_beam_t::find_instance(const stringx& name) const
{
  if (name == "NULL")
    return nullptr;
  // Without an entity manager, names other than "NULL" end in the "not found" error.
  entity* e = entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                       : nullptr;
  if (!e)
  {
    error(stringx("beam ") + name + " not found\n");
    return nullptr;
  }
  if (e->get_flavor() != BEAM)
  {
    error(stringx("entity ") + name + " is not a beam\n");
    return nullptr;
  }
  return e;
}

// The file holds a name while the script value in memory holds a handle. The handle is written
// even when the lookup fails, so dst is not left with old contents.
void slc_beam_t::read_value(chunk_file& file, char* dst)
{
  stringx name;
  serial_in(file, &name);
  const std::uint32_t handle = script_handles::of(find_instance(name));
  // The 4 bytes match the size the type is registered with. Copying bytes makes no demand on the
  // alignment of dst.
  std::memcpy(dst, &handle, 4);
}

void register_beam_lib()
{
  // Made before the entries are registered, because they name "beam" as their class and as a
  // result type.
  new slc_beam_t("beam", 4, "entity");
  register_library_entries(beam_entries);
}

// The table has static storage, so the span stays valid while the program runs.
std::span<const library_entry> beam_library_entries() { return beam_entries; }
