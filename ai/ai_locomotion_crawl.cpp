// The crawl mode's frame: its route commands, sticking to surfaces, transitions onto walls
// and round edges, falls, facings, driving and its tuning.
#include "ai/ai_locomotion_crawl.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_loco_command.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/path_graph.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/target_info.h"
#include "entity/entity_factory.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int crawl_move_slot = ai_locomotion::facing_slot;
// ANIM_TERTIARY_A: the surface transitions.
constexpr int transition_slot = 9;
constexpr unsigned int transition_flags = 0xa09;
constexpr unsigned int settle_flags = 0x201;
constexpr unsigned int zip_hook_flags = 0x81;
// AI flag word bit: detach lets go even on a floor.
constexpr uint32_t detach_on_floor_flag = 0x200000;
constexpr float crawl_five_degrees = 0.0872664600610733f;

// The body's own up axis in world space. On a wall this is close to the wall's normal, so code
// that needs to know the surface compares against it instead of YVEC.
vector3d up_of(const entity* e) { return normalized(e->get_abs_po().get_y_facing()); }
vector3d fwd_of(const entity* e) { return normalized(e->get_abs_po().get_facing()); }

bool is_goto(const ai_loco_command* c)
{
  static const pstring goto_type("GOTO");
  static const pstring pathed_type("PATH_GOTO");
  return c && (c->get_type() == goto_type || c->get_type() == pathed_type);
}

// Ends a command with no successor. The pointer may be dead after release, so the caller must also
// take it out of the list.
void drop_command(ai_loco_command* c)
{
  if (c->is_in_service())
    c->going_out_of_service(nullptr);
  c->release();
}
} // namespace

ai_locomotion_crawl::ai_locomotion_crawl(ai_interface* owner_in) : ai_locomotion(owner_in, CRAWL)
{
  waypoints.reserve(8);
}

ai_locomotion_crawl::~ai_locomotion_crawl()
{
  dump_command_list(true);
  give_back_zip_hook();
}

// The base part is copied first, then the crawl tuning. Queued commands and a transition under way
// are not among the things copy_crawl carries over.
ai_locomotion* ai_locomotion_crawl::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_crawl(to);
  l->copy(*this);
  l->copy_crawl(*this);
  return l;
}

void ai_locomotion_crawl::copy_crawl(const ai_locomotion_crawl& from)
{
  zip_attach_node = from.zip_attach_node;
  min_zip_dist = from.min_zip_dist;
  max_zip_dist = from.max_zip_dist;
  zip_speed = from.zip_speed;
  line_speed = from.line_speed;
  allow_zip = from.allow_zip;
  show_zip_line = from.show_zip_line;
  int_start_dist = from.int_start_dist;
  int_finish_dist = from.int_finish_dist;
  ext_start_dist = from.ext_start_dist;
  ext_finish_dist = from.ext_finish_dist;
  force_zip_use_path = from.force_zip_use_path;
  // These two go through their setters because each does more than store a name: the copy gets its
  // own material and its own hook entity instead of sharing the source's. An empty name leaves the
  // copy without either.
  set_zipline_texture(from.zipline_texture);
  set_zip_hook(from.zip_hook_file);
}

entity* ai_locomotion_crawl::get_zip_hook() const { return script_handles::find_as<entity>(zip_hook); }

void ai_locomotion_crawl::give_back_zip_hook()
{
  give_back_entity(get_zip_hook());
  // Clearing the handle stops a later call from giving the same entity back twice.
  zip_hook = 0;
}

void ai_locomotion_crawl::set_zipline_texture(const stringx& file)
{
  if (!file.length())
    return;
  zipline_texture = file;
  // The old material goes even when no hook function is installed; then the file name is kept but
  // there is no material.
  zip_material.reset();
  if (g_ai_service_hooks.make_zip_material)
    zip_material = g_ai_service_hooks.make_zip_material(file);
}

