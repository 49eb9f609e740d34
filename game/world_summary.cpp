/*
 * Boils the state of the world down to a 64-bit hash and a set of printable values, and turns
 * changes between polls into event lines. One running hash passes through terrain, entities,
 * weapons, scripts, lip sync, brains, hero and cameras, so the order of these steps is part of the
 * result; the widgets get a hash of their own. The helpers fill the summary as they hash, and the
 * line functions format it later, taking negative numbers and empty texts as absent. The watches
 * keep what they last saw and report the differences.
 */
#include "game/world_summary.h"

#include "ai/ai_action.h"
#include "ai/ai_auto_aim.h"
#include "ai/ai_cue.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/ai_loco_command.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/ai_locomotion_fly.h"
#include "ai/ai_sense.h"
#include "camera/camera.h"
#include "camera/tarnok_camera.h"
#include "camera/view_cameras.h"
#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "game/game.h"
#include "game/player_thug_watch.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/player_grimbo_ai_goal.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/gun.h"
#include "entity/item.h"
#include "items/scanner.h"
#include "items/thrown_item.h"
#include "items/turret.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim/lip_sync.h"
#include "entity/entity.h"
#include "entity/polytube.h"
#include "script/script_manager.h"
#include "script/vm_executable.h"
#include "ui/interface_widget.h"
#include "ui/script_widget_holder.h"
#include "ui/timer_widget.h"
#include "world/lensflare.h"
#include "world/neolight.h"
#include "world/particle_cleaner.h"
#include "geometry/portal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Order and width both count: the same values in another order, or an int where a 64-bit value
// stood, give another hash. Adding or dropping a value therefore changes the hash of each world
// that reaches that step.
class fnv1a
{
public:
  void add(const void* data, std::size_t bytes)
  {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
      // The byte goes in before the multiplication, which is what sets FNV-1a apart from FNV-1.
      value ^= p[i];
      value *= 0x100000001b3ull;
    }
  }
  // Hashes the object's bytes as they lie in memory, so T has to be a plain value: padding or an
  // address inside it could make equal states hash differently. Container sizes go in as size_t,
  // so hashes compare only between builds where that type has the same width.
  template <class T>
  void add(const T& v)
  {
    add(&v, sizeof v);
  }
  void add_block(so_data_block& block)
  {
    // The size goes in even when it is 0, so an empty block still differs from no block at all.
    const int size = block.get_size();
    add(size);
    if (size > 0)
      add(block.at(0, size), static_cast<std::size_t>(size));
  }
  void add_text(const stringx& text)
  {
    // The length in front keeps neighbouring texts apart: without it "ab", "c" and "a", "bc" would
    // hash alike.
    add(text.length());
    add(text.c_str(), static_cast<std::size_t>(text.length()));
  }
  void add_region(const region_node* node)
  {
    // A missing node, or one without a region, counts as an empty name, so the entry keeps its
    // place in the sequence.
    add_text(node && *node->get_data() ? (*node->get_data())->get_name() : stringx());
  }
  std::uint64_t get() const { return value; }

private:
  std::uint64_t value = 0xcbf29ce484222325ull;
};

// The level's static geometry: its regions, portals and partition tree.
void add_terrain(fnv1a& hash, const terrain* t)
{
  // Without terrain nothing is added, not even zero counts.
  if (!t)
    return;
  hash.add(t->get_regions().size());
  for (const region* r : t->get_regions())
    hash.add_text(r->get_name());
  hash.add(t->get_portals().size());
  for (const portal* p : t->get_portals()) {
    hash.add_region(p->get_front());
    hash.add_region(p->get_back());
    hash.add(p->get_center());
    hash.add(p->get_radius());
  }
  hash.add(t->get_sectors().size());
  for (const sector& s : t->get_sectors())
    hash.add_region(s.node);
  // The node count alone stands for the partition tree.
  hash.add(t->get_tree().get_node_count());
}

// Goes depth first through the widget and all that hangs under it. Hidden widgets are hashed too,
// with 0 for shown, and the child count ahead of the children keeps trees of different shape
// apart.
void add_widget(fnv1a& hash, const widget& w)
{
  hash.add_text(w.get_name());
  hash.add(w.get_flags());
  hash.add(w.get_layer());
  hash.add(w.get_sublayer());
  const float place[6] = {w.get_abs_x(), w.get_abs_y(), w.get_abs_scale_x(), w.get_abs_scale_y(),
                          w.get_abs_rotation(), w.is_shown() ? 1.0f : 0.0f};
  hash.add(place);
  for (int corner = 0; corner < 4; ++corner)
    hash.add(w.get_abs_color(corner));
  hash.add(w.get_subrect()[0]);
  hash.add(w.get_subrect()[1]);
  hash.add(w.get_subrect()[2]);
  hash.add(w.get_subrect()[3]);
  hash.add(w.get_children().size());
  for (const widget* child : w.get_children())
    add_widget(hash, *child);
}

}

// Either root may be null and is then left out; with both null the result is the hash's starting
// value.
std::uint64_t interface_hash(const widget* hud, const widget* script_widgets)
{
  fnv1a hash;
  for (const widget* root : {hud, script_widgets})
    if (root)
      add_widget(hash, *root);
  return hash.get();
}

