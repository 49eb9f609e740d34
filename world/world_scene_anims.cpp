/*
 * Scene animations are loaded by name, played on entities through one animation slot, and given
 * back when their tracks end. Starting a scene stamps its records with a new play id and sets the
 * world's time dilation to 1. Each update then polls the playing records, raises the ending and
 * finished signals, and hands finished entities back to normal control. The list of playing
 * records is the shared state: a record with no entity is spent, and the saved dilation returns
 * once all of them are.
 */
#include "entity/brain_hooks.h"
#include "camera/jorby_camera.h"
#include "core/error.h"
#include "core/error_context.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim/scene_anim.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "platform/input/input_mgr.h"
#include "geometry/terrain.h"
#include "world/world_state.h"
#include "entity/world_hooks.h"

// Written only when a scene starts while no record holds an entity. With the world at 0.5, scene A
// saves 0.5 and sets 1, an overlapping scene B saves nothing, and the last hand-back restores 0.5.
float world_state::s_saved_time_dilation = 1.0f;

namespace
{
constexpr int scene_slot = scene_anim::anim_slot;
constexpr unsigned int looping_flag = 0x4;
} // namespace

scene_anim* world_dynamics_system::get_scene_anim(const stringx& name) const
{
  auto found = d->scene_anims.find(name.c_str());
  return found == d->scene_anims.end() ? nullptr : found->second.get();
}

// Entities still on the scene's tracks stop now; the next update hands them back.
void world_state::free_scene_anim(scene_anim& s)
{
  for (scene_anims_info& r : scene_anims_playing)
    if (entity* e = r.get_entity())
      if (const entity_anim_tree* t = e->get_anim_tree(scene_slot); t && s.uses(t->get_tree_a()))
        e->kill_anim(scene_slot);
}

void world_dynamics_system::load_scene_anim(const stringx& name)
{
  auto fresh = std::make_unique<scene_anim>();
  fresh->load(name);
  std::unique_ptr<scene_anim>& slot = d->scene_anims[name.c_str()];
  // The old scene must still exist here, because free_scene_anim compares its tracks with those
  // the entities play. The assignment below then destroys it, with no listed entity left playing
  // its tracks.
  if (slot)
    d->free_scene_anim(*slot);
  slot = std::move(fresh);
}

// Returns the id that the kill and timescale calls match on. An unknown name starts nothing and
// yields the unchanged counter, which is the id of the previous play.
unsigned int world_dynamics_system::play_scene_anim(const stringx& name, unsigned short flags)
{
  scene_anim* s = get_scene_anim(name);
  if (!s)
  {
    error("world_dynamics_system::play_scene_anim() : Invalid filename");
    return d->scene_anim_play_counter;
  }
  // Saved only by the first of overlapping scenes: a later one would save the 1 the first set,
  // and the dilation in force before the scenes would never come back.
  bool playing = false;
  for (scene_anims_info& r : d->scene_anims_playing)
    playing = playing || r.get_entity();
  const float dilation = d->global_time_dilation;
  if (!playing)
    world_state::s_saved_time_dilation = dilation;
  d->global_time_dilation = 1.0f;
  ++d->scene_anim_play_counter;
  s->play(d->scene_anims_playing, d->scene_anim_play_counter, flags);
  int started = 0;
  for (scene_anims_info& r : d->scene_anims_playing)
    started += r.get_entity() && r.play_id == d->scene_anim_play_counter;
  // With no entity on this play, no hand-back would follow to restore the dilation, so the value
  // from before the call returns at once. During an overlapping scene that value is whatever was
  // then in force.
  if (started == 0)
    d->global_time_dilation = dilation;
  else
    vrxPrintf("scene animation %s started (play %u, %d entities)\n", name.c_str(), d->scene_anim_play_counter,
              started);
  if (g_world_hooks.scene_anim_started)
    g_world_hooks.scene_anim_started();
  return d->scene_anim_play_counter;
}

void world_dynamics_system::set_scene_anim_timescale_factor(unsigned int play_id, float factor)
{
  for (scene_anims_info& r : d->scene_anims_playing)
    if (entity* e = r.get_entity(); e && r.play_id == play_id)
      if (entity_anim_tree* t = e->get_anim_tree(scene_slot))
        t->set_timescale_factor(factor);
}

