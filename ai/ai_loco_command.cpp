/*
 * Carries out a character's movement orders one step at a time: going straight to a point,
 * following a path, turning, and zipping along a line. A command is acquired from a pool, filled
 * by a setup call, put into service, processed with the frame time until it returns true, taken
 * out of service and released. Commands work on the shared state of their owning locomotion, such
 * as the destination, the leg's start and the last position. Entering and leaving receive the
 * neighbouring command, so that two of the same type in a row can keep one animation running.
 */
#include "ai/ai_loco_command.h"

#include "ai/ai_action.h"
#include "ai/ai_goal.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "core/error.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr std::size_t reserved_gotos = 15;
constexpr std::size_t reserved_pathed_gotos = 15;
constexpr std::size_t reserved_facings = 5;
// Five degrees in radians. A goto leaves smaller heading errors alone, so it does not keep making
// tiny corrections.
constexpr float command_five_degrees = 0.0872664600610733f;
constexpr unsigned int zip_cast_flags = QUERY_SKIP_CAPSULES | QUERY_ENTITY_COLLISION | QUERY_TERRAIN;
constexpr float zip_aim_reach = 500.0f;

bool same_type(const ai_loco_command* a, const ai_loco_command* b) { return a && b && a->get_type() == b->get_type(); }

// The threshold 0.8 allows a tilt of roughly 37 degrees from world up; beyond that the character
// counts as being on a wall.
bool stands_upright(const entity* e) { return dot(e->get_abs_po().get_y_facing(), YVEC) > 0.8f; }
} // namespace

// Gotos, pathed gotos and facings are stocked ahead of use; zips are not stocked here.
void ai_loco_command::reserve_ai_caches()
{
  ai_pool::top_up<goto_ai_loco_command>(ai_caches, goto_ai_loco_command::free_goto_ai_loco_command,
                                        goto_ai_loco_command::used_goto_ai_loco_command, reserved_gotos);
  ai_pool::top_up<pathed_goto_ai_loco_command>(ai_caches,
                                               pathed_goto_ai_loco_command::free_pathed_goto_ai_loco_command,
                                               pathed_goto_ai_loco_command::used_pathed_goto_ai_loco_command,
                                               reserved_pathed_gotos);
  ai_pool::top_up<facing_ai_loco_command>(ai_caches, facing_ai_loco_command::free_facing_ai_loco_command,
                                          facing_ai_loco_command::used_facing_ai_loco_command, reserved_facings);
}

void ai_loco_command::release_ai_caches() { ai_pool::release_all(ai_caches); }

entity* ai_loco_command::character() const { return owner ? owner->get_my_entity() : nullptr; }

// The rider's clip is requested too, and is told whether this character's own clip started. The
// result speaks for the character alone.
bool ai_loco_command::play_command_anim(ai_locomotion* o, const stringx& name)
{
  const bool played =
      o->owner->play_animation(pstring(name), ai_locomotion::facing_slot, ai_locomotion::anim_flags, nullptr, true);
  o->play_on_driver(pstring(name), ai_locomotion::facing_slot, played);
  return played;
}

void ai_loco_command::kill_command_anim() const { owner->kill_slot(ai_locomotion::facing_slot); }

namespace
{
// Every goto starts with these; made once, each command shares their texts.
struct goto_start_anims
{
  stringx run{"RUN"};
  stringx walk{"WALK"};
  stringx run_wall{"RUN_WALL"};
  stringx walk_wall{"WALK_WALL"};
};

// Built on the first call, so the texts exist whenever a goto is constructed.
const goto_start_anims& goto_start()
{
  static const goto_start_anims anims;
  return anims;
}
} // namespace

goto_ai_loco_command::goto_ai_loco_command(ai_locomotion* o)
    : ai_loco_command(o), run_anim(goto_start().run), walk_anim(goto_start().walk),
      run_wall_anim(goto_start().run_wall), walk_wall_anim(goto_start().walk_wall)
{
  type_name = pstring("GOTO");
}

goto_ai_loco_command* goto_ai_loco_command::acquire(ai_locomotion* o)
{
  return acquire_from<goto_ai_loco_command>(free_goto_ai_loco_command, used_goto_ai_loco_command, o);
}

void goto_ai_loco_command::release() { release_to(this, free_goto_ai_loco_command, used_goto_ai_loco_command); }

// Pooled commands keep old values, so the arrival test is switched back on here along with the new
// order.
void goto_ai_loco_command::setup(const vector3d& dest_in, bool run_in, float radius_in, bool planar, const stringx& ra,
                                 const stringx& wa, const stringx& rwa, const stringx& wwa)
{
  dest = dest_in;
  run = run_in;
  radius = radius_in;
  planar_arrival = planar;
  run_anim = ra;
  walk_anim = wa;
  run_wall_anim = rwa;
  walk_wall_anim = wwa;
  check_arrival = true;
}