namespace {

// A crawler's route: each command's kind and whether it is in service, and its transition.
void add_route(fnv1a& hash, const ai_locomotion* loco)
{
  // The type test is what allows the cast below; other kinds of locomotion add nothing.
  if (!loco || loco->get_type() != ai_locomotion::CRAWL)
    return;
  const auto* crawl = static_cast<const ai_locomotion_crawl*>(loco);
  for (const ai_loco_command* c : crawl->get_commands()) {
    hash.add_text(stringx(c->get_type().unpack_string()));
    hash.add(c->is_in_service());
  }
  hash.add(crawl->is_transition());
}

// The names also serve as keys in brain_event_watch, where brains without an entity share the key
// "?".
std::string brain_name(const ai_interface& ai)
{
  const entity* e = ai.get_my_entity();
  return e ? e->get_name().c_str() : "?";
}

std::string brain_goal_name(const ai_interface& ai)
{
  const ai_goal* goal = ai.get_current_goal();
  stringx goal_name(goal ? goal->get_type().unpack_string() : "none");
  // Changes a copy, and "none" becomes "NONE" with the rest. is_reaction_goal and
  // is_behaviour_goal compare with upper-case words and depend on this.
  goal_name.to_upper();
  return goal_name.c_str();
}

std::string brain_threat_name(const ai_interface& ai)
{
  const entity* threat = ai.get_current_threat().get_entity();
  return threat ? threat->get_name().c_str() : "none";
}

// Who carries, is carried by, rides and is ridden by the brain, by name.
void add_links(fnv1a& hash, const ai_interface& ai)
{
  // Each of the four links adds a text, empty for no partner, so a brain carried by another does
  // not hash like one ridden by it.
  for (const ai_interface* partner :
       {ai.get_grapple_owner(), ai.get_grapple_slave(), ai.get_vehicle_slave(), ai.get_vehicle_driver()})
    hash.add_text(stringx(partner ? brain_name(*partner).c_str() : ""));
}

// A flyer's thrust: its Newtonian switch, thrusters and velocity, and its bank and pitch.
void add_flight(fnv1a& hash, const ai_locomotion* loco)
{
  // The cast below holds for these two types only; a brain that moves in another way adds nothing.
  if (!loco || (loco->get_type() != ai_locomotion::WINGED && loco->get_type() != ai_locomotion::HELICOPTER))
    return;
  const auto* fly = static_cast<const ai_locomotion_fly*>(loco);
  hash.add(fly->newtonian_physics_engaged());
  hash.add(fly->get_thrusters().size());
  for (const ai_locomotion_fly::thruster& t : fly->get_thrusters()) {
    hash.add(t.id);
    hash.add(t.dir);
    hash.add(t.force);
    hash.add(t.time);
  }
  hash.add(fly->get_velocity_vec());
  hash.add(fly->get_bank());
  hash.add(fly->get_pitch());
}

// The mesh path: its waypoints and the ones passed and steered to.
void add_mesh_path(fnv1a& hash, const ai_locomotion* loco)
{
  if (!loco)
    return;
  const ai_path& path = loco->get_nav_path();
  hash.add(path.waypoints.size());
  for (const ai_path::waypoint& w : path.waypoints)
    hash.add(w.position);
  // The iterators go in as positions from the start, as their own bytes would depend on addresses:
  // with current at the third waypoint, 2 is added.
  hash.add(static_cast<int>(std::distance(path.waypoints.begin(), path.current)));
  hash.add(static_cast<int>(std::distance(path.waypoints.begin(), path.target)));
}

// What the voice box says or waits to say.
void add_voice(fnv1a& hash, const ai_voice_box& v)
{
  hash.add(static_cast<int>(v.command));
  hash.add(static_cast<int>(v.last_command));
  hash.add(v.queued);
  hash.add(v.started);
  hash.add(v.priority);
  hash.add(v.wait_timer);
}

// Going field by field keeps any padding of the cue out of the hash.
void add_cue(fnv1a& hash, const ai_cue& c)
{
  hash.add(c.id);
  hash.add(c.flags);
  hash.add(c.position);
  hash.add(c.intensity);
  hash.add(c.get_source_handle());
}

// Each aimer's state, its turn and the placement of every bone it turns; the head aimer's
// angles for the summary ("NAME=H,V", "NAME=off" while it rests).
void add_aimers(fnv1a& hash, world_summary& summary, const ai_interface& ai, const std::string& name)
{
  for (const auto& a : ai.get_aimers()) {
    hash.add(a->is_active());
    hash.add(a->get_cur_h_angle());
    hash.add(a->get_cur_v_angle());
    for (const aim_node& n : a->get_nodes()) {
      hash.add(n.cur_h_angle);
      hash.add(n.cur_v_angle);
      hash.add(n.node_bone->get_abs_po().m);
    }
    // By now the aimer has been hashed, active or not; only the head aimer goes on to the summary
    // text.
    if (a->get_id() != head_aimer)
      continue;
    char angles[48] = "off";
    if (a->is_active())
      std::snprintf(angles, sizeof angles, "%.2f,%.2f", static_cast<double>(a->get_cur_h_angle()),
                    static_cast<double>(a->get_cur_v_angle()));
    // The space goes in front of each entry but the first, which gives "A=off B=12.00,-3.50".
    summary.heads += (summary.heads.empty() ? "" : " ") + name + "=" + angles;
  }
}

// Each brain's disable count, token, current goal, threat, fear, flags, cue, voice, route, mesh path, links, flight and aimers.
void add_brains(fnv1a& hash, world_summary& summary)
{
  // The order of get_all() is part of the hash, and so is the order of the steps for each brain.
  for (const ai_interface* ai : ai_interface::get_all()) {
    const std::string name = brain_name(*ai);
    const std::string goal_name = brain_goal_name(*ai);
    ++summary.brains;
    // The summary has room for one name; each brain's own claim to the token is hashed below.
    if (ai->holds_token())
      summary.token_holder = name;
    summary.goals += (summary.goals.empty() ? "" : " ") + name + "=" + goal_name;
    hash.add(ai->get_disable_count());
    hash.add(ai->holds_token());
    hash.add_text(stringx(goal_name.c_str()));
    // Goals that keep no state leave the hash as it was.
    if (const ai_goal* goal = ai->get_current_goal(); goal && goal->get_state() != 0)
      hash.add(goal->get_state());
    hash.add_text(stringx(brain_threat_name(*ai).c_str()));
    hash.add(ai->fear);
    hash.add(ai->flags);
    add_cue(hash, ai->get_current_cue());
    add_voice(hash, ai->get_voice_box());
    add_route(hash, ai->get_locomotion());
    add_mesh_path(hash, ai->get_locomotion());
    add_links(hash, *ai);
    add_flight(hash, ai->get_locomotion());
    add_aimers(hash, summary, *ai, name);
  }
  hash.add(summary.brains);
  // For the printed line only: unlike the cues below, the actions are not hashed.
  summary.actions = static_cast<int>(ai_action::in_use_count());
  if (const ai_cue_manager* cues = ai_cue_manager::instance)
    summary.cues = cues->live_count();
  hash.add(summary.cues);
}

// The control points of the hero's web lines that show.
void add_web_lines(fnv1a& hash, const ai_locomotion_tarnok& l)
{
  // The list may hold null or hidden tubes, which the loop at the end skips. Its order is fixed:
  // the two web lines, then the back, yank and tie web of each tether in turn.
  std::vector<const polytube*> tubes{l.web_line, l.swing_web_line};
  for (int i = 0; i < ai_locomotion_tarnok::tether_count; ++i)
    tubes.insert(tubes.end(), {l.swing_backs[i].tube, l.yank_webs[i].tube, l.tie_webs[i].tube});
  for (const polytube* tube : tubes)
    if (tube && tube->is_visible())
      for (const vector3d& p : tube->get_curve().control_pts)
        hash.add(p);
}

// The enemy the goal holds a lock on, by name; "-" for none.
std::string lock_target_of(const tarnokX_ai_goal& goal, const ai_interface& brain)
{
  // The desired threat counts only while the lock is engaged, and an engaged lock without a threat
  // also reads "-".
  const entity* target = goal.lockon_engaged ? brain.get_desired_threat() : nullptr;
  return target ? target->get_name().c_str() : "-";
}

// The player grimbo's drones launched and still alive.
int drones_in_flight(const player_grimbo_ai_goal& goal)
{
  const std::vector<entity*> launched = goal.launched_drones();
  return static_cast<int>(std::count_if(launched.begin(), launched.end(), [](const entity* d) { return d->is_alive(); }));
}

void add_villain(fnv1a& hash, world_summary& summary, const tarnokX_ai_goal& goal)
{
  // Any other hero goal ends here: nothing is hashed and the villain fields stay untouched.
  const auto* villain = dynamic_cast<const player_grimbo_ai_goal*>(&goal);
  if (!villain)
    return;
  summary.villain_drones = drones_in_flight(*villain);
  hash.add(summary.villain_drones);
  // Without a locomotion the four glider fields keep their starting values and are hashed all the
  // same, so a villain always adds the same number of values.
  if (const ai_locomotion_tarnok* l = villain->locomotion)
  {
    summary.villain_glider_heat = l->glider_heat;
    summary.villain_glider_overheated = l->glider_overheated;
    summary.villain_blade_charges = static_cast<int>(l->free_blade_timers.size());
    summary.villain_napalm_charges = static_cast<int>(l->free_napalm_timers.size());
  }
  hash.add(summary.villain_glider_heat);
  hash.add(summary.villain_glider_overheated ? 1 : 0);
  hash.add(summary.villain_blade_charges);
  hash.add(summary.villain_napalm_charges);
}

void add_hero_goal(fnv1a& hash, world_summary& summary, const ai_interface& brain)
{
  const tarnokX_ai_goal* goal = first_goal_of<tarnokX_ai_goal>(brain);
  if (!goal)
    return;
  summary.hero_webbing = goal->webbing;
  summary.hero_sense = goal->sense_level;
  // The goal found need not be the one that runs. Its values are reported either way, and false
  // here makes hero_line print "waits".
  summary.hero_goal_holds = brain.get_current_goal() == goal;
  summary.lock_target = lock_target_of(*goal, brain);
  summary.hero_hits = goal->hits_landed;
  summary.hero_damage_dealt = goal->damage_dealt;
  hash.add(summary.hero_webbing);
  hash.add(summary.hero_sense);
  hash.add(summary.hero_goal_holds ? 1 : 0);
  hash.add(summary.hero_hits);
  hash.add(summary.hero_damage_dealt);
  hash.add_text(stringx(summary.lock_target.c_str()));
  add_villain(hash, summary, *goal);
}

void add_hero_body(fnv1a& hash, world_summary& summary, const entity& hero)
{
  // A hero without a damage interface keeps the starting value, which is hashed all the same.
  if (const damage_interface* d = hero.damage_ifc())
    summary.hero_hit_points = d->get_hit_points().current;
  hash.add(summary.hero_hit_points);
  for (int i = 0; i < hero.get_num_items(); ++i)
  {
    const item* it = hero.get_item(static_cast<unsigned int>(i));
    if (!summary.hero_items.empty())
      summary.hero_items += ' ';
    summary.hero_items += std::string(it->name.c_str()) + " x" + std::to_string(it->get_count());
    hash.add_text(it->name);
    hash.add(it->get_count());
  }
  // For display only: an empty inventory adds nothing to the hash.
  if (summary.hero_items.empty())
    summary.hero_items = "none";
}

// Null unless the world has a hero whose brain moves with the HERO type. A result that is not null
// thus also vouches for get_hero_ptr(0) and its ai_ifc(), which add_hero uses without testing them
// again.
const ai_locomotion_tarnok* hero_locomotion(const world_dynamics_system& world)
{
  const entity* hero = world.get_hero_ptr(0);
  const ai_interface* brain = hero ? hero->ai_ifc() : nullptr;
  const ai_locomotion* l = brain ? brain->get_locomotion() : nullptr;
  return l && l->get_type() == ai_locomotion::HERO ? static_cast<const ai_locomotion_tarnok*>(l) : nullptr;
}

void add_hero(fnv1a& hash, world_summary& summary, const world_dynamics_system& world)
{
  const ai_locomotion_tarnok* l = hero_locomotion(world);
  // Leaves hero_mode unset; hero_line returns nothing when it is empty.
  if (!l)
    return;
  summary.hero_mode = loco_mode_name(l->mode);
  const entity_anim_tree* t = world.get_hero_ptr(0)->get_anim_tree(ai_locomotion_tarnok::loop_slot);
  const std::string file = t ? t->get_name().c_str() : "";
  // Cuts at the first dot, so "run.fast.anm" shows as "run". A name without a dot stays whole,
  // because find then returns npos and substr takes everything.
  summary.hero_anim = file.empty() ? "-" : file.substr(0, file.find('.'));
  hash.add(l->mode);
  hash.add(l->prev_mode);
  hash.add(l->camera_heading);
  hash.add(l->get_heading());
  add_web_lines(hash, *l);
  add_hero_goal(hash, summary, *world.get_hero_ptr(0)->ai_ifc());
  add_hero_body(hash, summary, *world.get_hero_ptr(0));
  if (const tarnok_camera* c = l->get_camera())
  {
    summary.camera_mode = c->get_mode();
    summary.camera_distance = c->current_params.xz_distance.value;
    summary.camera_height = c->current_params.y_distance.value;
    hash.add(summary.camera_mode);
    hash.add(summary.camera_distance);
    hash.add(summary.camera_height);
    hash.add(c->get_abs_position());
  }
}

}

