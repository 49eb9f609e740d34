/*
 * Exercises engine services through goals that vote, set up on entering service and do their work
 * in frame_advance, which ends in the base class's step. The path, gun and zip goals wait for an
 * arrival or a finished action before their timers run, so those timers measure pauses and not
 * whole cycles. The gun and drive goals change things outside themselves, such as aimers and the
 * hero's brain, and undo that in going_out_of_service. The movement goals share one direction; the
 * other goals keep their state to themselves.
 */
#include "enemies/misc/dev_test_ai_goals.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/gun_ai_actions.h"
#include "core/transform.h"
#include "enemies/class_wide_value.h"
#include "enemies/enemy_goal.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "items/gun.h"
#include "world/intersection_queries.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float high_vote = 10.0f;
constexpr unsigned int idle_play_flags = 0x805;
constexpr unsigned int gun_aim_play_flags = 0xa05;
constexpr unsigned int blend_play_flags = 5;

void play_idle(ai_interface& ai) { ai.play_animation("IDLE", 0, idle_play_flags, nullptr, true); }

// The vector made unit unless it is (almost) zero.
vector3d unit_unless_tiny(const vector3d& v)
{
  // The limit applies to the squared length, so vectors up to 0.00001 long come back unscaled and
  // the division never meets zero.
  const float l2 = v.length2();
  return l2 > 1e-10f ? v * (1.0f / std::sqrt(l2)) : v;
}

// The axis with its vertical part dropped, made unit unless it is (almost) vertical.
vector3d flattened(vector3d v)
{
  v.y = 0.0f;
  return unit_unless_tiny(v);
}

// The named item when it is a gun; null otherwise.
gun* gun_item(entity& e, const char* id)
{
  item* i = e.find_item_by_id(stringx(id));
  // The handheld test has to come before the cast to handheld_item, and the gun test before the
  // cast to gun; each cast relies on the check to its left.
  return i && i->is_a_handheld_item() && static_cast<handheld_item*>(i)->is_a_gun() ? static_cast<gun*>(i) : nullptr;
}

} // namespace

cover_test_ai_goal::cover_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("cover_test"); }

ai_goal* cover_test_ai_goal::make_copy(ai_interface* to) const { return new cover_test_ai_goal(to); }

float cover_test_ai_goal::calculate_priority(float) { return priority = high_vote; }

float cover_test_ai_goal::frame_advance(float dt)
{
  const auto& attackers = owner->get_attackers();
  // Waiting for arrival keeps the character on its way to one cover point instead of picking
  // another every frame. With no attackers, or no cover found, it stays where it is.
  if (owner->reached_dest() && !attackers.empty())
    if (const entity* first = attackers.front()->get_my_entity())
    {
      vector3d point;
      if (owner->find_cover_pt(first->get_abs_position(), point))
        owner->goto_position(point, 1.0f, true, true, false);
    }
  return ai_goal::frame_advance(dt);
}

movement_test_ai_goal::movement_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("movement_test");
}

vector3d& movement_test_ai_goal::mdir()
{
  // Built on the first call, so the starting direction is set once and later goals pick up
  // wherever the turning has got to.
  static class_wide_value<vector3d> shared(vector3d{0.0f, 0.0f, 1.0f});
  return shared.get();
}

ai_goal* movement_test_ai_goal::make_copy(ai_interface* to) const { return new movement_test_ai_goal(to); }

float movement_test_ai_goal::calculate_priority(float) { return priority = high_vote; }

void movement_test_ai_goal::going_into_service()
{
  in_service = true;
  play_idle(*owner);
}

float movement_test_ai_goal::frame_advance(float dt)
{
  po turn;
  // An eighth of a turn per second: a dt of 0.1 turns by about 0.079 radians, or 4.5 degrees.
  // Every running goal adds its own turn to the shared direction, so two at once turn it twice as
  // fast.
  turn.set_rotate_y(0.25f * 3.1415927f * dt);
  mdir() = turn.non_affine_slow_xform(mdir());
  owner->jockey_to(get_my_entity()->get_abs_position() + mdir() * 10.0f);
  return ai_goal::frame_advance(dt);
}

path_test_ai_goal::path_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("path_test"); }

ai_goal* path_test_ai_goal::make_copy(ai_interface* to) const { return new path_test_ai_goal(to); }

float path_test_ai_goal::calculate_priority(float) { return priority = high_vote; }

void path_test_ai_goal::going_into_service()
{
  in_service = true;
  play_idle(*owner);
  // Clearing this makes a goal that was interrupted on its way serve a full wait when it returns,
  // instead of treating an unrelated arrival as its own.
  going = false;
  wait_timer = wait_time;
}