// Replaces the hook entity. An empty name changes nothing. Otherwise the name is recorded and the
// old hook given back before the world is checked, so without a world or entity maker only the
// name remains.
void ai_locomotion_crawl::set_zip_hook(const stringx& file)
{
  if (!file.length())
    return;
  zip_hook_file = file;
  give_back_zip_hook();
  if (!g_world_ptr || !g_entity_maker)
    return;
  // A hook that is a crawler with a hook of its own would make hooks without end.
  static bool making_hook = false;
  // The flag is static, hence shared by every crawler: acquiring the hook can load another crawler
  // whose own zip_hook keyword leads back into this method on a different object.
  if (making_hook)
  {
    error("zip hook %s: the hook being made has a zip hook of its own, which is not made", file.c_str());
    return;
  }
  making_hook = true;
  g_world_ptr->create_preloaded_entity_or_subclass(file, stringx(""));
  entity* hook = g_entity_maker->acquire_entity(file, zip_hook_flags);
  making_hook = false;
  if (hook)
  {
    hook->set_visible(false);
    zip_hook = script_handles::of(hook);
  }
}

// Tries the number words, then the switch words, then the three words that read a string, and
// hands anything else to the base class.
void ai_locomotion_crawl::handle_chunk(chunk_file& f, const stringx& keyword)
{
  struct crawl_float
  {
    const char* word;
    float ai_locomotion_crawl::* value;
  };
  static constexpr crawl_float floats[] = {
      {"min_zip_dist", &ai_locomotion_crawl::min_zip_dist},       {"max_zip_dist", &ai_locomotion_crawl::max_zip_dist},
      {"zip_speed", &ai_locomotion_crawl::zip_speed},             {"line_speed", &ai_locomotion_crawl::line_speed},
      {"int_start_dist", &ai_locomotion_crawl::int_start_dist},   {"int_finish_dist", &ai_locomotion_crawl::int_finish_dist},
      {"ext_start_dist", &ai_locomotion_crawl::ext_start_dist},   {"ext_finish_dist", &ai_locomotion_crawl::ext_finish_dist},
  };
  struct crawl_switch
  {
    const char* word;
    bool ai_locomotion_crawl::* flag;
    bool state;
  };
  static constexpr crawl_switch switches[] = {
      {"allow_zip", &ai_locomotion_crawl::allow_zip, true},
      {"disallow_zip", &ai_locomotion_crawl::allow_zip, false},
      {"no_zip", &ai_locomotion_crawl::allow_zip, false},
      {"non_zip", &ai_locomotion_crawl::allow_zip, false},
      {"show_zip_line", &ai_locomotion_crawl::show_zip_line, true},
      {"hide_zip_line", &ai_locomotion_crawl::show_zip_line, false},
      {"no_zip_line", &ai_locomotion_crawl::show_zip_line, false},
      {"force_zip_use_path", &ai_locomotion_crawl::force_zip_use_path, true},
      {"unforce_zip_use_path", &ai_locomotion_crawl::force_zip_use_path, false},
  };
  // A number word is followed by its value in the file, which is read straight into the member
  // named by the table.
  for (const crawl_float& k : floats)
    if (keyword == k.word)
    {
      serial_in(f, &(this->*(k.value)));
      return;
    }
  // A switch word carries its state in itself, so nothing more is read from the file. Several
  // words may set the same flag, and the last one read wins.
  for (const crawl_switch& k : switches)
    if (keyword == k.word)
    {
      this->*(k.flag) = k.state;
      return;
    }
  stringx word;
  if (keyword == "zip_attach_node")
    serial_in(f, &zip_attach_node);
  else if (keyword == "zipline_texture")
  {
    serial_in(f, &word);
    set_zipline_texture(word);
  }
  else if (keyword == "zip_hook")
  {
    serial_in(f, &word);
    set_zip_hook(word);
  }
  else
    ai_locomotion::handle_chunk(f, keyword);
}