namespace {

const tarnok_camera* chase_camera(const world_dynamics_system& world)
{
  // The flavor decides whether the cast holds. A camera of another kind gives null, just as no
  // camera does.
  const camera* c = world.get_player_camera(0);
  return c && c->get_flavor() == TARNOK_CAMERA ? static_cast<const tarnok_camera*>(c) : nullptr;
}

// Scripts know the world's scripted camera by this name; its entity has none.
std::string view_camera_name(const world_dynamics_system& world, const camera& view)
{
  if (&view == world.get_jorby_camera_entity())
    return "JORBY_CAM";
  return view.get_name().c_str();
}

void add_cameras(fnv1a& hash, world_summary& summary, const world_dynamics_system& world)
{
  if (const camera* view = g_game_ptr ? g_game_ptr->get_current_view_camera(0) : nullptr) {
    summary.view_camera = view_camera_name(world, *view);
    hash.add_text(stringx(summary.view_camera.c_str()));
    hash.add(view->get_abs_po().m);
    // Being the world's AI camera is what allows the cast. tracked_ai becomes "none" when the
    // camera follows nobody, since camera_line takes an empty text to mean that this camera is not
    // in view.
    if (view == world.get_ai_camera()) {
      const auto* tracker = static_cast<const ai_camera*>(view);
      const entity* tracked = tracker->get_current_ai();
      summary.tracked_ai = tracked ? tracked->get_name().c_str() : "none";
      summary.tracking_view = tracker->get_view_mode();
    }
  }
  // Does not depend on the view: the chase mode is reported even while another camera is shown.
  if (const tarnok_camera* chase = chase_camera(world)) {
    summary.chase_mode = chase->get_mode();
    hash.add(summary.chase_mode);
  }
}

// Fills the summary without touching the world hash. While no timer shows, timer_left keeps its
// starting value, and hud_line prints nothing for a negative one.
void add_timer(world_summary& summary)
{
  const script_widget_holder_t* holder = g_game_ptr ? g_game_ptr->get_script_widget_holder() : nullptr;
  if (!holder || !holder->get_timer().is_shown())
    return;
  const timer_widget& t = holder->get_timer();
  const int* d = t.get_digits();
  char digits[16];
  // Digits 1, 2, 3 and 4 read "1:23.4".
  std::snprintf(digits, sizeof digits, "%d:%d%d.%d", d[0], d[1], d[2], d[3]);
  summary.timer_left = t.get_time_left();
  summary.timer_digits = digits;
  summary.timer_running = t.running;
  summary.timer_counting_down = t.counting_down;
}

}

