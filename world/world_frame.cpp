/*
 * Advances the world by one frame: frame_advance calls the step functions in a fixed order, and
 * the steps hand work on through lists in world_state. The collecting steps fill active_entities
 * and child_entities; later steps walk them to advance entities, gather collision candidates,
 * finish the frame and refresh regions. These lists hold plain pointers and are walked by index
 * with null checks, because an entity can leave the world while the walk is under way. Several
 * subsystems are reached through g_world_hooks, where an unset call is skipped.
 */
#include "core/developer_options.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/lip_sync.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "entity/entity_factory.h"
#include "geometry/terrain.h"
#include "world/trigger.h"
#include "world/world_state.h"
#include "entity/world_hooks.h"

#include <algorithm>

// Points both bone logs at the frame's change list for as long as the object lives. The old
// pointers are saved in the initializer list, before the body replaces them.
world_frame_log::world_frame_log(world_state& d_in)
    : d(d_in), nested(d.in_world_frame), saved_changes(bone::change_log), saved_reach(bone::reach_log)
{
  // A frame begun inside another leaves the logs and the epoch to the outer object; the destructor
  // makes the same test, so the inner one cannot close the outer frame early.
  if (nested)
    return;
  d.begin_frame_epoch();
  bone::change_log = &d.frame_changes;
  bone::reach_log = &d.frame_changes;
  d.in_world_frame = true;
}

world_frame_log::~world_frame_log()
{
  if (nested)
    return;
  bone::change_log = saved_changes;
  bone::reach_log = saved_reach;
  d.in_world_frame = false;
  // An epoch is begun on leaving as well as on entry, so changes made between frames do not share
  // one with the frame just ended.
  d.begin_frame_epoch();
}

// The frame runs its steps in this order; each step is one function below.
void world_dynamics_system::frame_advance(float dt)
{
  // Must stay a named local: it lives until the function returns, so every step below runs with
  // the logs redirected.
  const world_frame_log logging(*d);
  if (trigger_manager::inst())
    trigger_manager::inst()->begin_frame();
  d->frame_poll_style_and_lip_sync(dt);
  d->frame_advance_clocks(dt);
  d->frame_expire_time_limited(dt);
  // The lists are rebuilt from nothing each frame. Guaranteed entities go in first and are
  // stamped, which keeps the region pass after them from adding them a second time.
  d->frame_clear_lists();
  d->frame_collect_guaranteed_active();
  d->frame_collect_region_entities(dt);
  d->frame_run_scripts(dt);
  d->frame_advance_controllers(dt);
  d->frame_advance_anim_trees(dt);
  d->frame_advance_ai(dt);
  if (!d->scene_anims_playing.empty())
    d->update_entities();
  d->frame_advance_generators(dt);
  d->frame_advance_entities(dt);
  d->frame_advance_motion_controls(dt);
  // Needs the candidates gathered by frame_advance_entities, and comes after the motion controls
  // have had their turn.
  do_all_collisions(dt);
  d->frame_check_item_pickups();
  d->frame_done_entities();
  d->frame_update_triggers();
  d->frame_update_child_regions();
  d->frame_switch_camera_boxes();
  d->frame_update_ai_paths_and_particles(dt);
}

void world_state::frame_poll_style_and_lip_sync(float dt)
{
  if (g_world_hooks.style_poll)
    g_world_hooks.style_poll();
  g_matrix_emulator.frame_advance(dt);
  lip_sync->frame_advance(dt);
}

void world_state::frame_advance_clocks(float dt)
{
  ++global_frame_counter;
  // Kept undilated; the steps apply an entity's own time scale where they need it.
  frame_time = dt;
  g_iflrand_counter = 0;
  g_level_time += dt;
}

