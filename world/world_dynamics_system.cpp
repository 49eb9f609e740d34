/*
 * Owns what a running level is made of (entities, items, lights, boxes, terrain, fog, heroes) and
 * keeps its many lists in step as objects are built, parked and destroyed. The state sits in a
 * world_state reached through d; the class's methods are thin doors to it. New objects pass
 * through finish_built, or add_item for items, and on the way out they are unlisted, then
 * forgotten, then deleted. The constructor installs hooks through which camera, input and
 * animation code query the level, mostly by way of g_world_ptr, and the destructor takes
 * everything down in a fixed order. The scene readers parse one section each and hand the results
 * to the matching add method.
 */
#include "entity/brain_hooks.h"
#include "entity/target_info.h"
#include "world/world_dynamics_system.h"

#include "entity/conglomerate.h"
#include "entity/manip_obj.h"
#include "entity/polytube.h"
#include "entity/switch_obj.h"

#include "world/ai_polypath.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_list.h"
#include "camera/camera_world.h"
#include "camera/tarnok_camera.h"
#include "camera/jorby_camera.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/lip_sync.h"
#include "entity/anim/ett_manager.h"
#include "entity/box_trigger_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "entity/item.h"
#include "entity/visual_item.h"
#include "platform/input/input_mgr.h"
#include "platform/platform_hooks.h"
#include "script/list_lib.h"
#include "script/script.h"
#include "world/collision_proxy.h"
#include "entity/entity_factory.h"
#include "world/intersection_queries.h"
#include "world/region_queries.h"
#include "entity/running_world.h"
#include "world/running_world.h"
#include "geometry/terrain.h"
#include "world/trigger.h"
#include "world/debug_draw.h"
#include "world/lensflare.h"
#include "entity/light_source.h"
#include "world/neolight.h"
#include "world/particle_generator.h"
#include "entity/world_hooks.h"
#include "world/world_internal.h"
#include "world/world_state.h"

#include <algorithm>
#include <cmath>

// The constructor does not set this, so it can be null while a world exists. The hook functions
// below that read it test it first and answer null, false or nothing.
world_dynamics_system* g_world_ptr = nullptr;
// Shared by all levels, hence the reset to zero whenever a world is constructed.
float g_level_time = 0.0f;
world_hooks g_world_hooks;

float get_level_time() { return g_level_time; }

namespace
{
// Entities that must exist but take no part in the level are kept at this point; park and
// create_preloaded_entity_or_subclass both use it.
const vector3d parked_position{-9000.0f, -9000.0f, -9000.0f};

// The new position is stored first, then the family is marked dirty, and po_changed comes last so
// that it runs against the new position.
void place(entity* e, const po& where)
{
  e->set_rel_po(where);
  e->dirty_family(false);
  e->po_changed();
}

// Takes an entity out of play without destroying it: it loses its terrain link and forced region,
// goes inactive and is moved far away. It stays in the world's lists, so lookups still find it and
// the destructor still disposes of it.
void park(entity* e)
{
  e->remove_from_terrain();
  e->force_region(nullptr);
  e->set_active(false);
  po p = po_identity_matrix;
  p.set_position(parked_position);
  place(e, p);
}
} // namespace

// Assigning a freshly constructed object keeps the defaults in one place, the type's own
// construction, so a new field needs no line here.
void RenderOptimizations::init_defaults() { *this = RenderOptimizations(); }

namespace
{
// One row per option. Exactly one of the two member pointers is set: set_num and get_num test flag
// and, if it is null, use value without a further test, so a row with neither would be
// dereferenced through null.
struct render_switch
{
  const char* name;
  bool RenderOptimizations::* flag;
  float RenderOptimizations::* value;
};

const render_switch render_switches[] = {
    {"PORTAL_VIEW_CULLING", &RenderOptimizations::portal_view_culling, nullptr},
    {"FORCE_VIEW_CAMERA_LIGHTING", &RenderOptimizations::force_view_camera_lighting, nullptr},
    {"ANIMATION_CULL_DIST", nullptr, &RenderOptimizations::animation_cull_dist},
    {"DISTANCE_FADING", &RenderOptimizations::distance_fading, nullptr},
    {"FADE_MIN_DIST", nullptr, &RenderOptimizations::fade_min_dist},
    {"FADE_MAX_DIST", nullptr, &RenderOptimizations::fade_max_dist},
};
} // namespace

// Switches arrive as numbers and are truncated before the test against zero: 1.0 turns a switch
// on, while 0.9 truncates to 0 and turns it off. Distances are stored unchanged. An unknown name
// changes nothing, warns and returns false.
bool RenderOptimizations::set_num(const pstring& name, float value)
{
  // A command rather than an option: the value is ignored and every option is reset. It has no row
  // in the table, so asking get_num for it ends in the warning.
  if (name == pstring("INIT_DEFAULTS"))
  {
    init_defaults();
    return true;
  }
  for (const render_switch& s : render_switches)
    if (name == pstring(s.name))
    {
      if (s.flag)
        this->*s.flag = std::trunc(value) != 0.0f;
      else
        this->*s.value = value;
      return true;
    }
  warning("BAD render optimization num (set): %s", name.unpack_string());
  return false;
}

// Switches read back as 1 or 0, whatever number set them; a switch set with 3.7 gives 1. For an
// unknown name out keeps the caller's value, so the result must be checked before out is used.
bool RenderOptimizations::get_num(const pstring& name, float& out) const
{
  for (const render_switch& s : render_switches)
    if (name == pstring(s.name))
    {
      out = s.flag ? (this->*s.flag ? 1.0f : 0.0f) : this->*s.value;
      return true;
    }
  warning("BAD render optimization num (get): %s", name.unpack_string());
  return false;
}