// Tries the clip for the surface underfoot, then the other surface's clip of the same gait.
// Running on a wall tries RUN_WALL first and falls back to RUN. If neither starts, no time scale
// is touched.
void goto_ai_loco_command::play_surface_anim(ai_locomotion* o, bool upright_now, bool run_now, const stringx& ra,
                                             const stringx& wa, const stringx& rwa, const stringx& wwa)
{
  const stringx& floor_anim = run_now ? ra : wa;
  const stringx& wall_anim = run_now ? rwa : wwa;
  const bool played = play_command_anim(o, upright_now ? floor_anim : wall_anim) ||
                      play_command_anim(o, upright_now ? wall_anim : floor_anim);
  if (!played)
    return;
  if (entity_anim_tree* t = o->get_my_entity()->get_anim_tree(ai_locomotion::facing_slot))
    t->set_timescale_factor(o->speed_modifier);
  // The rider's clip gets the same speed factor, or it would drift out of step with its mount.
  if (entity* r = o->driver())
    if (entity_anim_tree* t = r->get_anim_tree(ai_locomotion::facing_slot))
      t->set_timescale_factor(o->speed_modifier);
}

// The leg starts where the character stands now, and the arrival test measures from there. After a
// command of the same type the clip in the slot is left running rather than restarted.
void goto_ai_loco_command::going_into_service(ai_loco_command* prev)
{
  in_service = true;
  owner->leg_start = character()->get_abs_position();
  if (same_type(prev, this))
    return;
  upright = stands_upright(character());
  play_surface_anim(owner, upright, run, run_anim, walk_anim, run_wall_anim, walk_wall_anim);
}

void goto_ai_loco_command::going_out_of_service(ai_loco_command* next)
{
  if (!same_type(next, this))
    kill_command_anim();
  in_service = false;
}

// Turns the character toward dest by a limited angle and returns true on arrival. The steps here
// steer; they do not move the body forward themselves.
bool goto_ai_loco_command::process(float dt)
{
  entity* e = character();
  // On passing between floor and wall the command leaves and re-enters service. Null neighbours
  // never match in type, so the old clip is killed and the one for the new surface chosen; the leg
  // also restarts here.
  if (stands_upright(e) != upright)
  {
    going_out_of_service(nullptr);
    going_into_service(nullptr);
  }
  const vector3d pos = e->get_abs_position();
  if (check_arrival && owner->crossed_point(dest, pos, owner->leg_start, radius, owner->xz_movement || planar_arrival))
    return true;
  float rot = owner->get_xz_rotation_to_point(dest);
  if (std::fabs(rot) > command_five_degrees)
  {
    // Near the end the limit grows with the closeness; inside the radius it is the plain rate.
    const float q = (owner->destination - pos).xz_length2() - radius * radius;
    // With a distance of 1.5 and a radius of 0.5, q is 2.25 - 0.25 = 2 and the factor 1.5. A step
    // of 0.1 at a turn rate of 2 then allows 0.3 radians running, or 0.225 walking. The faster
    // turn near the end helps against circling the goal.
    float limit = dt * owner->max_turn_rate * (q > 0.0f ? 1.0f + 1.0f / q : 1.0f);
    if (!owner->running)
      limit *= 0.75f;
    // Clamping the needed angle, rather than turning by the limit, means that even a huge limit
    // close to the goal cannot overshoot the heading.
    if (rot > limit)
      rot = limit;
    if (rot < -limit)
      rot = -limit;
    owner->apply_rotation(rot);
  }
  // Stored after steering, so the next frame's way point lookup receives this frame's position as
  // the previous one.
  owner->last_pos = pos;
  return false;
}

namespace
{
// The routes' debug colours: walks green, turns yellow, zips blue.
constexpr color32 walk_colour{0, 255, 0, 255};
constexpr color32 turn_colour{255, 255, 0, 255};
constexpr color32 zip_colour{0, 128, 255, 255};
constexpr float route_width = 0.05f;

void print_point(const vector3d& at, color32 c, const pstring& type, const vector3d& p)
{
  char text[96];
  // Text longer than 95 characters is cut off, and the buffer stays terminated.
  std::snprintf(text, sizeof text, "%s <%.2f, %.2f, %.2f>", type.unpack_string(), p.x, p.y, p.z);
  ai_print_3d_text(at, c, text);
}
} // namespace

// Returns the point where this command ends, from which a following command's drawing can start.
vector3d goto_ai_loco_command::render(const vector3d& from) const
{
  ai_render_beam(from, dest, walk_colour, route_width);
  ai_render_sphere(dest, radius, walk_colour);
  print_point(from, walk_colour, type_name, dest);
  return dest;
}

