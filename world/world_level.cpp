/*
 * Sets up a level's hero, cameras, scripts and pause menu, and later steps the free cameras.
 * load_hero_and_so_forth drives the sequence: it makes the hero, then the cameras built around
 * him, then links the scripts, and last initializes and optimizes the entities. Linking sets
 * script::gso and script::gsoi, which the pause menu and the preload scripts depend on. Preload
 * scripts wait in preload_queue: the hero's runs during linking, the others when
 * spawn_misc_preload_scripts is called. forget_camera clears the camera pointers and queue entries
 * that refer to a given entity.
 */
#include "world/world_state.h"

#include "entity/entity.h"
#include "entity/entity_id.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "script/script.h"
#include "entity/brain_hooks.h"
#include "camera/camera.h"
#include "camera/tarnok_camera.h"
#include "camera/view_cameras.h"
#include "visual/geometry_manager.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "script/vm_stack.h"
#include "script/vm_thread.h"
#include "entity/entity_factory.h"
#include "world/level_names.h"
#include "geometry/terrain.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Room for 255 characters and the terminator. is_menu_level reads it to tell the menu from a
// playable level.
char g_scene_name[256] = {};
char g_stash_name[256] = {};

namespace
{
// The camera editor's interpolating camera: each frame it takes a step toward its place behind
// the hero, on each axis half in proportion to the distance at the rate 3 a second and half
// limited to 3 units a second, and turns toward its aim at the rate 3 a second.
camera* make_interp_camera(entity* hero)
{
  auto* cam = new test_interp_camera(entity_id("INTERP_CAM"), hero, INTERP_CAMERA);
  std::fill(std::begin(cam->follow_rate), std::end(cam->follow_rate), 3.0f);
  cam->rotation_rate = 3.0f;
  cam->clamp_weight = 0.5f;
  return cam;
}

// Where the hero starts: the HERO_START marker, stood upright.
po hero_start()
{
  entity* marker =
      entity_manager::instance ? entity_manager::instance->find_entity(entity_id("HERO_START"), MARKER, false) : nullptr;
  // Without a marker, the hero starts at the origin with no rotation.
  po t = marker ? marker->get_abs_po() : po_identity_matrix;
  const vector3d up = t.get_y_facing();
  // An exactly upright marker is returned untouched, which spares it any rounding from the rebuild
  // below.
  if (up.x == 0.0f && up.y == 1.0f && up.z == 0.0f)
    return t;
  vector3d f = t.get_z_facing();
  f.y = 0.0f;
  // When the marker faces almost straight up, little is left of its facing once flattened, so +z
  // is used instead.
  if (t.get_z_facing().y > 0.99f)
    f = {0.0f, 0.0f, 1.0f};
  const float len2 = f.x * f.x + f.y * f.y + f.z * f.z;
  // Restores unit length after flattening: a facing of (0.6, 0.8, 0) becomes (0.6, 0, 0), with a
  // squared length of 0.36, and dividing by 0.6 gives (1, 0, 0). The threshold keeps a near-zero
  // length out of the division.
  if (len2 > 1e-10f)
    f = f / std::sqrt(len2);
  const vector3d y{0.0f, 1.0f, 0.0f};
  // The side axis comes from up cross forward; for a forward of (0, 0, 1) that is (1, 0, 0), so
  // the axes match the identity's.
  po upright(cross(y, f), y, f, t.get_position());
  upright.fixup();
  return upright;
}

void meter_step()
{
  if (g_world_hooks.render_load_meter)
    g_world_hooks.render_load_meter();
}

bool is_menu_level()
{
  stringx base = filespec(stringx(g_scene_name)).name;
  // Lower-casing first lets any spelling of the menu's name match.
  base.to_lower();
  return base == "menu";
}

void place_at(entity* e, const vector3d& p)
{
  // Starting from the current placement keeps the rotation. The position is relative to the
  // parent, if the entity has one.
  po moved = e->get_rel_po();
  moved.set_position(p);
  e->set_rel_po(moved);
}

// A level without the effect's file goes without it, quietly: nothing needs it to load.
entity* make_effect(const char* name, const char* id, unsigned int status)
{
  const stringx file = stringx("fx\\") + name;
  if (!g_entity_maker || !file_manager::instance || !file_manager::instance->file_exists(file + ".ent", false))
    return nullptr;
  entity* e = g_entity_maker->create_entity_or_subclass(file, entity_id(id), po_identity_matrix, stringx("fx\\"),
                                                        status, nullptr);
  if (!e)
    return nullptr;
  // Effects start inactive and hidden, so nothing shows until other code turns them on.
  e->set_active(false);
  e->set_visible(false);
  return e;
}

// Cameras may move; each joins the entity list.
template <class C> C* add_camera(C* cam)
{
  cam->set_flag(EFLAG_MAY_MOVE, true);
  // Without a maker the camera is still returned to the caller, but it has not joined the entity
  // list.
  if (g_entity_maker)
    g_entity_maker->create_entity(cam);
  return cam;
}
} // namespace