namespace
{
// Fits find_intersection to the shorter signature of the camera hook; the last two outputs are of
// no interest to the camera and are passed as null.
bool camera_line_query(const vector3d& from, const vector3d& to, region_node* start, unsigned int flags, vector3d& hit,
                       vector3d& normal)
{
  return find_intersection(from, to, start, flags, &hit, &normal, nullptr, nullptr);
}

// Without a world or a terrain this reports no hit and leaves hit and normal as they were.
bool camera_terrain_query(const vector3d& from, const vector3d& to, vector3d& hit, vector3d& normal)
{
  const terrain* t = g_world_ptr ? g_world_ptr->get_the_terrain() : nullptr;
  return t && t->find_intersection(from, to, hit, normal);
}

entity* camera_hero() { return g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr; }

// The hook may be unset, in which case callers get an empty list and can loop over it without a
// test of their own.
std::vector<entity*> camera_ai_entities()
{
  return g_brain_hooks.entities ? g_brain_hooks.entities() : std::vector<entity*>();
}

// Both a null entity and one without an AI interface give null, so the hook is only called with a
// real interface.
entity* camera_ai_eye_node(entity* e)
{
  ai_interface* ai = e ? e->ai_ifc() : nullptr;
  return ai ? g_brain_hooks.eye_node(ai) : nullptr;
}

entity* camera_ai_threat(entity* e)
{
  ai_interface* ai = e ? e->ai_ifc() : nullptr;
  return ai ? g_brain_hooks.current_threat(ai) : nullptr;
}

vector3d camera_eye_position(const entity* e) { return calculate_eye_pos(e, false); }

vector3d camera_chest_position(const entity* e) { return calculate_chest_pos(e, false); }

const camera_box* camera_box_at(const vector3d& p) { return g_world_ptr ? g_world_ptr->find_camera_box(p) : nullptr; }

// The box must not be null. A disabled box never stops the segment, which matches find_camera_box
// passing over disabled boxes.
bool camera_box_segment(const camera_box* box, const vector3d& from, const vector3d& to, vector3d& hit)
{
  return box->enabled && box->box.first_wall_crossing(from, to, box->position, hit);
}

// The value -1 stands for an entity with no AI interface; e itself must not be null.
int camera_ai_locomotion_state(const entity* e)
{
  const ai_interface* ai = e->ai_ifc();
  return ai ? g_brain_hooks.locomotion_state(ai) : -1;
}

// Locked on a threat that is still there.
bool camera_aims_at_chest(const entity* hero)
{
  const ai_interface* ai = hero->ai_ifc();
  return ai && g_brain_hooks.aims_at_threat(ai);
}

// Leaves post_message alone, since that hook is not provided here; clear_camera_hooks takes care
// to keep it as well.
void fill_camera_hooks()
{
  camera_world_hooks& h = g_camera_world_hooks;
  h.find_intersection = camera_line_query;
  h.in_world = in_world;
  h.terrain_intersection = camera_terrain_query;
  h.hero = camera_hero;
  h.ai_entities = camera_ai_entities;
  h.ai_eye_node = camera_ai_eye_node;
  h.ai_threat = camera_ai_threat;
  h.eye_position = camera_eye_position;
  h.chest_position = camera_chest_position;
  chase_camera_hooks& c = g_chase_camera_hooks;
  c.find_camera_box = camera_box_at;
  c.box_collide_segment = camera_box_segment;
  c.ai_locomotion_state = camera_ai_locomotion_state;
  c.aims_at_chest = camera_aims_at_chest;
}

void clear_camera_hooks()
{
  // The whole struct is about to be reset, and post_message was not installed by the world, so it
  // is saved and put back. Without this it would be lost when the first level ends.
  const auto post = g_camera_world_hooks.post_message;
  g_camera_world_hooks = {};
  g_camera_world_hooks.post_message = post;
  chase_camera_hooks& c = g_chase_camera_hooks;
  c.find_camera_box = nullptr;
  c.box_collide_segment = nullptr;
  c.ai_locomotion_state = nullptr;
  c.aims_at_chest = nullptr;
}

// Indexed directly by the rumble preset, so the order matters and a preset must lie in 0 to 3:
// preset 0 maps to RUMBLE_STOP and preset 3 to RUMBLE_HIGH. The two functions that use it do no
// range check.
constexpr unsigned scene_rumble_signals[] = {entity::RUMBLE_STOP, entity::RUMBLE_LOW, entity::RUMBLE_MEDIUM,
                                             entity::RUMBLE_HIGH};

bool platform_hero_dead()
{
  const entity* hero = g_world_ptr ? g_world_ptr->get_hero_ptr(0) : nullptr;
  return hero && !hero->is_alive();
}

jorby_camera* scene_camera() { return g_world_ptr ? g_world_ptr->get_jorby_camera() : nullptr; }

bool platform_scene_camera_present() { return scene_camera() != nullptr; }

bool platform_scene_rumble_raised(int preset)
{
  const jorby_camera* camera = scene_camera();
  return camera && camera->signal_raised(scene_rumble_signals[preset]);
}

void platform_clear_scene_rumble(int preset)
{
  if (jorby_camera* camera = scene_camera())
    camera->clear_signal_raised(scene_rumble_signals[preset]);
}

// A local static is built on first use, so run_at_world_end can be called from another file's
// static initialisation, before globals here would be ready.
std::vector<void (*)()>& world_end_steps()
{
  static std::vector<void (*)()> steps;
  return steps;
}

// The input and rumble managers ask the running level through these; each asks g_world_ptr.
void fill_platform_hooks()
{
  platform_hooks& h = g_platform_hooks;
  h.hero_dead = platform_hero_dead;
  h.scene_camera_present = platform_scene_camera_present;
  h.scene_rumble_raised = platform_scene_rumble_raised;
  h.clear_scene_rumble = platform_clear_scene_rumble;
}

// Animations that move a parentless entity find its region again in the running level.
void compute_sector_in_world(entity& e)
{
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e.compute_sector(*g_world_ptr->get_the_terrain(), false);
}
} // namespace