void world_state::frame_expire_time_limited(float dt)
{
  // The body moves the iterator itself, since erase already returns the next entry.
  for (auto it = time_limited.begin(); it != time_limited.end();)
  {
    entity* e = it->ent;
    // The count runs in the entity's own time: at a dilation of 0.5, a remaining 1.0 lasts two
    // seconds of dt. The frame that brings it to zero or below only subtracts; hiding and removal
    // wait for the next one.
    if (it->remaining > 0.0f)
    {
      it->remaining -= dt * e->get_time_dilation();
      ++it;
      continue;
    }
    e->set_visible(false);
    // While the entity still reports itself visible after being hidden, it keeps its entry and is
    // tried again next frame.
    if (e->is_still_visible())
    {
      ++it;
      continue;
    }
    // Erased before the entity is given up, so the entry never outlives what it points to.
    it = time_limited.erase(it);
    // An entity without a pool is destroyed. A pooled one goes back to the maker, unless its flag
    // says it is free already, which prevents a second release.
    if (!e->get_owning_pool())
      world.destroy_entity(e);
    else if (!e->get_ext_flag(EXFLAG_POOL_FREE))
      g_entity_maker->release_entity(e);
  }
}

void world_state::frame_clear_lists()
{
  active_entities.clear();
  collision_candidates.clear();
  child_entities.clear();
}

void world_state::frame_collect_guaranteed_active()
{
  // Raising the shared key makes the earlier stamps stale at once, so no pass is needed to clear
  // them.
  ++entity::visit_key;
  for (entity* e : guaranteed_active)
  {
    if (!e)
      continue;
    e->visit_stamp = entity::visit_key;
    if (e->has_parent())
      child_entities.push_back(e);
    // These entities skip the flavor tests of sort_region_entity and are active whatever their
    // state.
    e->set_active(true);
    active_entities.push_back(e);
    e->invalidate_frame_delta();
  }
}

void world_state::frame_collect_region_entities(float dt)
{
  if (!the_terrain)
    return;
  for (region* r : the_terrain->get_regions())
  {
    if (!r)
      continue;
    // Sorting may change the region's lists, so a copy is walked.
    const std::vector<entity*> possible = r->get_possible_active_entities();
    for (entity* e : possible)
    {
      // An entity found in several regions, or already guaranteed, is handled once a frame: the
      // first visit stamps it.
      if (!e || e->visit_stamp == entity::visit_key)
        continue;
      e->visit_stamp = entity::visit_key;
      if (e->has_parent())
        child_entities.push_back(e);
      e->invalidate_frame_delta();
      sort_region_entity(e, dt);
    }
  }
}

namespace
{
bool physics_enabled(const entity* e) { return e->physical_ifc() && e->physical_ifc()->is_enabled(); }
} // namespace

// Decides by flavor whether the entity joins the active list this frame, and whether and at what
// rate it ages.
void world_state::sort_region_entity(entity* e, float dt)
{
  const bool rendered = e->get_flag(EFLAG_RENDERED);
  // Neither listed nor aged: a PHYSICAL entity at rest that is inactive and was not rendered,
  // though visible.
  if (e->get_flavor() == PHYSICAL && !rendered && !e->is_active() && e->is_stationary() && e->is_visible())
    return;
  // With a bounding box but no enabled physics, the entity only ages, by the undilated step, and
  // its active flag is left alone.
  if (e->get_bounding_box() && !physics_enabled(e))
  {
    e->advance_age(dt);
    return;
  }
  const float dilated = dt * e->get_time_dilation();
  bool listed = false;
  bool ages = true;
  switch (e->get_flavor())
  {
  case ENTITY:
  case CONGLOMERATE:
  case SWITCH:
    // For a conglomerate member, being active or having physics is not enough; it needs sound, a
    // trail, blur or AI.
    listed = e->sound_ifc() || e->is_motion_trailed() || e->is_motion_blurred() || e->has_ai_ifc() ||
             (!e->is_conglom_member() && (e->is_active() || physics_enabled(e)));
    // The result becomes the active flag that this same test reads next frame, so an entity that
    // drops out stays out until something activates it or another condition holds.
    e->set_active(listed);
    break;
  case MANIP:
    listed = physics_enabled(e);
    e->set_active(listed);
    break;
  case MARKER:
  case ITEM:
  case SKY:
    listed = e->is_active() || e->sound_ifc() || physics_enabled(e) || e->is_motion_trailed() || e->has_ai_ifc();
    break;
  case BEAM:
  case SCANNER:
  case POLYTUBE:
  case LENSFLARE:
  case NEOLIGHT:
    listed = e->is_visible();
    break;
  case PHYSICAL:
    listed = e->is_active() && !e->is_stationary();
    break;
  case PARTICLE:
    listed = (e->is_active() && rendered) || (!e->is_visible() && e->is_still_visible());
    // PARTICLE is the one flavor here that stops aging while it is unlisted.
    ages = listed;
    break;
  default:
    break;
  }
  if (listed)
    active_entities.push_back(e);
  if (ages)
    e->advance_age(dilated);
}

