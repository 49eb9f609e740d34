/*
 * Lets scripts query and change the world: navigation cells, ground height, region activity, line
 * of sight, radius damage and collision. Rays go through one helper that needs the region node of
 * their starting point, so a point in no sector has nowhere to start from. col_check leaves its
 * hit in three globals that the get_col_hit functions read afterwards, and the next col_check
 * overwrites them, whichever script makes it. A missing world or terrain is tested for where it is
 * used and gives a fixed result or no action.
 */
#include "scriptlib/global_lib_world.h"

#include "world/ai_polypath.h"
#include "core/error.h"
#include "core/error_context.h"
#include "entity/entity.h"
#include "script/global_lib_retired.h"
#include "script/global_lib_support.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

// Before the first col_check the normal is zero, but each col_check resets it to (0, 1, 0), so a
// script that reads it after a miss gets that vector and not zero.
vector3d script_bsp_hit_pos{0.0f, 0.0f, 0.0f};
vector3d script_bsp_hit_norm{0.0f, 0.0f, 0.0f};
// A handle and not a pointer, since the entity may be gone by the time a script asks for it.
std::uint32_t script_bsp_hit_ent = 0;

namespace
{
// The terrain and the entity kinds that bits 0x4, 0x20 and 0x2000 select.
constexpr unsigned int line_of_sight_flags = 0x2025;
// Below this no ground was found.
constexpr float no_ground = -10000.0f;

terrain* world_terrain() { return g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr; }

// Null when there is no world or terrain, when the point lies in no sector, or when its sector has
// no node. Callers use it both as the start of a cast and as the test for being inside the world.
region_node* sector_node(const vector3d& p)
{
  const terrain* t = world_terrain();
  const sector* s = t ? t->find_sector(p) : nullptr;
  return s ? s->node : nullptr;
}

// Takes the outputs of one cast. The fields have defaults, so they hold defined values even where
// a cast writes nothing to them.
struct cast_hit
{
  vector3d point{0.0f, 0.0f, 0.0f};
  vector3d normal{0.0f, 1.0f, 0.0f};
  entity* hit_entity = nullptr;
};

// False means either no hit or no world. A caller for whom a miss is good news has to rule out the
// missing world itself, as los_check does through its start node.
bool cast(const vector3d& from, const vector3d& to, region_node* start, unsigned int flags, cast_hit& hit)
{
  return g_world_ptr && find_intersection(from, to, start, flags, &hit.point, &hit.normal, nullptr, &hit.hit_entity);
}

// Switches the navigation cells the sphere reaches.
class polypath_switch : public global_function
{
public:
  polypath_switch(const char* signature, bool on_in) : global_function(signature), on(on_in) {}
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The radius is the signature's last argument and so comes off before the centre. Both are
    // popped even when there is no navigation mesh to switch.
    const float radius = stack.pop_num();
    const vector3d centre = slf::pop_vector(stack);
    if (ai_polypath* mesh = g_world_ptr ? g_world_ptr->get_polypath() : nullptr)
      mesh->activate_cells_by_sphere(centre, radius, on);
    return true;
  }

private:
  bool on;
};

class slf_deactivate_polypath_within_radius_t : public polypath_switch
{
public:
  explicit slf_deactivate_polypath_within_radius_t(const char* signature) : polypath_switch(signature, false) {}
};

class slf_activate_polypath_within_radius_t : public polypath_switch
{
public:
  explicit slf_activate_polypath_within_radius_t(const char* signature) : polypath_switch(signature, true) {}
};

// Says once per run that it is disabled.
class slf_area_damage_t : public retired_function
{
public:
  using retired_function::retired_function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    static bool said = false;
    if (!said)
      debug_print("Warning: %s function has been disabled.\n", "script_lib slf_area_damage_t");
    said = true;
    // The base class runs on each call, not just on the one that prints the message.
    return retired_function::operator()(stack, entry);
  }
};

class slf_get_elevation_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d p = slf::pop_vector(stack);
    terrain* t = world_terrain();
    // get_elevation needs somewhere to write the ground's normal; only the height is used here.
    // Without a terrain the script gets -10000.
    vector3d normal;
    return stack.push_num(t ? t->get_elevation(p, normal, nullptr, nullptr, nullptr) : no_ground);
  }
};

class slf_add_debug_sphere_t : public retired_function
{
public:
  using retired_function::retired_function;
};

class slf_clear_debug_spheres_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// Off, a region is also locked, so that only a script switches it on again.
class slf_set_region_active_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Both arguments come off before any check, so each early return leaves the stack balanced.
    const bool on = slf::is_true(stack.pop_num());
    const stringx* name = pop_str(stack);
    terrain* t = world_terrain();
    if (!name || !t)
      return true;
    region_node* node = t->find_region(*name);
    if (!node)
    {
      // The error goes to the calling thread when the stack has an owner, and to the general error
      // function otherwise. There the text passes through "%s", so that a percent sign in the
      // region name is not read as a format.
      const std::string text = std::string("set_region_active(): region '") + name->c_str() + "' not found";
      if (vm_thread* thread = stack.get_owner())
        thread->slf_error(text);
      else
        error("%s", text.c_str());
      return true;
    }
    region* r = *node->get_data();
    // An earlier call may have left the region locked. The lock is cleared before set_active and
    // set again only after it, so set_active works on an unlocked region in both directions.
    r->set_flags(r->get_flags() & ~region::flag_locked);
    r->set_active(on);
    // The flags are read afresh here, so that any change set_active made to them is kept.
    if (!on)
      r->set_flags(r->get_flags() | region::flag_locked);
    return true;
  }
};