world_state::world_state(world_dynamics_system& owner)
    : world(owner), anim_track_manager(std::make_unique<ett_manager>()),
      lip_sync(std::make_unique<LipSyncMngr>()), jorby_cam_entity(std::make_unique<jorby_camera>()),
      proxy_entity(std::make_unique<collision_proxy>()), origin_entity(std::make_unique<entity>(ANONYMOUS, 0))
{
}

// Defined here because destroying the smart pointers needs the complete types, which the headers
// above bring in.
world_state::~world_state() = default;

// Registers a step for the destructor to run, in order of registration. The same function
// registered twice is kept once, and the list is not emptied when a world ends, so a step
// registered once runs at the end of each later level too.
void run_at_world_end(void (*step)())
{
  std::vector<void (*)()>& steps = world_end_steps();
  if (std::find(steps.begin(), steps.end(), step) == steps.end())
    steps.push_back(step);
}

// Publishes this world's physics and fills the hook tables. The hooks look up g_world_ptr at call
// time rather than capturing this object, so they can be installed before that pointer is set.
world_dynamics_system::world_dynamics_system() : d(new world_state(*this))
{
  g_level_time = 0.0f;
  // Capacity only: both lists are still empty, but early frames need not regrow them.
  d->rdata.regions.reserve(8);
  d->rdata.entities.reserve(256);
  g_physics_world = &d->physics;
  fill_camera_hooks();
  fill_platform_hooks();
  install_running_world_face();
  d->start_path_graphs();
  anim_compute_sector = compute_sector_in_world;
}

// The order matters throughout. Registered steps and brain shutdown run while entities still
// exist, global pointers and hooks are withdrawn before the deletions, conglomerates go before
// plain entities and items after them, and the terrain outlasts them all.
world_dynamics_system::~world_dynamics_system()
{
  // The grenades, say, go with the entities below.
  for (void (*step)() : world_end_steps())
    step();
  debug_render_done();
  d->particles.clean_up_all_particles();
  // One pop is enough however many scene animations are still playing, hence the break after the
  // first record that has an entity. Records without one are passed over.
  for (scene_anims_info& r : d->scene_anims_playing)
    if (r.get_entity())
    {
      if (g_brain_hooks.pop_disable_all)
        g_brain_hooks.pop_disable_all(false);
      break;
    }
  for (auto& [name, scene] : d->scene_anims)
    d->free_scene_anim(*scene);
  d->scene_anims.clear();
  if (g_brain_hooks.destroy_all)
    g_brain_hooks.destroy_all();
  if (g_world_hooks.cue_manager_destroy)
    g_world_hooks.cue_manager_destroy();
  d->scene_anims_playing.clear();
  d->jorby_cam_entity.reset();
  d->lip_sync.reset();
  destroy_script_lists();
  // The current script object is cleared only if it belongs to this world's manager, which is
  // about to go. One that belongs to another manager is left as it is.
  if (script::gso && script::gso->get_manager() == &d->scripts)
  {
    script::gso = nullptr;
    script::gsoi = nullptr;
  }
  anim_compute_sector = nullptr;
  // Another world may have put its own physics here since; only a pointer to this one is
  // withdrawn.
  if (g_physics_world == &d->physics)
    g_physics_world = nullptr;
  clear_camera_hooks();
  // The generators are owned, so clearing them deletes them. The entity lists after them hold
  // plain pointers, and dropping those now means the deletions below do not leave them with dead
  // entries.
  d->generators.clear();
  d->active_entities.clear();
  d->collision_candidates.clear();
  d->guaranteed_active.clear();
  d->child_entities.clear();
  d->templates.clear();
  d->turrets.clear();
  // Conglomerates go first because they take their members with them. The size is read again on
  // every turn and null slots are skipped, as the list changes while the loop runs.
  for (std::size_t i = 0; i < d->entities.size(); ++i)
    if (entity* c = d->entities.at(i); c && c->is_a_conglomerate())
    {
      d->entities.remove(c);
      // Its members go with it; none may stay listed here.
      for (entity* m : static_cast<conglomerate*>(c)->get_members())
        if (!c->get_owning_pool() && !m->get_owning_pool())
          forget(m);
      d->delete_or_release(c);
    }
  // Items are left for the loop over d->items, and limb bodies and conglomerate members are not
  // deleted as entities in their own right. Whatever this pass skips is merely unlisted by the
  // clear that follows.
  for (std::size_t i = 0; i < d->entities.size(); ++i)
    if (entity* c = d->entities.at(i); c && !c->is_an_item() && !c->is_a_limb_body() && !c->is_conglom_member())
    {
      d->entities.remove(c);
      d->delete_or_release(c);
    }
  d->entities.clear();
  for (std::size_t i = 0; i < d->items.size(); ++i)
    if (entity* c = d->items.at(i))
    {
      d->items.remove(c);
      d->delete_or_release(c);
    }
  d->items.clear();
  // Both kinds of box are made with new in add_crawl_box and add_camera_box and held by plain
  // pointer, so they must be deleted by hand.
  for (crawl_box* b : d->crawl_boxes)
    delete b;
  for (camera_box* b : d->camera_boxes)
    delete b;
  d->end_path_graphs();
  d->the_terrain.reset();
  for (entity*& h : d->heroes)
    h = nullptr;
  d->num_players = 0;
  d->anim_track_manager.reset();
  // Last, while the world still reaches its state: entities going with it ask it to forget them.
  delete d;
}

world_state& world_dynamics_system::internals() { return *d; }

// A pooled entity goes back to its pool (unless already free there); any other is deleted.
void world_state::delete_or_release(entity* e)
{
  if (e->get_owning_pool())
  {
    // If the factory is gone the pooled entity is left untouched; it must not be deleted here,
    // since its pool owns it.
    if (!e->get_ext_flag(EXFLAG_POOL_FREE) && g_entity_maker)
      g_entity_maker->release_entity(e);
    return;
  }
  // Must come before the delete: forget compares e with list entries, hero slots and collision
  // records, and afterwards none of those lists points at freed memory.
  world.forget(e);
  delete e;
}