// Runs the last stage of loading in a fixed order, moving the load meter between stages. A missing
// hero does not stop it: the cameras, scripts and entities are still set up.
void world_state::load_hero_and_so_forth(const stringx& hero_name)
{
  const po start = hero_start();
  meter_step();
  const bool menu = is_menu_level();
  // The hero's stash context stays set while he, the cameras and the scripts are made, and is
  // cleared below under the same condition, so the two calls stay paired.
  if (!menu && file_manager::instance)
    file_manager::instance->set_aux_stash_context(stash::aux_stash_hero, pstring(hero_name.c_str()), 0);
  entity* hero = g_entity_maker ? g_entity_maker->create_entity_or_subclass(hero_name, entity_id("HERO"), start,
                                                                            stringx("characters\\"), 0x81, nullptr)
                                : nullptr;
  if (hero)
  {
    world.set_hero(0, hero);
    // Starts him one unit above the marker: a marker at y = 2 puts him at y = 3.
    place_at(hero, hero->get_rel_po().get_position() + vector3d{0.0f, 1.0f, 0.0f});
    hero->set_max_lights(3);
    meter_step();
    world.guarantee_active(hero);
    if (ai_interface* brain = hero->ai_ifc())
      g_brain_hooks.make_hero(brain);
  }
  else
  {
    // The menu can do without a hero, so only other levels report his absence.
    if (!menu)
      error("The hero '%s' could not be made: his name is GAME.INI's HERO_NAME or the hero the front end chose",
            hero_name.c_str());
    meter_step();
  }
  meter_step();
  world.setup_camera();
  num_players = 1;
  meter_step();
  // Has to precede start_pause_menu, which finds no menu object unless script::gso is set.
  link_level_scripts();
  if (!menu && file_manager::instance)
    file_manager::instance->clear_aux_stash_context(stash::aux_stash_hero, 0);
  start_pause_menu();
  meter_step();
  // Initializing and optimizing are separate passes, so every listed entity has been initialized
  // before the first is optimized.
  for (entity* e : world.get_entities())
    if (e)
      e->initialize();
  meter_step();
  for (entity* e : world.get_entities())
  {
    if (!e)
      continue;
    e->optimize();
    // The hero is always kept active if he has AI; other brains only when they do not wait for
    // their region.
    if (e->has_ai_ifc() && (world.is_hero(e) || !g_brain_hooks.waits_for_region(e->ai_ifc())))
      world.guarantee_active(e);
  }
  if (the_terrain)
    the_terrain->optimize();
  meter_step();
  for (entity* it : world.get_items())
    if (it)
      it->initialize();
  meter_step();
}

void world_state::link_level_scripts()
{
  scripts.link();
  if (script_file_name == "no script file")
    return;
  // Drops the three characters of the extension and adds an underscore: "Common.sc" gives
  // "_common" after lower-casing.
  stringx global_name = stringx("_") + script_file_name.substr(0, script_file_name.length() - 3);
  global_name.to_lower();
  script::gso = scripts.find_object(global_name);
  if (!script::gso)
  {
    // Without it there is no instance for numbers_init() and the preload scripts to run in.
    error(script_file_name + ": global script object not found");
    return;
  }
  script::gsoi = script::gso->find_instance(stringx("__auto"));
  const int numbers_init = script::find_function(stringx("numbers_init()"));
  // The function is optional: a negative index means no script defines it, and the step is
  // skipped.
  if (numbers_init >= 0 && script::new_thread(numbers_init))
    script::exec_thread(true);
  // Comes after numbers_init() has been executed, so the hero's script can use what it sets up.
  spawn_hero_preload_scripts();
}