void ai_locomotion_crawl::start_drive_anim()
{
  goto_ai_loco_command::play_surface_anim(this, upright, running, stringx("RUN"), stringx("WALK"), stringx("RUN_WALL"),
                                          stringx("WALK_WALL"));
}

// Without driving this only resets state, as route commands start their own animations. When
// driving, leftover route commands are dropped and the animation is chosen from the body's present
// tilt.
void ai_locomotion_crawl::going_into_service()
{
  in_service = true;
  face_before_move = false;
  facing_anim_playing = false;
  if (!driving)
    return;
  dump_command_list(true);
  // Up.y above 0.8 means a tilt of less than about 37 degrees, which counts as floor.
  // process_movement uses the same limit to notice a change, so the two must stay equal.
  upright = get_my_entity()->get_abs_po().get_y_facing().y > 0.8f;
  start_drive_anim();
}

// Undoes what the current mode set up. The driving branch comes first and leaves a transition
// running; otherwise a transition is cut off and everything begin_transition switched off is
// switched on again.
void ai_locomotion_crawl::going_out_of_service()
{
  entity* e = get_my_entity();
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e->compute_sector(*g_world_ptr->get_the_terrain(), false);
  if (driving)
  {
    dump_command_list(true);
    replan = false;
    kill_slot(crawl_move_slot);
  }
  else if (in_transition)
  {
    e->kill_anim(transition_slot);
    in_transition = false;
    e->set_terrain_collisions_active(true);
    e->set_character_collisions_active(true);
    if (physical_interface* phys = e->physical_ifc())
    {
      // Standing management must be allowed again before it is asked to run with the present
      // standing state.
      phys->set_allow_manage_standing(true);
      phys->manage_standing(phys->is_effectively_standing());
    }
  }
  in_service = false;
}

bool ai_locomotion_crawl::set_destination(const vector3d& dest, float radius, bool run, bool b, bool force)
{
  if (driving)
    return false;
  const vector3d pos = get_my_entity()->get_abs_position();
  // A new goal close to the old one keeps the current route, unless the character is already
  // within the new radius. With dest_radius 1, a goal moved by 0.5 gives 0.25 < 1, so nothing is
  // replanned and the old destination stays.
  if (!force && in_service && (dest - destination).length2() < dest_radius * dest_radius &&
      (pos - dest).length2() >= radius * radius)
    return true;
  if (!ai_locomotion::set_destination(dest, radius, run, b, force))
    return false;
  // In service the route is only marked for planning; process_movement builds it once the front
  // command can be interrupted. Out of service nothing is planned, and force drops even commands
  // that cannot be interrupted.
  if (in_service)
    replan = true;
  else
  {
    replan = false;
    if (force)
      dump_command_list(true);
  }
  return true;
}

// Turns on the spot, and only when no route is pending or running: the list must be empty or hold
// a single FACE command. True means the turn is accepted or not needed.
bool ai_locomotion_crawl::set_facing(const vector3d& dir, float turn_mod)
{
  static const pstring face_type("FACE");
  if (replan)
    return false;
  if (!commands.empty() && (commands.size() != 1 || commands.front()->get_type() != face_type))
    return false;
  entity* e = get_my_entity();
  // A direction within about 6 degrees of the body's up or down axis gives no usable heading on
  // this surface.
  if (std::fabs(dot(normalized(dir), up_of(e))) >= 0.995f)
    return false;
  if (!commands.empty())
  {
    // The cast holds because the check above let through only a FACE command. The running turn is
    // aimed anew instead of queueing a second one.
    static_cast<facing_ai_loco_command*>(commands.front())->setup_dir(dir, max_turn_rate * turn_mod);
    return true;
  }
  if (std::fabs(get_xz_rotation_to_dir(dir)) <= crawl_five_degrees)
    return true;
  facing_ai_loco_command* c = facing_ai_loco_command::acquire(this);
  c->setup_dir(dir, max_turn_rate * turn_mod);
  append(c);
  // No earlier command exists to hand over to this one in run_first_command, so it is put into
  // service here.
  c->going_into_service(nullptr);
  return true;
}