namespace {
// The guns the entities carry, entity by entity in world order.
std::vector<const gun*> carried_guns(const world_dynamics_system& world)
{
  std::vector<const gun*> guns;
  for (const entity* e : world.get_entities()) {
    // The entity is tested in the loop condition, so a null entry in the world's list simply
    // carries nothing.
    for (int i = 0; e && i < e->get_num_items(); ++i)
      if (const item* it = e->get_item(static_cast<unsigned int>(i)); it && it->is_a_gun())
        guns.push_back(static_cast<const gun*>(it));
  }
  return guns;
}

std::vector<const thrown_item*> carried_thrown_items(const world_dynamics_system& world)
{
  std::vector<const thrown_item*> weapons;
  for (const entity* e : world.get_entities()) {
    for (int i = 0; e && i < e->get_num_items(); ++i)
      if (const item* it = e->get_item(static_cast<unsigned int>(i)); it && it->is_a_thrown_item())
        weapons.push_back(static_cast<const thrown_item*>(it));
  }
  return weapons;
}
}

// Each hash.add builds on those before it, so moving a step changes the hash of an unchanged
// world. Some values reach the summary without being hashed: live grenades, particles, light
// fades, AI actions and the timer.
world_summary summarize_world(world_dynamics_system& world)
{
  world_summary summary;
  fnv1a hash;
  add_terrain(hash, world.get_the_terrain());
  hash.add(g_level_time);
  for (entity* e : world.get_entities()) {
    if (!e)
      continue;
    ++summary.entities;
    hash.add(e->get_id().get_numerical_val());
    hash.add(e->get_abs_po().m);
    if (const damage_interface* d = e->damage_ifc())
      hash.add(d->get_hit_points().current);
    // The fade is below zero until a light has been found, so the first neolight in world order
    // supplies it and later ones are passed over. The lens flare works the same way.
    if (e->get_flavor() == NEOLIGHT && summary.neolight_fade < 0.0f)
      summary.neolight_fade = static_cast<const neolight*>(e)->get_fade();
    if (e->get_flavor() == LENSFLARE && summary.flare_fade < 0.0f)
      summary.flare_fade = static_cast<const lensflare*>(e)->get_occlusion_fade();
  }
  for (const gun* g : carried_guns(world)) {
    hash.add(g->ammo_in_clip);
    hash.add(g->shots_fired);
  }
  for (const thrown_item* t : carried_thrown_items(world)) {
    // Only weapons that have launched: a level without launches keeps its hashes.
    if (t->launch_count == 0)
      continue;
    hash.add(t->launch_count);
    hash.add(t->arm_count);
    hash.add(t->detonation_count);
  }
  summary.live_grenades = static_cast<int>(thrown_item::all_grenades.size());
  for (const auto& object : world.get_script_manager().get_objects()) {
    // A script object's static data goes in once, followed by the data of each of its instances.
    hash.add_block(object->get_static_block());
    for (const auto& inst : object->get_instances()) {
      hash.add_block(inst->get_data());
      summary.script_threads += static_cast<int>(inst->get_threads().size());
    }
  }
  hash.add(summary.script_threads);
  summary.particles = world.get_particle_cleaner().live_particle_count();
  const LipSyncMngr& lip_sync = world.get_lip_sync_manager();
  // Records are taken by id, active or not, so a record that falls silent keeps its place in the
  // sequence.
  for (int id = 0; id < lip_sync.get_record_count(); ++id) {
    const LipSyncData& record = *lip_sync.get_record(id);
    hash.add(record.is_active());
    hash.add(record.get_time());
    hash.add(record.get_mouth_time());
    hash.add(record.get_mouth_restarts());
  }
  add_brains(hash, summary);
  add_hero(hash, summary, world);
  // Hashed only when there is a state to tell, so worlds without one hash as if this step did not
  // exist.
  summary.player_thug = player_thug_state(world);
  if (!summary.player_thug.empty())
    hash.add_text(stringx(summary.player_thug.c_str()));
  add_cameras(hash, summary, world);
  // Taken after the last world step. The widgets go into the second hash instead, which tells a
  // change on the HUD from a change in the world.
  summary.hash = hash.get();
  if (g_game_ptr)
    summary.interface = interface_hash(g_game_ptr->get_interface_widget(), g_game_ptr->get_script_widget_holder());
  add_timer(summary);
  return summary;
}