// Blocked when anything lies between, and from a point outside the world.
class slf_los_check_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const vector3d to = slf::pop_vector(stack);
    const vector3d from = slf::pop_vector(stack);
    // The start node is tested before the cast because cast also returns false without a world,
    // which would otherwise count as a clear view. With no world there is no node either, so the
    // answer is 0, blocked.
    region_node* start = sector_node(from);
    cast_hit scratch;
    return stack.push_num(slf::truth(start && !cast(from, to, start, line_of_sight_flags, scratch)));
  }
};

class slf_apply_radius_damage_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // Popped in reverse, so a script passes centre, radius, damage and then the heroes-only
    // switch. Radius and damage are both plain nums, and swapping these two lines would exchange
    // them without any type error.
    const bool heroes_only = slf::is_true(stack.pop_num());
    const float damage = stack.pop_num();
    const float radius = stack.pop_num();
    const vector3d centre = slf::pop_vector(stack);
    if (g_world_ptr)
      g_world_ptr->apply_radius_damage(centre, radius, damage, heroes_only);
    return true;
  }
};

class slf_add_3d_debug_str_t : public retired_function
{
public:
  using retired_function::retired_function;
};

class slf_add_2d_debug_str_t : public retired_function
{
public:
  using retired_function::retired_function;
};

// A start outside the world is swapped with the end: the cast then runs from the end back.
class slf_bsp_check_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const unsigned int flags = slf::to_unsigned(stack.pop_num());
    vector3d to = slf::pop_vector(stack);
    vector3d from = slf::pop_vector(stack);
    // The last result is cleared before the cast, so after a miss the get_col_hit functions return
    // these values and not an older hit.
    script_bsp_hit_pos = vector3d{0.0f, 0.0f, 0.0f};
    script_bsp_hit_norm = vector3d{0.0f, 1.0f, 0.0f};
    script_bsp_hit_ent = 0;
    region_node* start = sector_node(from);
    if (!start)
    {
      // Both points are swapped, not just the node looked up, because the cast must begin at the
      // point its start node belongs to. A hit is then the one met coming from the script's end
      // point. If that point is outside as well, start stays null and the result is 0.
      std::swap(from, to);
      start = sector_node(from);
    }
    cast_hit hit;
    const bool hit_something = start && cast(from, to, start, flags, hit);
    // The hit is copied out only on success, so whatever a failed cast may have written to its
    // outputs does not reach the scripts.
    if (hit_something)
    {
      script_bsp_hit_pos = hit.point;
      script_bsp_hit_norm = hit.normal;
      script_bsp_hit_ent = script_handles::of(hit.hit_entity);
    }
    return stack.push_num(slf::truth(hit_something));
  }
};

class slf_entity_col_check_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    entity* second = pop_entity(stack);
    entity* first = pop_entity(stack);
    // Both entities and the world are tested before the check runs, so a missing one counts as not
    // touching and gives 0.
    const bool touching = first && second && g_world_ptr && g_world_ptr->entity_entity_collision_check(first, second, 0.0f);
    return stack.push_num(slf::truth(touching));
  }
};

class slf_get_bsp_check_hit_pos_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    slf::push_vector(stack, script_bsp_hit_pos);
    return true;
  }
};

class slf_get_bsp_check_hit_norm_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    slf::push_vector(stack, script_bsp_hit_norm);
    return true;
  }
};

class slf_get_bsp_check_hit_ent_t : public global_function
{
public:
  using global_function::global_function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    // The stored handle is looked up again and a new one made from what is found, so a handle
    // whose entity has gone since the check is not passed on as it stands.
    return stack.push_handle(script_handles::of(script_handles::find_as<entity>(script_bsp_hit_ent)));
  }
};

// Script names and class names differ in places: col_check is slf_bsp_check_t, and the get_col_hit
// functions are the slf_get_bsp_check_hit classes. Scripts see only the names in this table.
const global_function_entry world_function_entries[] = {
  {"deactivate_polypath_within_radius(vector3d,num)", "", make_global_function<slf_deactivate_polypath_within_radius_t>},
  {"activate_polypath_within_radius(vector3d,num)", "", make_global_function<slf_activate_polypath_within_radius_t>},
  {"area_damage(vector3d,num,num)", "", make_global_function<slf_area_damage_t>},
  {"get_elevation(vector3d)", "num", make_global_function<slf_get_elevation_t>},
  {"add_debug_sphere(vector3d,num)", "", make_global_function<slf_add_debug_sphere_t>},
  {"clear_debug_spheres()", "", make_global_function<slf_clear_debug_spheres_t>},
  {"set_region_active(str,num)", "", make_global_function<slf_set_region_active_t>},
  {"los_check(vector3d,vector3d)", "num", make_global_function<slf_los_check_t>},
  {"apply_radius_damage(vector3d,num,num,num)", "", make_global_function<slf_apply_radius_damage_t>},
  {"add_3d_debug_str(vector3d,vector3d,num,str)", "", make_global_function<slf_add_3d_debug_str_t>},
  {"add_2d_debug_str(vector3d,vector3d,num,str)", "", make_global_function<slf_add_2d_debug_str_t>},
  {"col_check(vector3d,vector3d,num)", "num", make_global_function<slf_bsp_check_t>},
  {"entity_col_check(entity,entity)", "num", make_global_function<slf_entity_col_check_t>},
  {"get_col_hit_pos()", "vector3d", make_global_function<slf_get_bsp_check_hit_pos_t>},
  {"get_col_hit_norm()", "vector3d", make_global_function<slf_get_bsp_check_hit_norm_t>},
  {"get_col_hit_ent()", "entity", make_global_function<slf_get_bsp_check_hit_ent_t>},
};
} // namespace

std::span<const global_function_entry> global_world_functions() { return world_function_entries; }