bool ai_locomotion_crawl::set_facing_point(const vector3d& point, float turn_mod)
{
  return set_facing(point - get_my_entity()->get_abs_position(), turn_mod);
}

bool ai_locomotion_crawl::is_zipping() const
{
  static const pstring zip_type("ZIP");
  return !commands.empty() && commands.front()->get_type() == zip_type;
}

bool ai_locomotion_crawl::is_running() const { return !commands.empty() && is_goto(commands.front()); }

// Maps a distance onto the zip range, with results just outside 0 to 1 at or beyond the limits.
// With limits 5 and 25, a distance of 10 gives 0.25, 5 gives -0.001 and 25 gives 1.001. The early
// returns also keep equal limits from dividing by zero.
float ai_locomotion_crawl::calc_zip_percent(float d) const
{
  if (d <= min_zip_dist)
    return -0.001f;
  if (d >= max_zip_dist)
    return 1.001f;
  return (d - min_zip_dist) / (max_zip_dist - min_zip_dist);
}

// Tells whether a route point counts as reached: by being within the radius, by having been
// passed, or by lying almost straight along the body's up axis. A negative radius turns the test
// off.
bool ai_locomotion_crawl::crossed_point(vector3d point, const vector3d& cur, const vector3d& start, float radius,
                                        bool flat) const
{
  if (radius < 0.0f)
    return false;
  const entity* e = get_my_entity();
  const vector3d up = up_of(e);
  vector3d d = point - cur;
  vector3d s = point - start;
  // True when the body stands on a surface tilted like the destination's, to within about 26
  // degrees. Only then does flattening onto the surface plane make sense.
  const bool aligned = dot(up, dest_normal) > 0.9f;
  bool flattened = false;
  if (aligned && flat)
  {
    d -= up * dot(d, up);
    s -= up * dot(s, up);
    flattened = true;
  }
  if (d.length2() <= radius * radius)
    return true;
  if (aligned)
  {
    if (!flattened)
    {
      d -= up * dot(d, up);
      s -= up * dot(s, up);
    }
    // Opposite signs mean the point now lies behind: starting at 0 with the point at 10 and the
    // body at 11, d is -1 and s is 10. This catches a fast step that jumps over the radius.
    if (dot(d, s) < 0.0f)
      return true;
  }
  if (in_transition)
    return false;
  // Uses the unflattened offset, since what matters here is whether the point is nearly straight
  // above or below the body.
  if (std::fabs(dot(up, normalized(point - cur))) <= 0.9f)
    return false;
  if (aligned)
    return true;
  // On a differently tilted surface the point counts only if neither terrain nor a colliding
  // entity lies between, so a point behind a wall or slab is not taken as reached.
  region_node* region = e->get_primary_region();
  return !ai_segment_blocked(cur, point, region, QUERY_TERRAIN) &&
         !find_intersection(cur, point, region, QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION, nullptr, nullptr,
                            nullptr, nullptr);
}

// Rights the body to world up and gives it back to gravity, which process_movement turns off while
// the character is supported.
void ai_locomotion_crawl::let_go()
{
  entity* e = get_my_entity();
  vector3d fwd = fwd_of(e);
  // Facing straight up or down a wall leaves no level heading, so the old up axis is used and the
  // character ends up facing away from the wall.
  if (std::fabs(fwd.y) > 0.99f)
    fwd = up_of(e);
  po p(fwd, YVEC, e->get_abs_position());
  p.fixup();
  entity_set_abs_po(e, p);
  if (physical_interface* phys = e->physical_ifc())
    if (!phys->is_flagged(physical_interface::GRAVITY))
      phys->set_gravity(true);
  if (g_world_ptr && g_world_ptr->get_the_terrain())
    e->compute_sector(*g_world_ptr->get_the_terrain(), false);
}