std::string summary_line(const world_summary& s, long frame, float level_time, int voices)
{
  char line[224];
  // The casts make the arguments match %llx whatever type std::uint64_t is, and %016 pads the
  // hashes to equal length. snprintf cuts the text at 223 characters.
  std::snprintf(line, sizeof line,
                "frame %ld  level time %.3f s  entities %d  script threads %d  voices %d  particles %d  world %016llx"
                "  interface %016llx  grenades %d",
                frame, static_cast<double>(level_time), s.entities, s.script_threads, voices, s.particles,
                static_cast<unsigned long long>(s.hash), static_cast<unsigned long long>(s.interface),
                s.live_grenades);
  return line;
}

// goals and heads arrive as finished lists, spaced by add_brains and add_aimers. Without brains
// the line is empty, and the heads part is left out when no brain has a head aimer.
std::string ai_line(const world_summary& s)
{
  if (s.brains == 0)
    return std::string();
  return "ai: brains " + std::to_string(s.brains) + "  token " +
         (s.token_holder.empty() ? std::string("none") : s.token_holder) + "  cues " + std::to_string(s.cues) +
         "  actions " + std::to_string(s.actions) + "  goals " + s.goals +
         (s.heads.empty() ? std::string() : "  heads " + s.heads);
}

std::string hud_line(const world_summary& s)
{
  // Only a negative time means that no timer shows; at exactly 0 the line still reads "0.000 s
  // left".
  if (s.timer_left < 0.0f)
    return std::string();
  char line[96];
  std::snprintf(line, sizeof line, "hud: timer %s  %.3f s left  %s  %s", s.timer_digits.c_str(),
                static_cast<double>(s.timer_left), s.timer_counting_down ? "counting down" : "counting up",
                s.timer_running ? "running" : "frozen");
  return line;
}

// Built in stages, and a missing piece ends the line early: no mode gives an empty line, negative
// web fluid ends it after the animation, and a negative camera mode ends it before the camera
// part. A hero without his goal therefore prints no camera either.
std::string hero_line(const world_summary& s)
{
  if (s.hero_mode.empty())
    return std::string();
  std::string line = "hero: mode " + s.hero_mode + "  slot 2 " + s.hero_anim;
  if (s.hero_webbing < 0.0f)
    return line;
  char goal[96];
  std::snprintf(goal, sizeof goal, "  web fluid %.1f  sense %.2f  goal %s", static_cast<double>(s.hero_webbing),
                static_cast<double>(s.hero_sense), s.hero_goal_holds ? "holds the brain" : "waits");
  line += goal;
  if (s.hero_hit_points >= 0)
    line += "  hit points " + std::to_string(s.hero_hit_points);
  line += "  items " + s.hero_items + "  lock " + s.lock_target + "  hits " + std::to_string(s.hero_hits) +
          " damage " + std::to_string(s.hero_damage_dealt);
  // A count of 0 is printed, since a villain with no drones in the air is worth telling from a
  // hero who has none to launch.
  if (s.villain_drones >= 0)
    line += "  drones " + std::to_string(s.villain_drones);
  if (s.camera_mode < 0)
    return line;
  char camera[80];
  std::snprintf(camera, sizeof camera, "  camera mode %d distance %.2f height %.2f", s.camera_mode,
                static_cast<double>(s.camera_distance), static_cast<double>(s.camera_height));
  return line + camera;
}

const char* chase_mode_name(int mode)
{
  // Indexed by the mode number, so the order has to follow the modes of tarnok_camera. 0 gives
  // "normal" and 9 "axis"; -1 and 10 lie outside and give "unknown".
  static const char* const names[] = {"normal",        "fixed_pos",     "fixed_pos_angles", "fixed_focus",
                                      "should_be_seen", "target_locked", "should_see_me",    "lookaround",
                                      "tracked",        "axis"};
  return mode >= 0 && mode < static_cast<int>(std::size(names)) ? names[mode] : "unknown";
}