void world_state::start_pause_menu()
{
  pause_menu_object = script::gso ? scripts.find_object(stringx("pause_menu")) : nullptr;
  if (!pause_menu_object)
    return;
  pause_menu_instance = pause_menu_object->add_instance(stringx("pause_menu"), nullptr, nullptr, 0, nullptr);
  if (pause_menu_object->get_functions().empty() || !pause_menu_instance)
    return;
  // Function 0 is taken to be the constructor, so its name is checked before a thread is started
  // on it.
  if (pause_menu_object->get_functions()[0]->get_name() != "pause_menu")
    error("pause_menu has no constructor; add one (in common.sc)");
  pause_menu_object->add_thread(pause_menu_instance, 0);
  pause_menu_object->run(false);
  // The constructor gets this one run; the instance is then suspended, so the menu stays idle
  // until it is resumed.
  pause_menu_instance->suspend();
}

void world_dynamics_system::setup_camera()
{
  entity* hero = d->heroes[0];
  // Without a hero the free cameras start at the origin.
  const vector3d hero_at = hero ? hero->get_abs_position() : vector3d{0.0f, 0.0f, 0.0f};
  d->user_camera_set = d->make_free_camera_set("USER_CAM", hero_at);

  make_effect("spraytesta", "SPACE_FILLER", 0x81);
  const std::pair<const char*, const char*> markers[] = {{"tool_marker_fx", "TOOL_MARKER_FX"},
                                                         {"tool_marker", "TOOL_MARKER"}};
  // A marker whose file is absent is skipped; the others are parked far outside the level until
  // they are needed.
  for (const auto& [file, id] : markers)
    if (entity* marker = make_effect(file, id, 1))
      place_at(marker, {-9999.0f, -9999.0f, -9999.0f});
  meter_step();

  if (g_entity_maker)
    g_entity_maker->create_entity(new mic(hero, entity_id("BOOM_MIC"), MIC));
  auto* chase = new tarnok_camera(entity_id("CHASE_CAM"), hero);
  d->player_cameras[0] = add_camera(chase);
  // The same chase camera is reachable both as player 0's camera and through this global.
  g_tarnok_camera_ptr = chase;
  d->mouselook_cam = add_camera(new mouselook_camera(entity_id("MOUSE_CAM"), hero, MOUSELOOK_CAMERA));
  d->ai_cam = add_camera(new ai_camera(entity_id("AI_CAM"), hero, AI_CAMERA));
  d->sniper_cam = add_camera(new sniper_camera(entity_id("SNIPER_CAM"), hero, SNIPER_CAMERA));
  // interp_cam is set only with the camera editor flag on, so users of get_interp_camera() must
  // allow for null.
  if (developer_flag(os_developer_options::CAMERA_EDITOR))
    d->interp_cam = add_camera(make_interp_camera(hero));
  add_camera(new station_camera(nullptr, entity_id("STATION_CAM"), CAMERA));
  meter_step();
  d->scene_analyzer_camera_set = d->make_free_camera_set("SCENE_ANALYZER_CAM", hero_at);
}

// Builds a camera with one system that turns it and one that moves it, and a controller that
// drives both. The systems and the controller are handed to the world; the returned set only
// points at them.
world_state::free_camera_set world_state::make_free_camera_set(const char* id, const vector3d& where)
{
  camera* cam = add_camera(new camera(nullptr, entity_id(id), CAMERA));
  place_at(cam, where);
  auto* turn = new theta_and_psi_mcs(cam, 0.0f, 0.0f);
  world.add_mcs(turn);
  auto* move = new dolly_and_strafe_mcs(cam);
  world.add_mcs(move);
  auto* control = new mouselook_controller(move, turn);
  world.add_controller(control);
  return {cam, turn, move, control};
}

void world_dynamics_system::usercam_frame_advance(float dt)
{
  world_state::advance_free_camera_set(d->user_camera_set, dt);
}

void world_dynamics_system::scene_analyzer_frame_advance(float dt)
{
  if (geometry_manager::instance && geometry_manager::instance->is_scene_analyzer_on())
    world_state::advance_free_camera_set(d->scene_analyzer_camera_set, dt);
}

// The controller goes first so that the turn and move systems act on this frame's input. Each part
// is tested for null, since a set may not have been built yet.
void world_state::advance_free_camera_set(const free_camera_set& set, float dt)
{
  if (set.control)
    set.control->frame_advance(dt);
  if (set.cam)
    set.cam->frame_advance(dt);
  if (set.turn)
    set.turn->frame_advance(dt);
  if (set.move)
    set.move->frame_advance(dt);
}