void world_state::frame_run_scripts(float dt) { scripts.run(dt, false); }

void world_state::frame_advance_anim_trees(float dt)
{
  // The size is read anew on each pass because advancing or killing a tree can change the list.
  for (size_t i = 0; i < anim_trees.size(); ++i)
  {
    entity_anim_tree* tree = anim_trees[i];
    if (!tree)
      continue;
    const bool eligible = world.eligible_for_frame_advance(tree);
    if (tree->has(ANIM_ACTIVE) && tree->has(ANIM_ROOT_MOTION))
      tree->reset_root_position();
    const entity* root = tree->get_root();
    // An ineligible tree is still called, with the last argument true, rather than skipped. A tree
    // without a root entity runs on the world's global time scale.
    tree->frame_advance(dt * (root ? root->get_time_dilation() : global_time_dilation), !eligible);
    // A signal raised by the tree may have taken it off the list already.
    if (anim_trees[i] == tree && tree->get_control_a().has(ANIM_AUTOKILL) && tree->is_finished())
      world.kill_anim(tree);
  }
}

namespace
{
// Play flags callers give trees for the world's eligibility test.
constexpr unsigned int anim_never_culled = 0x80;
// Exempts a root-moving tree from the off-screen freeze below.
constexpr unsigned int anim_never_frozen = 0x200;
constexpr unsigned int anim_frozen_like_looping = 0x8000;
} // namespace

bool world_dynamics_system::eligible_for_frame_advance(entity_anim_tree* tree) const
{
  if (!tree || tree->has(ANIM_PAUSED) || tree->is_finished())
    return false;
  const entity* e = tree->get_root();
  // Comes before the hero test, so even a hero with AI is ineligible while invisible.
  if (!e || (e->has_ai_ifc() && !e->is_visible()))
    return false;
  const bool hero = is_hero(e);
  const bool moves_root = tree->has(ANIM_ROOT_MOTION);
  // Freezing applies only to trees that move their root. One whose control time has not passed
  // 0.01 is not frozen yet, so a newly started animation gets its beginning.
  const bool frozen_off_screen = moves_root && !tree->has(anim_never_frozen) && !e->is_motion_trailed() &&
                                 tree->has(ANIM_LOOPING | anim_frozen_like_looping) && !e->get_flag(EFLAG_RENDERED) &&
                                 (e->get_flag(EFLAG_HAS_VISUAL) || !e->is_in_active_region()) &&
                                 tree->get_control_a().time > 0.01f && !hero;
  if (frozen_off_screen)
    return false;
  // Distance matters only for other entities' root-moving trees, and only when there is a hook to
  // supply cameras.
  if (hero || tree->has(anim_never_culled) || !moves_root || !g_world_hooks.current_view_camera)
    return true;
  const float reach = d->render_options.animation_cull_dist;
  for (int i = 0; i < d->num_players; ++i)
  {
    const entity* camera = g_world_hooks.current_view_camera(i);
    // Squared lengths avoid a root. With a reach of 50, a camera 30 and 40 units away on two axes
    // gives 2500 <= 2500 and counts as near. One player's camera is enough.
    if (camera && (camera->get_abs_position() - e->get_abs_position()).length2() <= reach * reach)
      return true;
  }
  return false;
}