void world_dynamics_system::add_to_entities(entity* e) { d->entities.put(e); }

// The entity is listed and its position checked before its sector is worked out from that
// position. Without a terrain the sector step is skipped, and frame_done closes the setup once
// everything else is in place.
void world_dynamics_system::add_dynamic_instanced_entity(entity* e)
{
  add_to_entities(e);
  check_po(e);
  if (d->the_terrain)
    e->compute_sector(*d->the_terrain, d->loading_from_scn_file);
  switch (e->get_flavor())
  {
  case ENTITY:
  case MARKER:
  case MIC:
  case LIGHT_SOURCE:
  case CONGLOMERATE:
    // No animated-texture meshes exist yet, so none of these stays active.
    e->set_flag(EFLAG_ACTIVE, false);
    break;
  default:
    break;
  }
  e->frame_done();
}

// Looks only in the entity list. Something registered through add_item is in the item list instead
// and gives false here.
bool world_dynamics_system::is_entity_valid(entity* e) const
{
  return e && d->entities.contains(e);
}

// Asks the entity manager by id, not this world's lists, so the result says nothing about list
// membership. Null if there is no manager.
entity* world_dynamics_system::get_entity(const stringx& name) const
{
  return entity_manager::instance ? entity_manager::instance->find_entity(entity_id(name), IGNORE_FLAVOR, true)
                                  : nullptr;
}

// Null is ignored and a second call for the same entity adds nothing, so one removal is enough to
// undo any number of calls.
void world_dynamics_system::guarantee_active(entity* e)
{
  if (e && std::find(d->guaranteed_active.begin(), d->guaranteed_active.end(), e) == d->guaranteed_active.end())
    list_put(d->guaranteed_active, e);
}

// Covers the three lists shared by entities and items. Turrets, lights, heroes and time limits are
// the business of forget.
void world_dynamics_system::remove_entity_from_misc_lists(entity* e)
{
  list_remove(d->active_entities, e);
  list_remove(d->guaranteed_active, e);
  list_remove(d->child_entities, e);
}

// Unlists without deleting. The result tells whether e was in the entity list, and destroy_entity
// and remove_light_source delete only on true; the other lists and the template table are cleared
// of it either way.
bool world_dynamics_system::remove_entity(entity* e)
{
  const bool found = d->entities.remove(e);
  remove_entity_from_misc_lists(e);
  for (auto it = d->templates.begin(); it != d->templates.end(); ++it)
    if (it->second == e)
    {
      d->templates.erase(it);
      break;
    }
  return found;
}

// The caller's pointer is nulled before the removal, and the result is true whether or not the
// entity was listed. Nothing is deleted.
bool world_dynamics_system::remove_entity_fast(entity* e, entity** slot)
{
  *slot = nullptr;
  remove_entity(e);
  return true;
}

void world_dynamics_system::remove_entity_from_world_processing(entity* e) { park(e); }

// Picks the removal that matches the list the entity lives in: lights also have their own list,
// and items are not in the entity list. In each case the object is deleted only if it was found
// listed; otherwise it is left alive.
void world_dynamics_system::destroy_entity(entity* e)
{
  if (!e)
    return;
  if (e->get_flavor() == LIGHT_SOURCE && e->is_a_light_source())
  {
    remove_light_source(static_cast<light_source*>(e));
    return;
  }
  if (e->get_flavor() == ITEM)
  {
    const bool listed = remove_item(e);
    if (listed)
    {
      forget(e);
      delete e;
    }
    return;
  }
  if (remove_entity(e))
  {
    forget(e);
    delete e;
  }
}

// Items go in their own list, not among the entities. Handheld ones are also put on the guaranteed
// active list, which remove_item(entity*) undoes.
void world_dynamics_system::add_item(entity* it)
{
  d->items.append(it);
  if (it->is_a_handheld_item())
    guarantee_active(it);
  it->frame_done();
}

bool world_dynamics_system::remove_item(entity* it)
{
  const bool found = d->items.remove(it);
  remove_entity_from_misc_lists(it);
  return found;
}

// Empties just that slot. The shared lists are dealt with by the overload that takes the entity.
void world_dynamics_system::remove_item(unsigned int index)
{
  d->items.clear_slot(index);
}

// A tree rebuilt in place is registered again: it is listed once all the same.
void world_dynamics_system::add_anim(entity_anim_tree* tree) { list_add(d->anim_trees, tree); }

// The tree is not touched until it has been found in the list, so null or a tree already killed
// ends here. The root then drops its reference; the tree itself is not deleted by this method.
void world_dynamics_system::kill_anim(entity_anim_tree* tree)
{
  if (!tree || !list_remove(d->anim_trees, tree))
    return;
  if (entity* root = tree->get_root())
    root->clear_anim(tree);
}

// Takes ownership: the pointer goes into a vector of unique_ptr, so the caller must not delete it.
void world_dynamics_system::add_generator(force_generator* g) { d->generators.emplace_back(g); }

// The record in the list and the flag on the entity are set together; forget drops the record when
// the entity goes.
void world_dynamics_system::make_time_limited(entity* e, float lifetime)
{
  d->time_limited.push_back({e, lifetime});
  e->set_time_limited(true);
}

// Creates the effect under a fresh unique id, so the same effect can be running several times at
// once. Returns null if there is no factory or the factory makes nothing, and then no time limit
// is recorded.
entity* world_dynamics_system::add_time_limited_effect(const char* name, const po& where, float lifetime)
{
  const stringx fx("fx\\");
  entity* e = g_entity_maker ? g_entity_maker->create_entity_or_subclass(stringx(name), entity_id::make_unique_id(),
                                                                         where, fx, 0x81, nullptr)
                             : nullptr;
  if (!e)
    return nullptr;
  d->time_limited.push_back({e, lifetime});
  e->set_time_limited(true);
  e->frame_done();
  return e;
}