std::string camera_line(const world_summary& s)
{
  if (s.view_camera.empty() && s.chase_mode < 0)
    return std::string();
  std::string line = "camera: view " + (s.view_camera.empty() ? std::string("none") : s.view_camera);
  if (!s.tracked_ai.empty()) {
    static const char* const views[] = {"chase", "eye", "body eye", "threat"};
    // Checked before indexing: 0 to 3 have a word, any other mode prints "unknown view".
    const bool known = s.tracking_view >= 0 && s.tracking_view < static_cast<int>(std::size(views));
    line += "  tracking " + s.tracked_ai + " " + (known ? views[s.tracking_view] : "unknown") + " view";
  }
  if (s.chase_mode >= 0)
    line += "  chase mode " + std::to_string(s.chase_mode) + " " + chase_mode_name(s.chase_mode);
  return line;
}

std::vector<std::string> camera_event_watch::poll(const world_dynamics_system& world, const camera* now_viewing)
{
  const tarnok_camera* chase = chase_camera(world);
  const int now_mode = chase ? chase->get_mode() : -1;
  const std::string now_view = now_viewing ? view_camera_name(world, *now_viewing) : std::string("none");
  std::vector<std::string> lines;
  // A chase camera that appears or vanishes (mode -1) is noted but not told. Going from 0 to 3
  // gives "camera mode normal -> fixed_focus". A mode from 0 up also means that chase is not null,
  // which the track graph test relies on.
  if (looked && now_mode != mode && now_mode >= 0 && mode >= 0) {
    std::string line = std::string("camera mode ") + chase_mode_name(mode) + " -> " + chase_mode_name(now_mode);
    if (now_mode == tarnok_camera::TRACKED_MODE && chase->track_graph && chase->track_graph->get_name().length())
      line += std::string(" on ") + chase->track_graph->get_name().c_str();
    lines.push_back(line);
  }
  if (looked && now_view != view)
    lines.push_back("view " + view + " -> " + now_view);
  // Stored whether or not a line was made. The first call does nothing else, as it has no earlier
  // state to compare with.
  looked = true;
  mode = now_mode;
  view = now_view;
  return lines;
}

std::string hero_mode_watch::poll(const world_dynamics_system& world)
{
  const ai_locomotion_tarnok* l = hero_locomotion(world);
  // -2 marks no hero. A step to or from it gives no line but is still stored, so a returning hero
  // is compared from his second poll on. Any other value means that l was found, which the return
  // relies on.
  const int now = l ? static_cast<int>(l->mode) : -2;
  const int before = last;
  last = now;
  if (before == -2 || now == -2 || before == now)
    return std::string();
  return std::string("hero mode ") + loco_mode_name(static_cast<ai_locomotion_tarnok::eLocoMode>(before)) + " -> " +
         loco_mode_name(l->mode);
}

namespace {

const tarnokX_ai_goal* first_hero_goal(const world_dynamics_system& world)
{
  const entity* hero = world.get_hero_ptr(0);
  // No hero, no brain and no such goal all give null, and the callers treat them alike.
  return hero && hero->ai_ifc() ? first_goal_of<tarnokX_ai_goal>(*hero->ai_ifc()) : nullptr;
}

}

std::vector<std::string> hero_event_watch::poll(const world_dynamics_system& world)
{
  std::vector<std::string> lines;
  poll_items(world, lines);
  poll_lock(world, lines);
  poll_villain(world, lines);
  // The three polls have to run on the first call as well, to take stock of items, lock and
  // charges. Their lines are dropped then, so that what was already there is not told as news.
  if (!looked)
    lines.clear();
  looked = true;
  return lines;
}

void hero_event_watch::poll_items(const world_dynamics_system& world, std::vector<std::string>& lines)
{
  const entity* hero = world.get_hero_ptr(0);
  // The for has no step of its own: the iterator moves on either in the branch that keeps an item
  // or through erase, after which the old iterator could no longer be used.
  for (auto at = lying.begin(); at != lying.end();)
  {
    const item* it = script_handles::find_as<item>(at->first);
    if (it && !it->is_picked_up())
    {
      ++at;
      continue;
    }
    // Uses the label stored when the item was first seen. A handle that no longer finds an item is
    // dropped without a line.
    if (it && hero)
      lines.push_back(std::string(hero->get_name().c_str()) + " picks up " + at->second);
    // Erasing makes sure that a pickup is told once. An item found lying about again is entered
    // anew below, and its next pickup is told too.
    at = lying.erase(at);
  }
  // Named once, when first seen: the watch runs every frame.
  for (entity* e : world.get_items())
    if (e && e->is_an_item() && !e->is_picked_up() && !lying.contains(script_handles::of(e)))
    {
      const auto* it = static_cast<const item*>(e);
      // The usage type indexes the word table, so both ends are checked first; anything outside
      // reads "no usage".
      const bool typed = it->usage_type >= 0 && it->usage_type <= item::PERMANENT;
      lying.emplace(script_handles::of(e), std::string(e->get_name().c_str()) + " (" +
                                               (typed ? item::usage_type_words[it->usage_type] : "no usage") + ")");
    }
}

void hero_event_watch::poll_lock(const world_dynamics_system& world, std::vector<std::string>& lines)
{
  const tarnokX_ai_goal* goal = first_hero_goal(world);
  // No hero goal reads the same as no lock, so losing the goal during a lock on X is told as
  // "lock-on X -> none".
  std::string now = goal ? lock_target_of(*goal, *goal->get_owner()) : "-";
  if (now == "-")
    now = "none";
  if (now != lock)
    lines.push_back("lock-on " + lock + " -> " + now);
  lock = now;
}