// Drops off a wall or ceiling. On a floor it does nothing unless the owner's flag asks for it.
// Commands and service end before let_go, so a transition has restored collisions and standing by
// the time the body is turned.
void ai_locomotion_crawl::detach()
{
  entity* e = get_my_entity();
  if (up_of(e).y > 0.8f && !owner->get_flag(detach_on_floor_flag))
    return;
  dump_command_list(true);
  replan = false;
  if (in_service)
    going_out_of_service();
  let_go();
}

stringx ai_locomotion_crawl::render(char c, bool paths)
{
  vector3d from = get_my_entity() ? get_my_entity()->get_abs_position() : vector3d{0.0f, 0.0f, 0.0f};
  // Each command returns the point where the next one starts, so the drawn route is continuous
  // from the body onwards.
  for (const ai_loco_command* command : commands)
    from = command->render(from);
  char text[32];
  std::snprintf(text, sizeof text, "Cmd List: %d :-) ", static_cast<int>(commands.size()));
  return stringx(text) + ai_locomotion::render(c, paths);
}

// With all set, every command goes. Otherwise the front command survives if it cannot be
// interrupted or is a FACE, and those behind it are dropped.
void ai_locomotion_crawl::dump_command_list(bool all)
{
  static const pstring face_type("FACE");
  if (commands.empty())
    return;
  auto it = commands.begin();
  if (!all && (!(*it)->interruptable() || (*it)->get_type() == face_type))
    ++it;
  while (it != commands.end())
  {
    drop_command(*it);
    it = commands.erase(it);
  }
}

// Runs the front command for one frame. Finished tells whether that command ended; the return
// value tells whether the whole route did.
bool ai_locomotion_crawl::run_first_command(float dt, bool& finished)
{
  ai_loco_command* first = commands.front();
  finished = first->process(dt);
  if (!finished)
    return false;
  commands.pop_front();
  if (commands.empty())
  {
    first->going_out_of_service(nullptr);
    first->release();
    return true;
  }
  ai_loco_command* follower = commands.front();
  // Out of service, the rest of the route is given up as soon as the next command can be
  // interrupted. One that cannot still takes over below.
  if (!in_service && follower->interruptable())
  {
    drop_command(first);
    dump_command_list(true);
    return true;
  }
  // The two commands see each other during the handover, so the finished one is released only
  // after its follower has started.
  first->going_out_of_service(follower);
  follower->going_into_service(first);
  first->release();
  return false;
}