float path_test_ai_goal::frame_advance(float dt)
{
  if (!going)
  {
    count_down(wait_timer, dt);
    const entity* hero = world_hero();
    // Without a hero the timer stays run out, so the walk starts on the first frame that has one.
    // The position is taken once, and a hero who moves on is not followed until the next walk.
    if (wait_timer <= 0.0f && hero)
    {
      owner->goto_position(hero->get_abs_position(), 2.0f, true, true, false);
      going = true;
    }
  }
  else if (owner->reached_dest())
  {
    going = false;
    wait_timer = wait_time;
  }
  return ai_goal::frame_advance(dt);
}

gun_test_ai_goal::gun_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("gun_test"); }

ai_goal* gun_test_ai_goal::make_copy(ai_interface* to) const { return new gun_test_ai_goal(to); }

float gun_test_ai_goal::calculate_priority(float)
{
  return priority = owner->get_current_threat().get_entity() ? 1.0f : 0.0f;
}

void gun_test_ai_goal::aim_at_threat()
{
  const entity* threat = owner->get_current_threat().get_entity();
  if (!threat)
    return;
  // Both arms get the target whether or not they hold a gun; an arm without an aimer is passed
  // over. Called every frame, this keeps the aim on a moving threat.
  for (const char* arm : {"R_ARM", "L_ARM"})
    if (ai_auto_aim* a = owner->get_aimer(pstring(arm)))
      a->set_target(threat->get_abs_position());
}

void gun_test_ai_goal::going_into_service()
{
  in_service = true;
  play_idle(*owner);
  entity* me = get_my_entity();
  // Ties each hand's gun to its animation, slot and aimer. The same item names, slots and arms
  // appear again in going_out_of_service, and a change here must be made there too.
  const struct
  {
    const char* item;
    const char* anim;
    int slot;
    const char* arm;
  } hands[] = {{"r_gun", "GUN_AIM_R", 4, "R_ARM"}, {"l_gun", "GUN_AIM_L", 5, "L_ARM"}};
  for (const auto& h : hands)
  {
    // A hand without a gun gets no aiming animation and its aimer is not switched on.
    gun* g = gun_item(*me, h.item);
    if (!g)
      continue;
    owner->play_animation(h.anim, h.slot, gun_aim_play_flags, nullptr, true);
    if (ai_auto_aim* a = owner->get_aimer(pstring(h.arm)))
      a->set_active(true);
    if (!g->is_targeting())
      g->activate_targeting();
  }
  aim_at_threat();
  fire_timer = volley_pause;
  // The first volley is a burst; fire_volley flips this after each one.
  burst_mode = true;
}

// Gives each gun found an action of its own, so the two hands fire side by side. With no gun at
// all no action is added, yet the pause still restarts, and the guns are looked up again after
// another 3 seconds.
void gun_test_ai_goal::fire_volley()
{
  entity* me = get_my_entity();
  for (const char* id : {"r_gun", "l_gun"})
  {
    gun* g = gun_item(*me, id);
    if (!g)
      continue;
    fire_gun_ai_action* f = fire_gun_ai_action::acquire(this);
    f->weapon = g;
    f->aimer = nullptr;
    f->cocking = false;
    // One limit is set and the other left at zero: a burst has 3 shots and no time, a stream no
    // shot count and 2 seconds.
    f->shot_count = burst_mode ? burst_shots : 0;
    f->fire_time = burst_mode ? 0.0f : stream_time;
    add_action(f);
  }
  // Flipped after the loop, so that both hands fire the same kind of volley.
  burst_mode = !burst_mode;
  fire_timer = volley_pause;
}

float gun_test_ai_goal::frame_advance(float dt)
{
  aim_at_threat();
  // The timer is reset when a volley starts but stands still while its actions run, which makes
  // the pause count from their end.
  if (!has_actions())
  {
    count_down(fire_timer, dt);
    if (fire_timer <= 0.0f)
      fire_volley();
  }
  return ai_goal::frame_advance(dt);
}

// Undoes what going_into_service set up. The aimers go off without asking about guns, as a gun may
// have left the hand since; slot 0 holds the idle and slots 4 and 5 the aiming animations.
void gun_test_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  for (const char* arm : {"R_ARM", "L_ARM"})
    if (ai_auto_aim* a = owner->get_aimer(pstring(arm)))
      a->set_active(false);
  entity* me = get_my_entity();
  for (const char* id : {"r_gun", "l_gun"})
    if (gun* g = gun_item(*me, id); g && g->is_targeting())
      g->deactivate_targeting();
  for (int slot : {0, 4, 5})
    me->kill_anim(slot);
}