void hero_event_watch::poll_villain(const world_dynamics_system& world, std::vector<std::string>& lines)
{
  // Casting a null goal gives null, so one test covers a missing hero and a hero of another kind.
  // The values seen earlier are kept in that case.
  const auto* villain = dynamic_cast<const player_grimbo_ai_goal*>(first_hero_goal(world));
  if (!villain)
    return;
  // Rounded so that only whole steps are told: from 49.6 to 50.4 it stays 50, while from 50.4 to
  // 50.6 the line reads "50 -> 51".
  const long now_energy = std::lround(villain->webbing);
  if (energy >= 0 && now_energy != energy)
    lines.push_back("grimbo energy " + std::to_string(energy) + " -> " + std::to_string(now_energy));
  energy = now_energy;
  const int now_drones = drones_in_flight(*villain);
  if (drones >= 0 && now_drones != drones)
    lines.push_back("grimbo drones in flight " + std::to_string(drones) + " -> " + std::to_string(now_drones));
  drones = now_drones;
  // Only handles missing from the last list are told, and only if their entity can still be found.
  for (std::uint32_t h : villain->burnt())
    if (std::find(burnt.begin(), burnt.end(), h) == burnt.end())
      if (const entity* e = script_handles::find_as<entity>(h))
        lines.push_back(std::string("grimbo's speed attack burns ") + e->get_name().c_str());
  // Replaced after the comparison, which needs the old list. A victim that leaves the list and
  // comes back is told again.
  burnt = villain->burnt();
  if (const ai_locomotion_tarnok* l = villain->locomotion)
    poll_glider(*l, lines);
}

namespace {

// A count's line ("NAME 3 -> 2") when it has changed since it was last seen.
void count_line(std::vector<std::string>& lines, const char* name, long& last, long now)
{
  if (last >= 0 && now != last)
    lines.push_back(std::string(name) + " " + std::to_string(last) + " -> " + std::to_string(now));
  // last is the caller's own field and is updated even when no line is made; a negative value
  // there means that nothing has been seen yet.
  last = now;
}

}

void hero_event_watch::poll_glider(const ai_locomotion_tarnok& l, std::vector<std::string>& lines)
{
  // Rounded down to tens, so a line comes only when a ten is crossed: 47.3 and 49.9 both give 40,
  // and 50.2 then gives "40 -> 50".
  const long heat_tens = 10 * static_cast<long>(std::floor(l.glider_heat / 10.0f));
  count_line(lines, "grimbo's glider heat", glider_heat_tens, heat_tens);
  const int over = l.glider_overheated ? 1 : 0;
  // An int instead of a bool leaves room for a third state: negative means not seen yet, and the
  // first look tells nothing.
  if (glider_overheated >= 0 && over != glider_overheated)
    lines.emplace_back(over ? "grimbo's glider overheats" : "grimbo's glider has cooled");
  glider_overheated = over;
  count_line(lines, "grimbo's glider blade charges", blade_charges, static_cast<long>(l.free_blade_timers.size()));
  count_line(lines, "grimbo's glider napalm charges", napalm_charges, static_cast<long>(l.free_napalm_timers.size()));
}

namespace {

bool is_reaction_goal(const std::string& goal)
{
  static const char* const reactions[] = {"DEATH", "WOUNDED", "EXPLODED", "KNOCKDOWN", "PRONE", "FALLING"};
  for (const char* r : reactions)
    if (goal == r)
      return true;
  return false;
}

bool is_behaviour_goal(const std::string& goal)
{
  // Whole names are compared, so MOVING_SHOOTER2 needs its own entry beside MOVING_SHOOTER. The
  // words must be in upper case, as brain_goal_name delivers them.
  static const char* const behaviours[] = {"FOLLOW",       "HIDE",    "TETHER", "COWARD",         "THREATEN",
                                           "INVESTIGATE",  "ALARM_PUSHER", "SLUGGER", "CAMPER", "MOVING_SHOOTER",
                                           "MOVING_SHOOTER2"};
  for (const char* b : behaviours)
    if (goal == b)
      return true;
  return false;
}

}

std::vector<std::string> brain_event_watch::poll()
{
  std::vector<std::string> lines;
  // Numbers the polls, so that an entry's call tells whether it was brought up to date in the poll
  // just before this one.
  ++calls;
  for (const ai_interface* ai : ai_interface::get_all()) {
    const std::string name = brain_name(*ai);
    const seen state{brain_threat_name(*ai), brain_goal_name(*ai)};
    named& n = brains[name];
    // Of brains sharing a name, the first one counts.
    if (n.call != calls) {
      // At call 7 an entry from call 6 was seen before, while one from call 5 has a gap and starts
      // afresh without lines. The test for 0 is for new entries: on call 1, an entry still at 0
      // would otherwise pass as seen one call ago.
      n.seen_before = n.call != 0 && n.call + 1 == calls;
      // The old state has to move to before ahead of the assignment to after, or it would be lost
      // and no change could show.
      if (n.seen_before)
        n.before = std::move(n.after);
      n.after = state;
      n.call = calls;
    }
    if (!n.seen_before)
      continue;
    const seen& before = n.before;
    if (before.threat != state.threat)
      lines.push_back(name + " threat " + before.threat + " -> " + state.threat);
    // A reaction is told when it starts, a behaviour both when it starts and when it ends. IDLE to
    // WOUNDED gives "reacts", HIDE to IDLE gives "goal", and WOUNDED to IDLE gives nothing.
    if (before.goal != state.goal && is_reaction_goal(state.goal))
      lines.push_back(name + " reacts: " + before.goal + " -> " + state.goal);
    else if (before.goal != state.goal && (is_behaviour_goal(state.goal) || is_behaviour_goal(before.goal)))
      lines.push_back(name + " goal: " + before.goal + " -> " + state.goal);
  }
  return lines;
}

std::string lights_line(const world_summary& s)
{
  char part[48];
  std::string line;
  if (s.neolight_fade >= 0.0f) {
    std::snprintf(part, sizeof part, "  neolight fade %.2f", static_cast<double>(s.neolight_fade));
    line += part;
  }
  if (s.flare_fade >= 0.0f) {
    std::snprintf(part, sizeof part, "  lens flare occlusion fade %.2f", static_cast<double>(s.flare_fade));
    line += part;
  }
  // Each part begins with two spaces. Dropping the first leaves "lights: neolight fade 0.50", and
  // the gap between two parts stays.
  return line.empty() ? line : "lights:" + line.substr(1);
}