// Starts the move onto a surface with normal n: stores the final frame, hands the body over from
// physics and begins the animation. advance_transition then carries it on each frame and
// end_transition completes it.
void ai_locomotion_crawl::begin_transition(const vector3d& n, const vector3d& fwd_hint, const vector3d& face_point,
                                           const vector3d& start, const char* anim)
{
  entity* e = get_my_entity();
  trans_up = normalized(n);
  trans_fwd = normalized(fwd_hint);
  // A forward parallel to the new up cannot make a frame. The body's forward and then its side
  // axis stand in; being at right angles, they cannot both lie along the normal.
  if (std::fabs(dot(trans_fwd, trans_up)) > 0.99f)
    trans_fwd = fwd_of(e);
  if (std::fabs(dot(trans_fwd, trans_up)) > 0.99f)
    trans_fwd = normalized(e->get_abs_po().get_x_facing());
  in_transition = true;
  // The body is moved by hand round the corner, where collisions and standing checks would work
  // against it. Every way out of a transition has to turn them back on.
  e->set_terrain_collisions_active(false);
  e->set_character_collisions_active(false);
  if (physical_interface* phys = e->physical_ifc())
    phys->set_allow_manage_standing(false);
  trans_face_point = face_point;
  trans_start = start;
  ai_event_line("crawl: %s turns onto a surface (%s), up <%.2f, %.2f, %.2f>", e->get_name().c_str(), anim, trans_up.x,
                trans_up.y, trans_up.z);
  const float scale = speed_modifier * (running ? 2.0f : 1.0f);
  bool played = owner->play_animation(pstring(anim), transition_slot, transition_flags, nullptr, false);
  entity_anim_tree* t = played ? e->get_anim_tree(transition_slot) : nullptr;
  // A time scale from the file may be 0 or below: such a transition is made at once.
  if (t && scale <= 0.0f)
  {
    e->kill_anim(transition_slot);
    t = nullptr;
  }
  const vector3d pos = e->get_abs_position();
  // With no animation to pace it, the body jumps to the start point and turns in one go.
  // in_transition stays set, so the snap onto trans_up is still left to end_transition.
  if (!t)
  {
    entity_set_abs_position(e, trans_start);
    trans_remaining = 0.0f;
    apply_rotation(get_xz_rotation_to_point(trans_face_point));
    return;
  }
  t->set_timescale_factor(scale);
  trans_dir = trans_start - pos;
  trans_remaining = trans_dir.length();
  if (trans_remaining > 0.1f)
  {
    trans_dir.normalize();
    // The glide to the start point takes the first 35 percent of the clip. A clip ending at 1.0
    // with scale 2 gives 0.175, and a distance of 0.35 then gives a speed of 2. The scale is above
    // zero here.
    trans_duration = 0.35f * t->get_control_a().end / scale;
    trans_time = 0.0f;
    trans_speed = trans_duration > 0.0f ? trans_remaining / trans_duration : trans_remaining;
  }
  else
    trans_remaining = 0.0f;
}

// Looks for a wall ahead. True means the wall was dealt with, by a transition or by stopping the
// movement, and check_surfaces then skips the edge test.
bool ai_locomotion_crawl::start_inner_transition(const vector3d& p0, const vector3d& fwd, const vector3d& up)
{
  line_info a;
  if (!ai_line_probe(a, p0, p0 + fwd * int_start_dist, false))
    return false;
  vector3d hit = a.hit_point;
  vector3d n = a.hit_normal;
  // Skips a surface tilted much like the present one, which can simply be walked on, and one that
  // does not face the character.
  if (dot(up, n) >= 0.8f || dot(n, fwd) >= 0.0f)
    return false;
  // A slanted approach hits the wall further along than the nearest point, so a second probe goes
  // straight at the wall. If it misses, the first hit stands.
  if (dot(n, fwd) > -0.9f)
  {
    line_info c;
    if (ai_line_probe(c, p0, p0 - n * int_start_dist, false))
    {
      hit = c.hit_point;
      n = c.hit_normal;
    }
  }
  line_info d;
  // Checks that the wall goes on 0.65 above the hit: the probe starts 0.5 in front and ends 1.0
  // behind the surface. If it finds nothing the wall is too low to climb, and the movement is
  // cancelled.
  const vector3d over = hit + n * 0.5f + up * 0.65f;
  if (!ai_line_probe(d, over, over - n * 1.5f, false))
  {
    get_my_entity()->cancel_animated_movement(n, 0.0f);
    return true;
  }
  // The old up becomes the new forward, so the character heads up the wall.
  begin_transition(n, up, hit - n * 10.0f + up * 10.0f, hit + n * int_start_dist, "INT_TRANS");
  return true;
}