pathed_goto_ai_loco_command::pathed_goto_ai_loco_command(ai_locomotion* o) : goto_ai_loco_command(o)
{
  type_name = pstring("PATH_GOTO");
}

pathed_goto_ai_loco_command* pathed_goto_ai_loco_command::acquire(ai_locomotion* o)
{
  return acquire_from<pathed_goto_ai_loco_command>(free_pathed_goto_ai_loco_command, used_pathed_goto_ai_loco_command,
                                                   o);
}

void pathed_goto_ai_loco_command::release()
{
  release_to(this, free_pathed_goto_ai_loco_command, used_pathed_goto_ai_loco_command);
}

// Chooses this frame's dest, then lets the plain goto steer to it. A dest given at setup is
// overwritten on each call by the way point or the locomotion's destination.
bool pathed_goto_ai_loco_command::process(float dt)
{
  dest = owner->destination;
  if (owner->on_goto_path)
  {
    const vector3d pos = character()->get_abs_position();
    // When the path yields no further way point, the character heads straight for the destination
    // from this same frame on.
    if (!owner->nav_path.get_way_point(pos, owner->last_pos, dest))
    {
      owner->on_goto_path = false;
      dest = owner->destination;
    }
    // Moved along during the path, so that the final straight leg starts where the path ended and
    // not where the command began.
    owner->leg_start = pos;
  }
  // Reaching a way point must not finish the command, so arrival is tested only once the path is
  // done.
  check_arrival = !owner->on_goto_path;
  return goto_ai_loco_command::process(dt);
}

// The drawn route and its end come from the path itself, not from dest, which holds just the
// current way point.
vector3d pathed_goto_ai_loco_command::render(const vector3d& from) const
{
  const vector3d end = owner->nav_path.render();
  print_point(from, walk_colour, type_name, end);
  return end;
}

facing_ai_loco_command::facing_ai_loco_command(ai_locomotion* o) : ai_loco_command(o) { type_name = pstring("FACE"); }

facing_ai_loco_command* facing_ai_loco_command::acquire(ai_locomotion* o)
{
  return acquire_from<facing_ai_loco_command>(free_facing_ai_loco_command, used_facing_ai_loco_command, o);
}

void facing_ai_loco_command::release() { release_to(this, free_facing_ai_loco_command, used_facing_ai_loco_command); }

// A direction shorter than about 0.00001 is kept as it is, because normalizing it would divide by
// almost nothing. The sign of the rate is dropped; the turn's sense comes from the angle.
void facing_ai_loco_command::setup_dir(const vector3d& dir, float rate_in)
{
  target = dir.length2() > 1e-10f ? normalized(dir) : dir;
  rate = std::fabs(rate_in);
  target_is_point = false;
}

// Keeps the raw point; it becomes a direction when service begins, because the character may move
// between setup and then.
void facing_ai_loco_command::setup_pos(const vector3d& point, float rate_in)
{
  target = point;
  rate = std::fabs(rate_in);
  target_is_point = true;
}

// Fixes the direction to face for the whole turn. A rate of -1 marks a target that cannot be
// faced, which makes process finish at once and keeps the clip from starting.
void facing_ai_loco_command::going_into_service(ai_loco_command* prev)
{
  in_service = true;
  entity* e = character();
  if (target_is_point)
  {
    target = normalized(target - e->get_abs_position());
    target_is_point = false;
  }
  // Along the surface normal there is nothing to face.
  if (std::fabs(dot(target, normalized(e->get_abs_po().get_y_facing()))) >= 0.995f)
    rate = -1.0f;
  // A driven character's clip is left alone, and after another facing the clip is not started
  // again; anim_playing records whether this command started one.
  if (owner->is_driving() || same_type(prev, this))
  {
    anim_playing = false;
    return;
  }
  anim_playing = rate > 0.0f && play_command_anim(owner, stringx("FACING"));
}

void facing_ai_loco_command::going_out_of_service(ai_loco_command* next)
{
  if (anim_playing && !owner->is_driving() && !same_type(next, this))
  {
    kill_command_anim();
    anim_playing = false;
  }
  in_service = false;
}

// Turns by at most rate * dt per call. With a rate of 2, steps of 0.1 and 0.5 radians to go, it
// turns 0.2, 0.2 and then the remaining 0.1, and returns true on that third call. A zero rate
// finishes at once instead of waiting forever.
bool facing_ai_loco_command::process(float dt)
{
  if (rate <= 0.0f)
    return true;
  const float limit = rate * dt;
  const float diff = owner->get_xz_rotation_to_dir(target);
  float turn = diff;
  bool finished = false;
  if (diff > limit)
    turn = limit;
  else if (diff < -limit)
    turn = -limit;
  else
    finished = true;
  owner->apply_rotation(turn);
  return finished;
}