// Cuts the world's links to an entity about to be deleted, without deleting it. It repeats
// removals the caller may already have done, which then find nothing, so it works for entities,
// items and lights alike.
void world_dynamics_system::forget(entity* e)
{
  d->entities.remove(e);
  d->items.remove(e);
  std::erase_if(d->light_sources, [e](const light_source* l) { return l == e; });
  std::erase(d->turrets, e);
  remove_entity_from_misc_lists(e);
  d->forget_in_collisions(e);
  std::erase_if(d->time_limited, [e](const ent_time_limit& r) { return r.ent == e; });
  // The slot is emptied but num_players stays, so get_hero_ptr can return null for an index below
  // get_num_heroes.
  for (entity*& h : d->heroes)
    if (h == e)
      h = nullptr;
  d->forget_camera(e);
  if (trigger_manager::inst())
    trigger_manager::inst()->forget(e);
}

// Nothing the collision pass keeps may point at an entity that is going away; physics
// components hold the entity they last touched by handle, which dies with it.
void world_state::forget_in_collisions(entity* e)
{
  list_remove(collision_candidates, e);
  if (scratch.current == e)
    scratch.current = nullptr;
  if (scratch.other == e)
    scratch.other = nullptr;
}

// The pattern of the chunk file builders: construct from the file, then register through
// finish_built. The world owns the result, and the returned pointer is for further setup.
entity* world_dynamics_system::add_switch_obj(chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* e = new switch_obj(file, id, SWITCH, flags);
  d->finish_built(e);
  return e;
}

entity* world_dynamics_system::add_manip_obj(chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* e = new manip_obj(file, id, MANIP, flags);
  d->finish_built(e);
  return e;
}

entity* world_dynamics_system::add_light_source(chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* e = new light_source(file, id, LIGHT_SOURCE, flags);
  add_light_source(e);
  return e;
}

entity* world_dynamics_system::add_polytube(chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* e = new polytube(file, id, POLYTUBE, flags);
  d->finish_built(e);
  return e;
}

polytube* world_dynamics_system::add_polytube(const entity_id& id, unsigned int flags)
{
  auto* tube = new polytube(id, flags);
  add_polytube(tube);
  return tube;
}

void world_dynamics_system::add_polytube(polytube* tube) { d->finish_built(tube); }

// A light is held in two lists, the general entity list and the one for lights.
// remove_light_source has to undo both.
void world_dynamics_system::add_light_source(light_source* light)
{
  d->finish_built(light);
  d->light_sources.push_back(light);
}

light_source* world_dynamics_system::add_light_source(const stringx& name, bool invisible, bool may_move,
                                                     const entity_id& id)
{
  // Movability goes in through the constructor flags and visibility is set before registration, so
  // the light is fully described when it is listed.
  auto* light = new light_source(name, id, may_move ? EFLAG_MAY_MOVE : 0u);
  light->set_visible(!invisible);
  add_light_source(light);
  return light;
}

// The light leaves its own list whatever happens next, but is deleted only if it was also a listed
// entity.
void world_dynamics_system::remove_light_source(light_source* light)
{
  std::erase(d->light_sources, light);
  if (remove_entity(light))
  {
    forget(light);
    delete light;
  }
}

// The usual way in for a newly built entity. With a factory, create_entity does the registration;
// without one the entity is put straight into the list, so it is not lost.
void world_state::finish_built(entity* e)
{
  if (g_entity_maker)
    g_entity_maker->create_entity(e);
  else
    world.add_to_entities(e);
}

void world_dynamics_system::add_scanner(entity* s) { d->finish_built(s); }

void world_dynamics_system::add_beam(entity* b) { d->finish_built(b); }
// Turrets are kept in a second list for get_turrets. It does not own them; forget erases the entry
// when the turret goes.
void world_dynamics_system::add_turret(entity* t)
{
  d->finish_built(t);
  d->turrets.push_back(t);
}

const std::vector<entity*>& world_dynamics_system::get_turrets() const { return d->turrets; }

// Goes through add_item rather than finish_built, so the object ends up in the item list.
entity* world_dynamics_system::add_item(chunk_file& file, const entity_id& id, unsigned int flags)
{
  auto* e = new item(file, id, ITEM, flags);
  add_item(e);
  return e;
}

namespace
{
// Shared by the plain and morphable builders. Visibility and the may-move flag are set before the
// item is listed, and every item made this way may move.
void list_old_format_item(world_dynamics_system& world, entity* e, bool invisible)
{
  e->set_visible(!invisible);
  e->set_flag(EFLAG_MAY_MOVE, true);
  world.add_item(e);
}
} // namespace

entity* world_dynamics_system::add_item(const stringx& name, bool active, bool stationary, bool invisible, bool,
                                        const entity_id& id, entity_flavor_t flavor)
{
  // Closed at once: nothing reads on in the shared file of a plain item.
  auto* e = new item(name, id, flavor, active, stationary, true);
  list_old_format_item(*this, e, invisible);
  return e;
}

entity* world_dynamics_system::add_morphable_item(const stringx& name, bool active, bool stationary, bool invisible,
                                                  bool, const entity_id& id, entity_flavor_t flavor)
{
  auto* e = new morphable_item(name, id, flavor, active, stationary);
  list_old_format_item(*this, e, invisible);
  return e;
}

entity* world_dynamics_system::add_neolight(chunk_file& file, const entity_id& id, unsigned int flags)
{
  entity* e = new neolight(file, id, NEOLIGHT, flags);
  d->finish_built(e);
  return e;
}

entity* world_dynamics_system::add_lensflare(chunk_file& file, const entity_id& id, unsigned int flags)
{
  entity* e = new lensflare(file, id, LENSFLARE, flags);
  d->finish_built(e);
  return e;
}

entity* world_dynamics_system::add_lensflare(const stringx& file_name, const entity_id& id, unsigned int flags)
{
  entity* e = new lensflare(file_name, id, LENSFLARE, flags);
  d->finish_built(e);
  return e;
}