// Looks for the edge of the present surface. The probe runs forward beneath the feet, inside the
// ground, and meets the outer face from behind; while the ground continues there is nothing to
// hit.
void ai_locomotion_crawl::start_outer_transition(const vector3d& p0, const vector3d& fwd, const vector3d& up)
{
  const vector3d under = p0 - up * (0.25f + floor_offset);
  line_info b;
  if (!ai_line_probe(b, under, under + fwd * ext_start_dist, true))
    return;
  const vector3d hit = b.hit_point;
  const vector3d n = b.hit_normal;
  // Here the normal must point along the movement, the reverse of the wall case, and must differ
  // clearly from the present up.
  if (dot(up, n) >= 0.5f || dot(n, fwd) <= 0.0f)
    return;
  line_info e_probe;
  // Something just beyond the edge at this height means the way is not open, so there is no edge
  // to go round.
  if (ai_line_probe(e_probe, hit + n * 0.2f + up * 0.65f, hit + n * 0.2f, false))
    return;
  // The outer face must reach 0.65 below the hit, or there is nothing to hold on to and the
  // movement is stopped at the edge.
  const vector3d below = hit + n * 0.5f - up * 0.65f;
  if (!ai_line_probe(e_probe, below, below - n * 1.5f, false))
  {
    get_my_entity()->cancel_animated_movement(n, 0.0f);
    return;
  }
  // The new forward is down the face. Adding 0.25 plus floor_offset undoes the drop made for the
  // probe, so the start point is level with the body again, set back from the edge.
  begin_transition(n, -up, hit + n * 10.0f - up * 10.0f, hit + up * (0.25f + floor_offset) - n * ext_start_dist,
                   "EXT_TRANS");
}

void ai_locomotion_crawl::check_surfaces()
{
  const entity* e = get_my_entity();
  const vector3d fwd = fwd_of(e);
  const vector3d up = up_of(e);
  // Both tests probe from the last position rather than the current one.
  const vector3d p0 = e->get_last_position();
  if (!start_inner_transition(p0, fwd, up))
    start_outer_transition(p0, fwd, up);
}

void ai_locomotion_crawl::end_transition()
{
  entity* e = get_my_entity();
  in_transition = false;
  e->set_terrain_collisions_active(true);
  e->set_character_collisions_active(true);
  entity_set_abs_po(e, po(trans_fwd, trans_up, e->get_abs_position()));
  // A walking command was started on the old surface, so it is taken out of service and put back
  // to start afresh on the new one.
  if (!commands.empty() && is_goto(commands.front()))
  {
    commands.front()->going_out_of_service(nullptr);
    commands.front()->going_into_service(nullptr);
  }
  if (physical_interface* phys = e->physical_ifc())
  {
    phys->set_adv_standing(true);
    phys->set_allow_manage_standing(true);
    phys->manage_standing(true);
  }
  // The snap onto the new surface places the body; the terrain collision must not take it
  // for a step into the surface.
  e->invalidate_frame_delta();
}

void ai_locomotion_crawl::advance_transition(float dt)
{
  entity* e = get_my_entity();
  e->set_character_collisions_active(false);
  if (physical_interface* phys = e->physical_ifc())
    phys->set_allow_manage_standing(false);
  // The end of the animation, not arrival at the start point, ends the transition.
  if (e->anim_finished(transition_slot))
  {
    end_transition();
    return;
  }
  if (trans_remaining > 0.0f)
  {
    trans_time = std::min(trans_time + dt, trans_duration);
    const float step = std::min(trans_speed * dt, trans_remaining);
    trans_remaining -= step;
    entity_set_abs_position(e, e->get_abs_position() + trans_dir * step);
    // The angle still to turn is measured anew each frame and a growing share of it is taken: with
    // 90 degrees left at half time, this frame turns 45. At full time the share is 1, so nothing
    // is left over.
    const float full = get_xz_rotation_to_point(trans_face_point);
    apply_rotation(trans_duration > 0.0f ? full * trans_time / trans_duration : full);
  }
  e->invalidate_frame_delta();
}