// Draws a beam one unit long toward the target and returns from unchanged, since turning does not
// move the character.
vector3d facing_ai_loco_command::render(const vector3d& from) const
{
  vector3d toward = target_is_point ? target - from : target;
  if (toward.length2() > 1e-10f)
    toward.normalize();
  ai_render_beam(from, from + toward, turn_colour, route_width);
  ai_print_3d_text(from, turn_colour, type_name.unpack_string());
  return from;
}

zip_ai_loco_command::zip_ai_loco_command(ai_locomotion* o) : ai_loco_command(o) { type_name = pstring("ZIP"); }

zip_ai_loco_command* zip_ai_loco_command::acquire(ai_locomotion* o)
{
  return acquire_from<zip_ai_loco_command>(free_zip_ai_loco_command, used_zip_ai_loco_command, o);
}

void zip_ai_loco_command::release() { release_to(this, free_zip_ai_loco_command, used_zip_ai_loco_command); }

// The zip starts from the named member of a conglomerate. An empty or unknown name leaves the
// whole character as the zipper.
void zip_ai_loco_command::pick_zipper(const stringx& attach_member)
{
  zipper = character();
  if (zipper && zipper->is_a_conglomerate() && attach_member.length())
    if (entity* member = static_cast<conglomerate*>(zipper)->get_member(attach_member))
      zipper = member;
}

// The caller's line is used as given, including any hit it already carries; no collision test is
// made for it later.
void zip_ai_loco_command::setup(const line_info& line_in, const stringx& attach_member, mat_fac* material_in,
                                entity* target_in, float zip_speed_in, float line_speed_in, bool show)
{
  line = line_in;
  aim_at_point = false;
  pick_zipper(attach_member);
  material = material_in;
  target = target_in;
  zip_speed = zip_speed_in;
  line_speed = line_speed_in;
  show_line = show;
}

// Only the end is known here. The start and the collision test wait until service begins, when the
// character's position is current.
void zip_ai_loco_command::setup(const vector3d& point, const stringx& attach_member, mat_fac* material_in,
                                entity* target_in, float zip_speed_in, float line_speed_in, bool show)
{
  line.clear();
  line.end = point;
  aim_at_point = true;
  pick_zipper(attach_member);
  material = material_in;
  target = target_in;
  zip_speed = zip_speed_in;
  line_speed = line_speed_in;
  show_line = show;
}

void zip_ai_loco_command::going_into_service(ai_loco_command*)
{
  in_service = true;
  if (aim_at_point)
  {
    line.start = character()->get_abs_position();
    // The end is pushed 500 units past the point, so the test can strike a surface lying at or
    // just behind it. For a point 10 units away the line becomes 510 long. Without a hit there is
    // a warning and the zip still goes ahead.
    line.end = line.end + normalized(line.end - line.start) * zip_aim_reach;
    if (!line.check_collision(static_cast<int>(zip_cast_flags), false))
      warning("Zipping to a location w/o a collision target!");
  }
  // Before the brain's first vote there is no current goal: the zip belongs to its disable goal.
  ai_interface* brain = owner->owner;
  ai_goal* goal = brain->get_current_goal();
  if (!goal)
    goal = brain->get_disable_goal();
  const vector3d to = line.hit ? line.hit_point : line.end;
  ai_event_line("crawl: %s zips to <%.2f, %.2f, %.2f>", character()->get_name().c_str(), to.x, to.y, to.z);
  // With no hook installed there is no action, and process then reports the command finished on
  // its first call.
  if (!g_ai_service_hooks.acquire_zip_line)
    return;
  zip_line_setup s;
  s.line = line;
  s.zipper = zipper;
  s.material = material;
  s.target = target;
  s.zip_speed = zip_speed;
  s.line_speed = line_speed;
  s.show_line = show_line;
  action = g_ai_service_hooks.acquire_zip_line(goal, s);
  if (action)
    action->going_into_service();
}

// The action decides when the zip is over; a missing one counts as done.
bool zip_ai_loco_command::process(float dt) { return !action || action->frame_advance(dt); }

// The action is stopped before it is released, and the pointers to it, the material and the target
// are cleared so that the pooled command does not keep them until its next use.
void zip_ai_loco_command::going_out_of_service(ai_loco_command*)
{
  if (action)
  {
    action->going_out_of_service();
    action->release();
    action = nullptr;
  }
  material = nullptr;
  target = nullptr;
  in_service = false;
}

vector3d zip_ai_loco_command::render(const vector3d& from) const
{
  // Works on a copy, because update may change the line and rendering must leave the command as it
  // is.
  line_info shown = line;
  shown.update();
  const vector3d end = aim_at_point ? shown.end : shown.hit_point;
  ai_render_beam(from, end, zip_colour, route_width);
  print_point(from, zip_colour, type_name, end);
  return end;
}