anim_test_ai_goal::anim_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("anim_test"); }

ai_goal* anim_test_ai_goal::make_copy(ai_interface* to) const { return new anim_test_ai_goal(to); }

float anim_test_ai_goal::calculate_priority(float) { return priority = high_vote; }

void anim_test_ai_goal::going_into_service()
{
  entity* me = get_my_entity();
  if (animation_interface* anims = me->animation_ifc())
  {
    const stringx a = anims->extract_random_anim_info_id_map_anim(pstring("FLY_ASCEND"), nullptr, nullptr, nullptr, nullptr);
    const stringx b = anims->extract_random_anim_info_id_map_anim(pstring("FLY_FORWARD"), nullptr, nullptr, nullptr, nullptr);
    me->kill_anim(blend_slot);
    // Both animations are needed for the blend; if either name is empty the slot stays cleared.
    // The current weights are passed in, so a goal that returns to service goes on from where its
    // sweep stopped.
    if (a.length() > 0 && b.length() > 0)
      me->play_anim(blend_slot, a, b, blend_a, blend_b, 0.0f, blend_play_flags, -1);
  }
  in_service = true;
}

namespace
{
// One weight's step; at either end it is held there and its sweep turns round.
void sweep(float& weight, float& speed, float dt)
{
  // At speed 1 a full sweep takes 10 seconds. A weight of 0.005 at speed -1 with a dt of 0.1 would
  // reach -0.005, so it is held at 0 and the speed becomes 1. Without the hold, a shorter next
  // step could leave it below zero and turn it round again.
  weight += 0.1f * speed * dt;
  if (weight <= 0.0f)
  {
    weight = 0.0f;
    speed = -speed;
  }
  else if (weight >= 1.0f)
  {
    weight = 1.0f;
    speed = -speed;
  }
}
} // namespace

float anim_test_ai_goal::frame_advance(float dt)
{
  sweep(blend_a, blend_speed_a, dt);
  sweep(blend_b, blend_speed_b, dt);
  // The weights start at 1 and 0 and move at equal and opposite speeds, so they add up to about 1
  // throughout.
  if (entity_anim_tree* tree = get_my_entity()->get_anim_tree(blend_slot))
    tree->set_blend(blend_a, blend_b);
  return ai_goal::frame_advance(dt);
}

void drive_control_button::update()
{
  // A delta of 0.8 is a press, -0.8 a release and 0.3 neither. Both flags are rewritten on each
  // call, so an edge lasts until the next update and must be acted on before it.
  const float delta = ai_control_delta(control);
  pressed = delta >= 0.5f;
  released = delta <= -0.5f;
}

drive_test_ai_goal::drive_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("drive_test"); }

ai_goal* drive_test_ai_goal::make_copy(ai_interface* to) const { return new drive_test_ai_goal(to); }

float drive_test_ai_goal::calculate_priority(float) { return priority = high_vote; }

void drive_test_ai_goal::going_into_service()
{
  in_service = true;
  owner->stop_movement(false);
  vertical_thruster = left_thruster = right_thruster = forward_thruster = back_thruster = 0;
  // This disable must be matched by the pop in going_out_of_service, or the hero's brain would
  // stay off after the test.
  if (ai_interface* hero = world_hero_brain())
    hero->push_disable();
}

void drive_test_ai_goal::going_out_of_service()
{
  if (ai_interface* hero = world_hero_brain())
    hero->pop_disable();
  owner->stop_movement(false);
  ai_goal::going_out_of_service();
}

void drive_test_ai_goal::press_buttons()
{
  // All buttons are updated before any is acted on, so every edge below belongs to the same frame.
  for (drive_control_button* b : {&end_drive_button, &drive_button, &drive_alt_button, &physics_button, &brake_button})
    b->update();
  if (drive_button.pressed)
    owner->begin_drive(false);
  if (drive_alt_button.pressed)
    owner->begin_drive(true);
  if (end_drive_button.pressed)
    owner->end_drive();
  if (physics_button.pressed)
    owner->engage_newtonian_physics(!owner->newtonian_physics_engaged());
  // Brakes work while held: the press puts them on and the release takes them off, unlike the
  // physics button, which toggles on each press.
  if (brake_button.pressed)
    owner->engage_brakes(0.5f);
  else if (brake_button.released)
    owner->disengage_brakes();
}