entity* world_dynamics_system::add_particle_generator(const stringx& name, const entity_id& id, unsigned int flags)
{
  // The may-move flag is added to whatever the caller passed, so a generator made by name can be
  // moved even with flags of 0.
  entity* e = new particle_generator(name, id, PARTICLE, flags | EFLAG_MAY_MOVE);
  d->finish_built(e);
  return e;
}

void world_dynamics_system::add_particle_generator(particle_generator* g) { d->finish_built(g); }

// Needs the factory to exist. The order is shape, registration, position, then regions, because
// the fallback that finds the sector depends on the position being set.
entity* world_dynamics_system::add_box_trigger(const entity_id& id, const po& where, const convex_box& box,
                                               const std::vector<region_node*>* regions, unsigned int status)
{
  auto* e = new entity(id, BOX_TRIGGER, 0);
  // An interface the entity already has is reused, so only one is created.
  box_trigger_interface* b = e->box_trigger_ifc() ? e->box_trigger_ifc() : e->create_box_trigger_ifc();
  for (int i = 0; i < 6; ++i)
    b->planes[i] = box.planes[i];
  b->box_min = box.bbox_min;
  b->box_max = box.bbox_max;
  // The trigger may move unless this bit is set: a status of 0x01 sets the flag, 0x81 does not.
  if (!(status & 0x80))
    e->set_flag(EFLAG_MAY_MOVE, true);
  g_entity_maker->create_entity(e);
  place(e, where);
  // Regions named by the caller win, and each is forced in turn. A null or empty list falls back
  // to finding the sector from the terrain, and with no terrain the trigger gets no region here.
  if (regions && !regions->empty())
  {
    for (region_node* n : *regions)
      e->force_region(n);
  }
  else if (d->the_terrain)
    e->compute_sector(*d->the_terrain, false);
  e->frame_done();
  return e;
}

// Movability is set before the factory registers the entity, the remaining states after it, so
// those override whatever registration left. An entity both active and not stationary is only
// warned about and still gets the states asked for.
entity* world_dynamics_system::add_entity(const stringx& name, bool active, bool stationary, bool invisible, bool,
                                          bool walkable, bool repulsion, bool may_move, const entity_id& id,
                                          entity_flavor_t flavor)
{
  auto* e = new entity(name, id, flavor, true);
  if (may_move)
    e->set_flag(EFLAG_MAY_MOVE, true);
  g_entity_maker->create_entity(e);
  if (active && !stationary)
    warning(stringx("Pure entity ") + name + " is active and not stationary.");
  e->set_active(active);
  e->set_stationary(stationary);
  e->set_walkable(walkable);
  e->set_repulsion(repulsion);
  e->set_visible(!invisible);
  return e;
}

void world_dynamics_system::add_marker(entity* e) { g_entity_maker->create_entity(e); }

entity* world_dynamics_system::find_template(const stringx& key) const
{
  auto it = d->templates.find(key);
  return it == d->templates.end() ? nullptr : it->second;
}

// The table does not own the entity. remove_entity erases the entry when the entity leaves, so
// find_template does not hand it out afterwards.
void world_dynamics_system::add_template(const stringx& key, entity* e) { d->templates.insert({key, e}); }

void world_dynamics_system::add_entity_preload_script(entity* e, const stringx& file)
{
  d->add_entity_preload_script(e, file);
}

bool world_dynamics_system::loading_from_scene_file() const { return d->loading_from_scn_file; }

// A template with the same key is returned as it is, so repeated requests can share one entity.
// Otherwise one is created already at the parked position, then parked, so it does not appear in
// the level. Null if the factory makes nothing.
entity* world_dynamics_system::create_preloaded_entity_or_subclass(const stringx& name, const stringx&)
{
  if (entity* t = find_template(entity_factory::template_key(name)))
    return t;
  po where = po_identity_matrix;
  where.set_position(parked_position);
  entity* e = g_entity_maker->create_entity_or_subclass(name, entity_id::make_unique_id(), where, stringx(), 0,
                                                        nullptr);
  if (e)
    park(e);
  return e;
}

// The world owns the box and the region only gets a pointer to it. A box whose position lies in no
// sector, or in one without region data, draws a warning but stays listed, so it is still deleted
// with the world.
void world_dynamics_system::add_crawl_box(int type, bool forced, const vector3d& pos, const convex_box& box)
{
  auto* b = new crawl_box{type, pos, box, forced};
  d->crawl_boxes.push_back(b);
  const sector* s = d->the_terrain ? d->the_terrain->find_sector(pos) : nullptr;
  if (s && s->node && *s->node->get_data())
    (*s->node->get_data())->add(b);
  else
    warning("Crawl box placed outside world at <%.3f, %.3f, %.3f>", pos.x, pos.y, pos.z);
}

namespace
{
// A box's pos beyond any level's reach is damage: reported, and the box keeps the origin.
void read_box_pos(chunk_file& file, const char* box, vector3d& pos)
{
  vector3d p;
  serial_in(file, &p);
  if (point_taken(file, stringx(box) + "'s pos", p))
    pos = p;
}
} // namespace

// Reads boxes until the section's end tag, which has been consumed by the time closed is returned.
// The fields of a box may come in any order, and an unknown tag at either level is reported as an
// error.
section_end read_crawl_boxes(scene_section& section)
{
  chunk_file& file = section.file;
  chunk_flavor tag;
  for (serial_in(file, &tag); !at_chunk_end(tag); serial_in(file, &tag))
  {
    if (tag != chunk_flavor("crawlbox"))
      error(stringx("unknown chunk '") + tag.c_str() + "' while parsing scene");
    // Declared inside the loop so that each box starts from the defaults: a box without "type" or
    // "forced" gets 0 and false, not the values of the box before it.
    convex_box box;
    int type = 0;
    vector3d pos{0.0f, 0.0f, 0.0f};
    bool forced = false;
    chunk_flavor sub;
    for (serial_in(file, &sub); !at_chunk_end(sub); serial_in(file, &sub))
    {
      if (sub == chunk_flavor(convex_box_tag))
        serial_in(file, &box);
      else if (sub == chunk_flavor("type"))
        serial_in(file, &type);
      else if (sub == chunk_flavor("pos"))
        read_box_pos(file, "a crawl box", pos);
      else if (sub == chunk_flavor("forced"))
        serial_in(file, &forced);
      else
        error(stringx("unknown chunk '") + sub.c_str() + "' while parsing scene");
    }
    section.world.add_crawl_box(type, forced, pos, box);
  }
  return section_end::closed;
}