void world_dynamics_system::kill_scene_anim(unsigned int play_id, bool reverse)
{
  for (scene_anims_info& r : d->scene_anims_playing)
  {
    entity* e = r.get_entity();
    entity_anim_tree* t = e && r.play_id == play_id ? e->get_anim_tree(scene_slot) : nullptr;
    if (!t)
      continue;
    // A looping track would wrap at its end instead of finishing, so the flag goes before the step
    // across it.
    if (t->get_control_a().has(looping_flag))
      t->clear_flag(static_cast<anim_flags_t>(looping_flag));
    const float duration = t->get_tree_a() ? t->get_tree_a()->get_duration() : 0.0f;
    // Stops just short of the end so that the small step below crosses it: for a 5 second track,
    // 4.999 plus 0.002 passes 5.
    t->set_time(reverse ? 0.001f : duration - 0.001f);
    t->skip_passed_signals();
    t->frame_advance(0.002f, false);
  }
  // Hands back the finished entities before returning rather than at the next frame. It goes
  // through the records of every play, not just this one.
  d->update_entities();
}

void world_state::hand_back(scene_anims_info& record)
{
  entity* e = record.ent;
  e->kill_anim(scene_slot);
  if (g_world_hooks.skip_frames)
    g_world_hooks.skip_frames(10);
  e->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, false);
  if (input_mgr::instance)
    input_mgr::instance->set_scene_anim_playing(false);
  if (physical_interface* p = e->physical_ifc())
  {
    const vector3d zero(0.0f, 0.0f, 0.0f);
    p->set_flag(physical_interface::SUSPENDED, false);
    p->set_velocity(zero);
    p->set_acceleration_factor(zero);
    p->set_acceleration_correction_factor(zero, 0);
    p->set_last_acceleration_correction_factor(zero);
  }
  // Must precede the scan below, or this record would itself count as still playing and the world
  // would never get its dilation back.
  record.ent = nullptr;
  if (e->is_a_jorby_camera())
  {
    if (g_world_hooks.enable_jorby_cam)
      g_world_hooks.enable_jorby_cam(false, true, -1000.0f, 0.0f);
    else
      world.enable_jorby_cam(false, -1000.0f);
    e->set_flag(EFLAG_EXTERNALLY_CONTROLLED, false);
    if (g_world_hooks.camera_handed_back)
      g_world_hooks.camera_handed_back(*e);
  }
  for (scene_anims_info& r : scene_anims_playing)
    if (r.get_entity())
      return;
  if (g_brain_hooks.pop_disable_all)
    g_brain_hooks.pop_disable_all(false);
  global_time_dilation = s_saved_time_dilation;
  vrxPrintf("scene animation play %u handed back\n", record.play_id);
}

// Raising a signal runs script callbacks, which may destroy the entity or start another
// scene: each record is fetched again by index, and its entity by handle.
void world_state::update_entities()
{
  bool any = false;
  for (std::size_t i = 0; i < scene_anims_playing.size(); ++i)
  {
    entity* e = scene_anims_playing[i].get_entity();
    if (!e)
      continue;
    any = true;
    const std::uint32_t handle = scene_anims_playing[i].handle;
    e->invalidate_frame_delta();
    if (e->anim_finished(scene_slot))
    {
      hand_back(scene_anims_playing[i]);
      e->clear_signal_raised(entity::SCENE_ANIM_ENDING);
      e->raise_signal(entity::SCENE_ANIM_FINISHED);
    }
    else if (!e->signal_raised(entity::SCENE_ANIM_ENDING) && e->anim_fading(scene_slot))
      e->raise_signal(entity::SCENE_ANIM_ENDING);
    if (script_handles::find(handle) && the_terrain)
      e->compute_sector(*the_terrain, false);
  }
  // Records are dropped only on a pass that met no entity, hence at least one update after the
  // last hand-back. Such a pass raises no signals, so no callback can have added a record
  // meanwhile.
  if (!any)
    scene_anims_playing.clear();
}

const std::vector<scene_anims_info>& world_dynamics_system::get_scene_anims_playing() const
{
  return d->scene_anims_playing;
}

unsigned int world_dynamics_system::get_scene_anim_play_counter() const { return d->scene_anim_play_counter; }