void world_state::forget_camera(entity* e)
{
  for (camera*& c : player_cameras)
    if (c == e)
      c = nullptr;
  // The list holds the addresses of the pointers, so a match is cleared in world_state itself and
  // not in a copy.
  for (camera** c : {&mouselook_cam, &ai_cam, &sniper_cam, &interp_cam, &user_camera_set.cam,
                     &scene_analyzer_camera_set.cam})
    if (*c == e)
      *c = nullptr;
  // Queued preloads go too; otherwise a later run would make a handle for an entity that is gone.
  std::erase_if(preload_queue, [e](const entity_preload_pair& p) { return p.ent == e; });
}

void world_state::add_entity_preload_script(entity* e, const stringx& file)
{
  // Entities of these flavors get no preload script.
  switch (e->get_flavor())
  {
  case CAMERA:
  case MARKER:
  case MIC:
  case LIGHT_SOURCE:
  case PARTICLE:
  case LIGHT:
  case BOX_TRIGGER:
    return;
  default:
    break;
  }
  stringx lower = file;
  lower.to_lower();
  // Only the lower-case base name is kept: a file named Hero queues as "hero", and
  // run_preload_pair then looks for "hero_auto_preload(entity)".
  preload_queue.push_back({e, filespec(lower).name});
}

void world_state::run_preload_pair(const entity_preload_pair& pair)
{
  // Does nothing when the level has no global script object or instance, or when the script
  // defines no function for this name.
  if (!script::gso || !script::gsoi)
    return;
  const int index = script::gso->find_func(pair.name + "_auto_preload(entity)");
  if (index < 0)
    return;
  vm_thread* thread = script::gsoi->add_thread(script::gso->get_functions()[index].get());
  if (!thread)
    return;
  // The script knows the entity by its handle, never by its address.
  thread->get_stack().push_handle(script_handles::of(pair.ent));
  // Runs the thread at once; its argument must already be on the stack.
  script::gsoi->run_single_thread(thread, false);
}

void world_state::spawn_hero_preload_scripts()
{
  for (auto it = preload_queue.begin(); it != preload_queue.end(); ++it)
    if (it->ent && it->ent->is_hero())
    {
      // Copied because erase invalidates the iterator. Returning right after the run also ends the
      // loop before that iterator is used again, so just the first hero entry runs here.
      const entity_preload_pair pair = *it;
      preload_queue.erase(it);
      run_preload_pair(pair);
      return;
    }
}

void world_dynamics_system::spawn_misc_preload_scripts()
{
  // The queue is tested afresh each time, so entries a script adds while running are handled as
  // well. Each is removed before it runs and so cannot run twice.
  while (!d->preload_queue.empty())
  {
    const entity_preload_pair pair = d->preload_queue.front();
    d->preload_queue.erase(d->preload_queue.begin());
    d->run_preload_pair(pair);
  }
  d->preload_queue.shrink_to_fit();
}


camera* world_dynamics_system::get_player_camera(int i) const
{
  // An index outside 0 to max_players - 1 gives null, so callers need not check the range first.
  return i >= 0 && i < max_players ? d->player_cameras[i] : nullptr;
}

const world_dynamics_system::free_camera_set& world_dynamics_system::get_user_camera_set() const
{
  return d->user_camera_set;
}

const world_dynamics_system::free_camera_set& world_dynamics_system::get_scene_analyzer_camera_set() const
{
  return d->scene_analyzer_camera_set;
}

camera* world_dynamics_system::get_mouselook_camera() const { return d->mouselook_cam; }

camera* world_dynamics_system::get_ai_camera() const { return d->ai_cam; }

camera* world_dynamics_system::get_sniper_camera() const { return d->sniper_cam; }

camera* world_dynamics_system::get_interp_camera() const { return d->interp_cam; }

const std::vector<world_dynamics_system::entity_preload_pair>& world_dynamics_system::get_preload_queue() const
{
  return d->preload_queue;
}

// Null after start_pause_menu when there is no global script object or no script object named
// pause_menu.
script_object* world_dynamics_system::get_pause_menu_object() const { return d->pause_menu_object; }

script_object::instance* world_dynamics_system::get_pause_menu_instance() const { return d->pause_menu_instance; }