void world_state::frame_advance_ai(float dt)
{
  if (g_world_hooks.ai_advance)
    g_world_hooks.ai_advance(dt);
  // Cues follow the global time scale, while the AI call above receives the plain step.
  if (g_world_hooks.cue_manager_advance)
    g_world_hooks.cue_manager_advance(dt * global_time_dilation);
}

void world_state::frame_advance_generators(float dt)
{
  for (const std::unique_ptr<force_generator>& g : generators)
    if (g->is_active())
      g->frame_advance(dt);
}

void world_state::frame_advance_controllers(float dt)
{
  for (const std::unique_ptr<controller>& c : controllers)
    if (c->is_alive())
      c->frame_advance(dt);
}

void world_state::frame_advance_motion_controls(float dt)
{
  for (const std::unique_ptr<motion_control_system>& m : motion_controls)
    if (m->is_active())
      m->frame_advance(dt);
}

void world_state::frame_advance_entities(float dt)
{
  // Entities appended while others advance get their turn in this same frame, since the size is
  // read on each pass.
  for (size_t i = 0; i < active_entities.size(); ++i)
  {
    entity* e = active_entities[i];
    if (!e)
      continue;
    e->invalidate_colgeom();
    if (physical_interface* p = e->physical_ifc())
      p->clear_collision_marks();
    const float dilated = dt * e->get_time_dilation();
    e->frame_advance(dilated);
    // The entity may have left the world while it advanced.
    if (active_entities[i] != e)
      continue;
    if (the_terrain && e->get_ext_flag(EXFLAG_NEEDS_COMPUTE_SECTOR) && (!e->has_parent() || e->has_ai_ifc()))
      e->compute_sector(*the_terrain, false);
    // The interface is asked for again, not kept from above, because the entity has advanced in
    // between.
    if (physical_interface* p = e->physical_ifc())
      p->update_unused_velocity(dilated);
    const collision_geometry* g = e->get_colgeom();
    // A capsule collides only while its owner is visible; other shapes can collide unseen.
    if (g && e->are_collisions_active() && e->has_entity_collision() && !e->get_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN) &&
        (g->get_type() != collision_geometry::CAPSULE || e->is_visible()))
      collision_candidates.push_back(e);
  }
}

void world_state::frame_check_item_pickups()
{
  // Without a developer options instance, pickups are allowed.
  const bool allowed =
      !os_developer_options::instance || os_developer_options::instance->get_flag(os_developer_options::ALLOW_ITEM_PICKUP);
  if (allowed && g_world_hooks.check_item_pickups)
    g_world_hooks.check_item_pickups();
}

void world_state::frame_done_entities()
{
  for (size_t i = 0; i < active_entities.size(); ++i)
    if (entity* e = active_entities[i])
      e->frame_done();
}

void world_state::frame_update_triggers()
{
  if (!trigger_manager::inst())
    return;
  // The link is read after update returns, so a trigger must still exist when its own update ends.
  for (trigger* t = trigger_manager::inst()->get_head(); t; t = t->next)
    t->update();
}

void world_state::frame_update_child_regions()
{
  // Children were gathered during collection; their regions are refreshed here, after parents have
  // advanced and collisions have run.
  for (size_t i = 0; i < child_entities.size(); ++i)
    if (entity* e = child_entities[i])
      e->update_region(false);
}

void world_state::frame_switch_camera_boxes()
{
  entity* hero = heroes[0];
  region_node* primary = hero ? hero->get_primary_region() : nullptr;
  // A box with no regions keeps its current setting. Any other is on only while the first hero's
  // primary region is among its own, so without a hero it is switched off.
  for (camera_box* b : camera_boxes)
    if (!b->regions.empty())
      b->enabled = primary && std::find(b->regions.begin(), b->regions.end(), primary) != b->regions.end();
}

void world_state::frame_update_ai_paths_and_particles(float dt)
{
  if (g_world_hooks.ai_update_locomotion)
    g_world_hooks.ai_update_locomotion(dt);
  if (g_world_hooks.clean_up_particles)
    g_world_hooks.clean_up_particles();
}