void drive_test_ai_goal::push_thrusters(float v, float ch, float cv, const vector3d& forward, const vector3d& side)
{
  constexpr float push = 0.25f;
  constexpr float thrust_time = 0.25f;
  // Strength grows with the stick: 0.5 gives 10 and a full 1 gives 20. The returned id is kept and
  // handed in again on the next push.
  const auto thrust = [&](unsigned int& id, const vector3d& dir, float value) {
    id = owner->set_thruster(id, dir, 20.0f * std::fabs(value), thrust_time);
  };
  const vector3d up{0.0f, 1.0f, 0.0f};
  // Values between -0.25 and 0.25 push nothing, which absorbs a stick that rests off centre.
  // Negative v pushes forward and negative cv pushes up.
  if (v <= -push)
    thrust(forward_thruster, forward, v);
  else if (v >= push)
    thrust(back_thruster, -forward, v);
  if (cv <= -push)
    thrust(vertical_thruster, up, cv);
  else if (cv >= push)
    thrust(vertical_thruster, -up, cv);
  if (ch <= -push)
    thrust(left_thruster, -side, ch);
  else if (ch >= push)
    thrust(right_thruster, side, ch);
}

float drive_test_ai_goal::frame_advance(float dt)
{
  const float h = ai_control_state(195);
  const float v = ai_control_state(194);
  const float ch = ai_control_state(197);
  const float cv = ai_control_state(196);
  press_buttons();
  const po& frame = get_my_entity()->get_abs_po();
  const vector3d forward = flattened(frame.get_z_facing());
  const vector3d side = flattened(frame.get_x_facing());
  if (!owner->newtonian_physics_engaged())
    owner->set_drive_dir(unit_unless_tiny(forward + vector3d{0.0f, 2.0f * v, 0.0f}));
  else
    push_thrusters(v, ch, cv, forward, side);
  // The side axis turns with the character and stays a quarter turn ahead, so the turn goes on for
  // as long as the stick is held. Near the centre it faces its own heading, which stops the turn.
  if (h >= 0.25f)
    owner->face_dir(frame.get_x_facing(), 0.85f * std::fabs(h));
  else if (h <= -0.25f)
    owner->face_dir(-frame.get_x_facing(), 0.85f * std::fabs(h));
  else
    owner->face_dir(frame.get_z_facing(), 2.0f);
  return ai_goal::frame_advance(dt);
}

zip_test_ai_goal::zip_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("zip_test"); }

ai_goal* zip_test_ai_goal::make_copy(ai_interface* to) const { return new zip_test_ai_goal(to); }

float zip_test_ai_goal::calculate_priority(float) { return priority = 1.0f; }

void zip_test_ai_goal::going_into_service()
{
  in_service = true;
  play_idle(*owner);
  zip_timer = 5.0f;
}

float zip_test_ai_goal::frame_advance(float dt)
{
  if (!has_actions())
  {
    zip_timer -= dt;
    if (zip_timer <= 0.0f)
    {
      // Reset before the line is tested, so a miss waits another 3 seconds instead of testing
      // every frame.
      zip_timer = 3.0f;
      const entity* me = get_my_entity();
      zip_line_setup s;
      s.line.start = me->get_abs_position();
      s.line.end = s.line.start + me->get_abs_po().get_y_facing() * 1000.0f;
      // The hook is tested because it may be unset; in that case, or when nothing is hit within
      // 1000 units, no action is added.
      if (s.line.check_collision(0x2003, false) && g_ai_service_hooks.acquire_zip_line)
      {
        s.zip_speed = 25.0f;
        s.line_speed = 15.0f;
        s.show_line = true;
        add_action(g_ai_service_hooks.acquire_zip_line(this, s));
      }
    }
  }
  return ai_goal::frame_advance(dt);
}

crawl_test_ai_goal::crawl_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("crawl_test"); }

ai_goal* crawl_test_ai_goal::make_copy(ai_interface* to) const { return new crawl_test_ai_goal(to); }

float crawl_test_ai_goal::calculate_priority(float) { return priority = 1.01f; }

void crawl_test_ai_goal::going_into_service()
{
  in_service = true;
  play_idle(*owner);
}

float crawl_test_ai_goal::frame_advance(float dt)
{
  if (const entity* hero = world_hero())
  {
    const vector3d at = hero->get_abs_position();
    // The order is renewed every frame while the hero is 4 or more units away, so the path follows
    // a moving hero. Closer in, only the facing is kept up.
    if ((at - get_my_entity()->get_abs_position()).length() >= 4.0f)
    {
      owner->goto_position(at, 2.0f, false, true, false);
      if (ai_locomotion* l = owner->get_locomotion())
        l->set_speed_modifier(2.0f);
    }
    owner->face_point(at, 0.5f);
  }
  return ai_goal::frame_advance(dt);
}