// The box starts enabled and is owned by the world, which deletes it in the destructor.
void world_dynamics_system::add_camera_box(const convex_box& box, const vector3d& pos,
                                           const std::vector<region_node*>& regions)
{
  d->camera_boxes.push_back(new camera_box{pos, box, regions, true});
}

// Same two-level layout as read_crawl_boxes. Each box is added once its own end tag is reached,
// when its shape, position and regions are all known.
section_end read_camera_boxes(scene_section& section)
{
  chunk_file& file = section.file;
  chunk_flavor tag;
  for (serial_in(file, &tag); !at_chunk_end(tag); serial_in(file, &tag))
  {
    if (tag != chunk_flavor("cambox"))
      error(stringx("unknown chunk '") + tag.c_str() + "' while parsing scene");
    convex_box box;
    vector3d pos{0.0f, 0.0f, 0.0f};
    std::vector<region_node*> regions;
    chunk_flavor sub;
    for (serial_in(file, &sub); !at_chunk_end(sub); serial_in(file, &sub))
    {
      if (sub == chunk_flavor(convex_box_tag))
        serial_in(file, &box);
      else if (sub == chunk_flavor("pos"))
        read_box_pos(file, "a camera box", pos);
      else if (sub == chunk_flavor("forcergn"))
      {
        // The tag may be repeated, each time adding one region. An unknown name is reported and
        // skipped, so the list holds no nulls.
        if (region_node* n = find_region_or_report(next_word(file), "Camera box force_region: unknown region: "))
          regions.push_back(n);
      }
      else
        error(stringx("unknown chunk '") + sub.c_str() + "' while parsing scene");
    }
    section.world.add_camera_box(box, pos, regions);
  }
  return section_end::closed;
}

void world_dynamics_system::add_region_ambient_sound(const stringx& region_name, const stringx& sound, float volume)
{
  // get_data gives the address of the node's region pointer, so the pointer behind it needs its
  // own test. An unknown region, or a node with no region, is ignored without a message.
  region_node* n = d->the_terrain ? d->the_terrain->find_region(region_name) : nullptr;
  if (!n || !*n->get_data())
    return;
  (*n->get_data())->set_region_ambient_sound(sound);
  (*n->get_data())->set_region_ambient_sound_volume(volume);
}

section_end read_region_ambient_sounds(scene_section& section)
{
  chunk_file& file = section.file;
  // The section is a flat run of triples of region, sound and volume with no tag per entry, so the
  // end tag is looked for where a region name would stand. A triple that is short by one word
  // would shift every entry after it.
  for (stringx region_name = next_word(file); !at_chunk_end(region_name); region_name = next_word(file))
  {
    const stringx sound = next_word(file);
    float volume = 0.0f;
    serial_in(file, &volume);
    section.world.add_region_ambient_sound(region_name, sound, volume);
  }
  return section_end::closed;
}

// Covers the entity list only, not the items. Slots can be null and are skipped.
void world_dynamics_system::recompute_all_sectors()
{
  if (!d->the_terrain)
    return;
  for (entity* e : d->entities.items())
    if (e)
      e->compute_sector(*d->the_terrain, true);
}

// Refused with an error while a scene animation plays, and the old dilation stays in force.
void world_dynamics_system::set_global_time_dilation(float dilation)
{
  if (is_scene_anim_playing())
  {
    error("Cannot set time dilation during a scene anim.");
    return;
  }
  d->global_time_dilation = dilation;
}

bool world_dynamics_system::is_scene_anim_playing() const
{
  return input_mgr::instance && input_mgr::instance->is_scene_anim_playing();
}

// Priority decides who controls the camera. Turning it on needs at least the current priority, and
// turning it off needs exactly the current one. If it is held at 7, a request at 5 is ignored, on
// or off; 7 or 9 can take it, and only 7 can release it.
void world_dynamics_system::enable_jorby_cam(bool on, float priority)
{
  jorby_camera& cam = *d->jorby_cam_entity;
  if (on ? priority < cam.get_priority() : priority != cam.get_priority())
    return;
  d->jorby_cam_on = on;
  cam.camera_set_roll(0.0f);
  // Releasing drops the priority to off_priority, which is then what the next request to turn the
  // camera on is compared with.
  cam.set_priority(on ? priority : jorby_camera::off_priority);
}

float world_dynamics_system::get_jorby_cam_priority() const { return d->jorby_cam_entity->get_priority(); }

float world_dynamics_system::get_jorby_cam_roll() const { return d->jorby_cam_entity->get_roll(); }

// The old mesh's cells leave every region and every character before it is deleted.
void world_dynamics_system::set_polypath(std::unique_ptr<ai_polypath> mesh)
{
  if (d->polypath)
  {
    if (d->the_terrain)
      for (region* r : d->the_terrain->get_regions())
        r->clear_path_cells();
    if (g_brain_hooks.forget_path_mesh)
      g_brain_hooks.forget_path_mesh();
  }
  // The old mesh is destroyed by this assignment, so regions and characters must have let go of it
  // above. Passing null just removes the mesh.
  d->polypath = std::move(mesh);
}