namespace {
std::string entity_name_or_none(const entity* e) { return e ? e->get_name().c_str() : "nothing"; }
}

std::vector<std::string> gun_event_watch::poll(const world_dynamics_system& world)
{
  std::vector<std::string> lines;
  // The turrets' damage values are told on the first poll only; a turret that appears later is not
  // listed.
  if (!turrets_told) {
    turrets_told = true;
    for (const entity* e : world.get_turrets())
      if (const auto* t = dynamic_cast<const turret*>(e))
        lines.push_back(std::string("turret ") + t->get_name().c_str() + ": bio damage " +
                        std::to_string(t->bio_damage) + ", mechanical damage " + std::to_string(t->mechanical_damage));
  }
  // Built from the guns carried now and swapped in at the end, so a gun that nobody carries any
  // more is forgotten and counts as new if it turns up again.
  std::map<std::uint32_t, std::uint32_t> now;
  std::set<std::uint32_t> sighting;
  for (const gun* held : carried_guns(world)) {
    const gun& g = *held;
    const std::uint32_t handle = script_handles::of(const_cast<gun*>(held));
    const bool has_sight = (g.get_weapon_flags() & gun::HAS_TARGET_BEAM) != 0;
    if (g.is_targeting() && has_sight)
      sighting.insert(handle);
    // A gun that is not in sighted counts as off, so one first seen with its beam on is told as
    // "on" at once.
    if (has_sight && g.is_targeting() != (sighted.count(handle) != 0))
      lines.push_back(entity_name_or_none(g.get_owner()) + "'s " + g.name.c_str() + " laser sight " +
                      (g.is_targeting() ? "on" : "off"));
    // Stored ahead of the continue below, which would otherwise drop the guns that have not fired
    // from the next comparison.
    now[handle] = g.shots_ever;
    const auto was = fired.find(handle);
    // A gun seen for the first time has no count to compare with, so its earlier shots go untold.
    // A count that went from 4 to 7 gives one line, not three.
    if (was == fired.end() || was->second == g.shots_ever)
      continue;
    const entity* target = g.get_target_entity();
    std::string line = entity_name_or_none(g.get_owner()) + " fires " + g.name.c_str() + " at " +
                       entity_name_or_none(target) + ": clip " + std::to_string(g.ammo_in_clip);
    if (const damage_interface* d = target ? target->damage_ifc() : nullptr)
      line += ", " + entity_name_or_none(target) + " hit points " + std::to_string(d->get_hit_points().current);
    lines.push_back(line);
  }
  fired = std::move(now);
  sighted = std::move(sighting);
  std::map<std::uint32_t, std::string> seen;
  for (ai_interface* brain : ai_interface::get_all()) {
    const scanner* radar = brain ? brain->get_eyes().get_radar_scanner() : nullptr;
    if (!radar)
      continue;
    const std::uint32_t handle = script_handles::of(const_cast<scanner*>(radar));
    const std::string target = entity_name_or_none(radar->get_target());
    seen[handle] = target;
    const auto was = radar_targets.find(handle);
    // A radar without an entry counts as having seen "nothing", so its first target is told, while
    // a first look without a target is not.
    if (target != (was == radar_targets.end() ? entity_name_or_none(nullptr) : was->second))
      lines.push_back("radar of " + entity_name_or_none(brain->get_my_entity()) + " sees " + target);
  }
  radar_targets = std::move(seen);
  return lines;
}

namespace {
// Filled by note_grenade_event and emptied by grenade_event_watch::poll. There is one buffer for
// the whole program, so a line goes to whichever watch polls next.
std::vector<std::string> grenade_lines;

const char* detonation_cause_name(grenade::eDetonateType cause)
{
  static const char* const names[] = {"proximity", "contact", "time", "laser", "radio", "chain", "lost"};
  // A negative cause becomes a huge index here, so the one comparison covers both ends of the
  // table.
  const auto i = static_cast<std::size_t>(cause);
  return i < std::size(names) ? names[i] : "unknown";
}

std::string point_text(const vector3d& p)
{
  char text[64];
  std::snprintf(text, sizeof text, "<%.2f, %.2f, %.2f>", static_cast<double>(p.x), static_cast<double>(p.y),
                static_cast<double>(p.z));
  return text;
}

void note_grenade_event(const grenade& g, grenade::life_event what, grenade::eDetonateType cause)
{
  const thrown_item* weapon = g.get_weapon();
  // Owner and name both come from the weapon, so a grenade without one leaves no line.
  if (!weapon)
    return;
  const std::string owner = entity_name_or_none(weapon->get_owner());
  const std::string name = weapon->name.c_str();
  // Turned into text at once, since the lines are fetched later and the grenade may have moved or
  // gone by then.
  const std::string at = point_text(g.get_abs_position());
  switch (what) {
  case grenade::life_event::launched:
    grenade_lines.push_back(owner + " launches " + name + " from " + at);
    break;
  case grenade::life_event::armed:
    grenade_lines.push_back(name + " of " + owner + " arms at " + at);
    break;
  case grenade::life_event::detonated:
    grenade_lines.push_back(name + " of " + owner + " detonates (" + detonation_cause_name(cause) + ") at " + at);
    break;
  case grenade::life_event::cleared:
    grenade_lines.push_back(name + " of " + owner + " is cleared at " + at);
    break;
  }
}
}

std::vector<std::string> grenade_event_watch::poll()
{
  // Events are noted only once the listener is in place, so those before the first poll leave no
  // line.
  grenade::listener = note_grenade_event;
  // Hands over the lines in the order of the events and leaves the buffer empty, so each is told
  // once.
  return std::exchange(grenade_lines, {});
}