// One frame of crawling: support, transition, falling, planning, the front command, then the
// search for new surfaces. True means there is nothing left to do, and it is not returned while
// driving or in a transition.
bool ai_locomotion_crawl::process_movement(float dt)
{
  entity* e = get_my_entity();
  physical_interface* phys = e->physical_ifc();
  if (phys)
  {
    phys->set_force_add_position_increment(true);
    floor_offset = phys->get_floor_offset();
    if (first_frame || phys->is_effectively_standing())
    {
      phys->set_adv_standing(true);
      phys->set_gravity(false);
    }
  }
  if (first_frame)
  {
    // Advancing IDLE by zero poses the body without moving time, so standing is first judged from
    // a settled pose. The animation is then killed to free the slot.
    if (owner->play_animation(pstring("IDLE"), crawl_move_slot, settle_flags, nullptr, false))
      if (entity_anim_tree* t = e->get_anim_tree(crawl_move_slot))
        t->frame_advance(0.0f, false);
    if (phys)
      phys->manage_standing(true);
    e->kill_anim(crawl_move_slot);
    first_frame = false;
  }
  if (in_transition)
    advance_transition(dt);
  // begin_transition clears the allow flag, so a body between two surfaces is not taken for a
  // falling one. A front command that cannot be interrupted also holds the fall back.
  if (phys && phys->is_flagged(physical_interface::ALLOW_MANAGE_STANDING) && !phys->is_effectively_standing() &&
      (commands.empty() || commands.front()->interruptable()))
  {
    // The support is gone: the character falls (reported when it gives up a route).
    if (in_service || !commands.empty())
      ai_event_line("crawl: %s loses its support and falls", e->get_name().c_str());
    dump_command_list(true);
    replan = false;
    if (in_service)
      going_out_of_service();
    let_go();
    return !driving && !in_transition;
  }
  if (path_changed)
  {
    // A route planned before the path graph changed is planned again.
    path_changed = false;
    replan = replan || (in_service && !commands.empty());
  }
  if (!in_transition)
  {
    // A front command that cannot be interrupted delays planning; replan stays set and is looked
    // at again next frame.
    if (in_service && replan && (commands.empty() || commands.front()->interruptable()))
      construct_command_list();
    if (!in_service && !commands.empty())
      dump_command_list(false);
  }
  if (!driving && commands.empty())
    return !in_transition;
  if (driving)
  {
    const bool now_upright = e->get_abs_po().get_y_facing().y > 0.8f;
    // A driven character has passed between floor and wall. Leaving and re-entering service stops
    // the old animation and starts the one for the new tilt.
    if (now_upright != upright)
    {
      going_out_of_service();
      going_into_service();
    }
  }
  bool route_done = false;
  bool moving = false;
  if (!in_transition && !commands.empty())
  {
    // Must be read before the command runs, because run_first_command may remove and release it.
    const bool walking = is_goto(commands.front());
    bool finished = false;
    route_done = run_first_command(dt, finished);
    moving = walking && !finished;
  }
  // Only a character that is driven or still walking can meet a wall or edge. A command that has
  // just finished does not start a transition.
  if (!in_transition && (driving || moving))
    check_surfaces();
  conditional_compute_sector(e->get_primary_region(), e->get_abs_position());
  last_pos = e->get_abs_position();
  return !in_transition && !driving && (commands.empty() || route_done);
}

// Looks for a route on the world's separate crawl graph and leaves it in cur_path. False when
// there is no such graph, when either end has no node near it, or when the nodes are not
// connected.
bool ai_locomotion_crawl::find_aux_path(const vector3d& dest)
{
  path_graph* aux = g_world_ptr ? g_world_ptr->get_aux_crawl_path() : nullptr;
  if (!aux)
    return false;
  entity* e = get_my_entity();
  const bool collisions = e->are_collisions_active();
  // The character's own collisions are off during the search so its body does not get in the way
  // of the node queries. They are restored whether or not a path was found.
  e->set_collisions_active(false, false);
  path_graph_node* to = aux->get_nearest_node(dest, false, true);
  path_graph_node* from = aux->get_nearest_node(e->get_abs_position(), false, true);
  const bool found = from && to && aux->find_path(from, to, &cur_path, 0);
  e->set_collisions_active(collisions, false);
  return found;
}