// Also moves the projection's far plane to the fog's far distance. Repeating the current pair
// returns early and does not write PROJ_FAR_PLANE_D. The new distances reach the graphics layer at
// the next send_fog.
void world_dynamics_system::set_fog_distance(float near_d, float far_d)
{
  if (near_d == d->fog_near && far_d == d->fog_far)
    return;
  d->fog_near = near_d;
  d->fog_far = far_d;
  PROJ_FAR_PLANE_D = far_d;
}

// The fog setters only store their values; this passes the stored colour, distances and range on
// together.
void world_dynamics_system::send_fog() const
{
  vrxSetFogColor(d->fog_color.x, d->fog_color.y, d->fog_color.z);
  vrxSetFogRange(d->fog_near, d->fog_far, d->fog_range_low, d->fog_range_high);
}

void world_dynamics_system::set_fog_range(float low, float high)
{
  d->fog_range_low = low;
  d->fog_range_high = high;
}

// The count is the highest index set so far plus one and never shrinks here: setting hero 1 first
// makes it 2 while slot 0 may still be empty. An index outside 0 to max_players - 1 is ignored.
void world_dynamics_system::set_hero(int i, entity* e)
{
  if (i < 0 || i >= max_players)
    return;
  d->heroes[i] = e;
  d->num_players = std::max(d->num_players, i + 1);
}

// Slots below the count can be null after forget, so e is tested too; otherwise a null entity
// would match an empty slot.
bool world_dynamics_system::is_hero(const entity* e) const
{
  for (int i = 0; i < d->num_players; ++i)
    if (e && d->heroes[i] == e)
      return true;
  return false;
}

// The world takes ownership, and a terrain set earlier is destroyed by the assignment.
void world_dynamics_system::set_the_terrain(std::unique_ptr<terrain> t) { d->the_terrain = std::move(t); }

// Ownership passes to the world, as it does for add_controller.
void world_dynamics_system::add_mcs(motion_control_system* m) { d->motion_controls.emplace_back(m); }

void world_dynamics_system::add_controller(controller* c) { d->controllers.emplace_back(c); }

const std::vector<std::unique_ptr<motion_control_system>>& world_dynamics_system::get_motion_controls() const
{
  return d->motion_controls;
}

const std::vector<std::unique_ptr<controller>>& world_dynamics_system::get_controllers() const
{
  return d->controllers;
}

const std::vector<light_source*>& world_dynamics_system::get_light_sources() const { return d->light_sources; }

const std::vector<std::unique_ptr<material_set>>& world_dynamics_system::get_material_sets() const
{
  return d->material_sets;
}

const render_data& world_dynamics_system::get_render_data() const { return d->rdata; }

ai_polypath* world_dynamics_system::get_polypath() const { return d->polypath.get(); }

jorby_camera* world_dynamics_system::get_jorby_camera() const { return d->jorby_cam_entity.get(); }

LipSyncMngr& world_dynamics_system::get_lip_sync_manager() const { return *d->lip_sync; }

bool world_dynamics_system::is_jorby_cam_on() const { return d->jorby_cam_on; }

// The same object as get_jorby_camera, seen as a plain entity and still owned by the world.
entity* world_dynamics_system::get_jorby_camera_entity() const { return d->jorby_cam_entity.get(); }

float world_dynamics_system::get_global_time_dilation() const { return d->global_time_dilation; }

void world_dynamics_system::set_fog_color(const vector4d& c) { d->fog_color = c; }

const vector4d& world_dynamics_system::get_fog_color() const { return d->fog_color; }

float world_dynamics_system::get_fog_start_distance() const { return d->fog_near; }

float world_dynamics_system::get_fog_end_distance() const { return d->fog_far; }

RenderOptimizations& world_dynamics_system::get_render_options() { return d->render_options; }

int world_dynamics_system::get_num_heroes() const { return d->num_players; }

// Checked against max_players rather than the hero count, so a valid index with no hero simply
// gives null.
entity* world_dynamics_system::get_hero_ptr(int i) const { return i >= 0 && i < max_players ? d->heroes[i] : nullptr; }

terrain* world_dynamics_system::get_the_terrain() const { return d->the_terrain.get(); }

script_manager& world_dynamics_system::get_script_manager() { return d->scripts; }

const stringx& world_dynamics_system::get_script_file_name() const { return d->script_file_name; }

float world_dynamics_system::get_frame_time() const { return d->frame_time; }

// May contain null slots, so callers must test each entry, as recompute_all_sectors does.
const std::vector<entity*>& world_dynamics_system::get_entities() const { return d->entities.items(); }

const std::vector<entity*>& world_dynamics_system::get_active_entities() const { return d->active_entities; }

const std::vector<entity*>& world_dynamics_system::get_child_entities() const { return d->child_entities; }

const std::vector<entity*>& world_dynamics_system::get_collision_candidates() const
{
  return d->collision_candidates;
}

const std::vector<entity*>& world_dynamics_system::get_guaranteed_active() const { return d->guaranteed_active; }

const std::vector<entity*>& world_dynamics_system::get_items() const { return d->items.items(); }

const std::vector<ent_time_limit>& world_dynamics_system::get_time_limited() const { return d->time_limited; }

const std::vector<crawl_box*>& world_dynamics_system::get_crawl_boxes() const { return d->crawl_boxes; }

const std::vector<camera_box*>& world_dynamics_system::get_camera_boxes() const { return d->camera_boxes; }

// Boxes are tried in the order they were added and the first enabled one containing the point
// wins, so where two overlap the earlier one is returned. Null means the point is in none.
const camera_box* world_dynamics_system::find_camera_box(const vector3d& point) const
{
  for (const camera_box* b : d->camera_boxes)
    if (b->enabled && b->box.contains(point, b->position))
      return b;
  return nullptr;
}

const std::vector<std::unique_ptr<force_generator>>& world_dynamics_system::get_generators() const
{
  return d->generators;
}

particle_cleaner& world_dynamics_system::get_particle_cleaner() { return d->particles; }

const std::map<int, surface_type_info>& world_dynamics_system::get_surface_types() const { return d->surface_types; }
