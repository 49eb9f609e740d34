/*
 * Flies a hovering vehicle and keeps its engine sounds, body animations and rider in step with the
 * flight. Each frame process_movement advances the sound, then either idles or turns, picks a move
 * and hands it to adjust_movement; the base's orientation step follows, and the bank pose is set
 * from its result. Entering and leaving service swap the body animation, the pitch limit and the
 * wanted engine loop. That loop does not start at once: a one-shot leaves a wish and a delay,
 * which advance_sound later turns into the loop.
 */
#include "ai/ai_locomotion_helicopter.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float heli_degree = 0.017453292f;
constexpr unsigned int heli_body_flags = 0xa05;
constexpr unsigned int heli_bank_flags = 0x201;

// The order here is that of sound_kind, which indexes the table unchecked; a kind added or moved
// there has to be added or moved here as well.
const pstring& heli_group(int kind)
{
  static const pstring groups[] = {pstring("hover"),      pstring("fly"),         pstring("turbo"),
                                   pstring("accel"),      pstring("decel"),       pstring("bank_left"),
                                   pstring("bank_right"), pstring("turbo_accel"), pstring("turbo_decel")};
  return groups[kind];
}

struct heli_names
{
  pstring walk_pitch{"WALK_PITCH"};
  pstring run_pitch{"RUN_PITCH"};
};

const heli_names& heli_keys()
{
  static const heli_names names;
  return names;
}

// Speed lost in a turn of the given angle: from none at `from` to all `over` past it.
float turn_share(float angle, float from, float over) { return std::max(0.0f, 1.0f - (angle - from) / over); }
} // namespace

ai_locomotion_helicopter::ai_locomotion_helicopter(ai_interface* owner_in) : ai_locomotion_fly(owner_in, HELICOPTER)
{
  max_bank = 1.0471976f;
  max_pitch = walk_pitch;
  pitch_base_forward = true;
  jockey_speed = 10.0f;
  // physics_allows_flight refuses the frame while the component has gravity on, so it goes off
  // here and again on entering service.
  if (entity* e = get_my_entity(); e && e->physical_ifc())
    e->physical_ifc()->set_gravity(false);
}

ai_locomotion_helicopter::~ai_locomotion_helicopter() { stop_loop(); }

ai_locomotion* ai_locomotion_helicopter::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_helicopter(to);
  l->copy(*this);
  return l;
}

void ai_locomotion_helicopter::copy(const ai_locomotion_helicopter& from)
{
  ai_locomotion_fly::copy(from);
  run_pitch = from.run_pitch;
  walk_pitch = from.walk_pitch;
}

void ai_locomotion_helicopter::handle_chunk(chunk_file& f, const stringx& keyword)
{
  static constexpr scaled_float_keyword<ai_locomotion_helicopter> words[] = {
      {"walk_pitch", &ai_locomotion_helicopter::walk_pitch, 1.0f},
      {"walk_pitch_deg", &ai_locomotion_helicopter::walk_pitch, heli_degree},
      {"run_pitch", &ai_locomotion_helicopter::run_pitch, 1.0f},
      {"run_pitch_deg", &ai_locomotion_helicopter::run_pitch, heli_degree},
  };
  // A known word whose number is rejected still counts as read, so the base is asked about unknown
  // words only.
  if (!read_scaled_float(*this, f, keyword, words))
    ai_locomotion_fly::handle_chunk(f, keyword);
}

bool ai_locomotion_helicopter::set_num(const pstring& name, float value)
{
  // The new value does not reach max_pitch here; that is taken from it when service next starts or
  // stops. The jockey lean reads walk_pitch directly.
  if (name == heli_keys().walk_pitch)
    walk_pitch = value;
  else if (name == heli_keys().run_pitch)
    run_pitch = value;
  else
    return ai_locomotion_fly::set_num(name, value);
  return true;
}

bool ai_locomotion_helicopter::get_num(const pstring& name, float& value) const
{
  if (name == heli_keys().walk_pitch)
    value = walk_pitch;
  else if (name == heli_keys().run_pitch)
    value = run_pitch;
  else
    return ai_locomotion_fly::get_num(name, value);
  return true;
}

void ai_locomotion_helicopter::stop_loop()
{
  if (loop_sound)
    sound_interface::stop_sound(loop_sound);
  loop_sound = 0;
}

void ai_locomotion_helicopter::start_sound(sound_kind kind)
{
  // Relies on the three loops standing first in sound_kind.
  const bool loop = kind <= turbo_sound;
  unsigned int& slot = loop ? loop_sound : oneshot_sound;
  // The old loop goes even when the new group is known to fail, so a failed group leaves silence
  // and not the previous engine note.
  if (loop)
    stop_loop();
  if (failed[kind])
    return;
  if (slot)
    sound_interface::stop_sound(slot);
  slot = 0;
  sound_interface* s = get_my_entity()->sound_ifc();
  bool started = s != nullptr;
  // With sound components switched off nothing plays, and that is no failure.
  if (s && sound_interface::sound_interfaces_enabled)
  {
    const sg_entry* entry =
        loop ? s->play_looping_3d_sound_grp(heli_group(kind), 0.0f, 1.0f) : s->play_3d_sound_grp(heli_group(kind), 1.0f, 1.0f);
    started = entry != nullptr;
    slot = entry ? entry->last_sound : 0;
    if (loop)
    {
      loop_volume = 0.0f;
      loop_fade = started ? 1.0f : 0.0f;
      if (started)
        sound_interface::set_sound_volume(slot, 0.0f);
    }
  }
  failed[kind] = !started;
}

void ai_locomotion_helicopter::start_loop(sound_kind kind)
{
  start_sound(kind);
  want_fly_loop = want_hover_loop = want_turbo_loop = want_auto_loop = false;
  loop_delay = 0.0f;
}

void ai_locomotion_helicopter::start_oneshot(sound_kind kind, wish w, float delay)
{
  // The engine loop already playing is left alone until the delay runs out; only then does the
  // wished one replace it.
  start_sound(kind);
  want_fly_loop = w == fly_wish;
  want_hover_loop = w == hover_wish;
  want_turbo_loop = w == turbo_wish;
  want_auto_loop = w == auto_wish;
  loop_delay = delay;
}

void ai_locomotion_helicopter::play_hover_sfx() { start_loop(hover_sound); }
void ai_locomotion_helicopter::play_fly_sfx() { start_loop(fly_sound); }
void ai_locomotion_helicopter::play_turbo_sfx() { start_loop(turbo_sound); }
void ai_locomotion_helicopter::play_turbo_accel_sfx() { start_oneshot(turbo_accel_sound, turbo_wish, 0.75f); }
void ai_locomotion_helicopter::play_turbo_decel_sfx() { start_oneshot(turbo_decel_sound, auto_wish, 0.35f); }

void ai_locomotion_helicopter::play_bank_right_sfx()
{
  start_sound(bank_right_sound);
  loop_delay = 0.0f;
}

void ai_locomotion_helicopter::process_first_frame() { play_hover_sfx(); }

void ai_locomotion_helicopter::advance_sound(float dt)
{
  loop_delay = std::max(0.0f, loop_delay - dt);
  if (loop_delay <= 0.0f)
  {
    // Each play call clears all the wishes, so this fires once per one-shot. The auto wish looks
    // at in_service only now, not when the one-shot began.
    if (want_fly_loop)
      play_fly_sfx();
    else if (want_hover_loop)
      play_hover_sfx();
    else if (want_turbo_loop)
      play_turbo_sfx();
    else if (want_auto_loop)
      in_service ? play_fly_sfx() : play_hover_sfx();
  }
  // A loop the sound system has dropped is forgotten, so that no later call uses its stale handle.
  if (loop_sound && !sound_interface::sound_exists(loop_sound))
  {
    loop_sound = 0;
    return;
  }
  if (loop_fade == 0.0f)
    return;
  loop_volume += 0.5f * loop_fade * dt;
  if (loop_volume >= 1.0f)
  {
    loop_volume = 1.0f;
    loop_fade = 0.0f;
  }
  else if (loop_volume <= 0.0f)
  {
    loop_volume = 0.0f;
    loop_fade = 0.0f;
  }
  sound_interface::set_sound_volume(loop_sound, loop_volume);
  if (loop_volume <= 0.0f && loop_fade == 0.0f)
    stop_loop();
}

entity_anim_tree* ai_locomotion_helicopter::play_with_rider(const char* name, int slot, unsigned int flags,
                                                           bool always_prefix)
{
  const bool mine = owner->play_animation(pstring(name), slot, flags, nullptr, true);
  if (driver())
  {
    const stringx vehicle = owner->get_vehicle_name();
    const stringx full = always_prefix || vehicle.length() ? vehicle + "_" + name : stringx(name);
    play_named_on_driver(pstring(full), slot, flags, true, mine);
  }
  return mine ? get_my_entity()->get_anim_tree(slot) : nullptr;
}

void ai_locomotion_helicopter::init_default_animations(bool force)
{
  if (default_anims_set && !force)
    return;
  entity* e = get_my_entity();
  for (int slot : {facing_slot, primary_d_slot, jockey_slot})
    if (!e->anim_finished(slot))
      e->kill_anim(slot);
  default_anims_set = true;
  play_with_rider("HOVER", facing_slot, heli_body_flags, false);
  for (entity* body : {e, driver()})
    if (entity_anim_tree* t = body ? body->get_anim_tree(facing_slot) : nullptr)
      t->frame_advance(0.0f, false);
}

void ai_locomotion_helicopter::going_into_service()
{
  in_service = true;
  face_before_move = false;
  facing_anim_playing = false;
  play_with_rider("FLY", facing_slot, heli_body_flags, false);
  if (physical_interface* phys = get_my_entity()->physical_ifc())
    phys->set_gravity(false);
  start_oneshot(accel_sound, fly_wish, 0.35f);
  // Reads running, so the caller has to set it before this call, as begin_drive does.
  max_pitch = running ? run_pitch : walk_pitch;
}

void ai_locomotion_helicopter::going_out_of_service()
{
  play_with_rider("HOVER", facing_slot, heli_body_flags, false);
  max_pitch = walk_pitch;
  start_oneshot(decel_sound, hover_wish, 0.35f);
  ai_locomotion_fly::going_out_of_service();
}

void ai_locomotion_helicopter::adjust_jockey_animation(const vector3d& dir, float dt)
{
  ai_locomotion::adjust_jockey_animation(dir, dt);
  const po& placement = get_my_entity()->get_abs_po();
  vector3d side = placement.get_x_facing();
  vector3d ahead = placement.get_facing();
  side.y = ahead.y = 0.0f;
  // With bank_mod at 1, a step straight along the side axis asks for the full max_bank, 60 degrees
  // by default; one 45 degrees off it asks for 0.707 of that, about 42.
  target_bank = max_bank * bank_mod * dot(dir, side.normalize());
  target_pitch = pitch_base_forward ? -walk_pitch * dot(dir, ahead.normalize()) : walk_pitch * dir.y;
}

// The share of full speed kept while the aim is off the nose. Close to the aim or avoiding, it
// falls from 10 degrees to nothing at 55: at 32.5 it is 1 - 22.5 / 45 = 0.5. Beyond 30 units and
// not avoiding, a 90 degree turn leaves 1 - 60 / 150 = 0.6 walking and none running. Driving at 45
// degrees, not running, leaves 1 - 30 / 45 = 0.33.
float ai_locomotion_helicopter::speed_factor(float angle, float length) const
{
  constexpr float ten = 10.0f * heli_degree;
  constexpr float fifteen = 15.0f * heli_degree;
  constexpr float thirty = 30.0f * heli_degree;
  constexpr float forty_five = 45.0f * heli_degree;
  if (!driving && (avoiding || length <= 15.0f) && angle > ten)
    return turn_share(angle, ten, forty_five);
  if (!driving && length > 30.0f && angle > thirty)
    return turn_share(angle, thirty, (running ? 60.0f : 150.0f) * heli_degree);
  if ((driving || length > 10.0f) && angle > fifteen)
    return turn_share(angle, fifteen, running ? fifteen : forty_five);
  return 1.0f;
}

void ai_locomotion_helicopter::fly(const vector3d& p, float dt)
{
  last_pos = p;
  // The turn comes first because the move below is laid along the facing it leaves.
  turn_and_bank(p, dt, 1.0f, false);
  vector3d dir = driving ? drive_dir : cur_target - p;
  // Driving, dir is a pure direction and is brought back to unit length once flattened; otherwise
  // its length is the distance left and must stay.
  if (xz_movement)
  {
    dir.y = 0.0f;
    if (driving)
      dir.normalize();
  }
  const float length = dir.length();
  // Has to run before the test below, which reads the speed it updates. That test also keeps the
  // later division by length away from zero.
  process_thrusters(dt);
  if (newtonian ? speed <= 0.0f : length <= 1e-5f)
    return;
  vector3d move = velocity * dt;
  if (!newtonian)
  {
    float step = speed_modifier * dt * (running ? run_speed : walk_speed);
    if (!driving)
      step = std::min(step, length);
    const float angle = std::fabs(driving ? get_xz_rotation_to_dir(drive_dir) : get_xz_rotation_to_point(cur_target));
    move = dir * (speed_factor(angle, length) * step / length);
    target_pitch = pitch_base_forward ? -max_pitch : max_pitch * normalized(move).y;
    // It always moves where it faces, and turns toward its aim at the limited rate.
    move = onto_facing(move);
  }
  adjust_movement(move, dt);
  entity* e = get_my_entity();
  if (dt > 0.0f)
  {
    velocity = move_velocity;
    speed = velocity.length();
    cap_velocity();
  }
  else
  {
    velocity = vector3d{0.0f, 0.0f, 0.0f};
    speed = 0.0f;
  }
  conditional_compute_sector(e->get_primary_region(), e->get_abs_position());
}

bool ai_locomotion_helicopter::process_movement(float dt)
{
  // Runs before the physics test, so the engine keeps fading and switching even in frames where
  // the flyer does not fly.
  advance_sound(dt);
  if (!physics_allows_flight())
    return false;
  const vector3d p = get_my_entity()->get_abs_position();
  bool result = true;
  if (!in_service)
  {
    // While jockeying, the lean set by adjust_jockey_animation has to survive until the
    // orientation step.
    if (!jockeying)
      target_bank = target_pitch = 0.0f;
    last_pos = p;
    adjust_movement(vector3d{0.0f, 0.0f, 0.0f}, dt);
  }
  else
  {
    if (driving)
      avoiding = false;
    // A driven flyer has no destination to reach and so never reports arrival; an arriving one
    // skips fly for this frame.
    result = !driving && aim_and_arrive(p);
    if (!result)
      fly(p, dt);
  }
  // Kept from before the base's step, since show_bank needs both values to see the bank change
  // side.
  const float old_bank = cur_bank;
  ai_locomotion_fly::process_movement(dt);
  show_bank(old_bank);
  return result;
}

void ai_locomotion_helicopter::show_bank(float old_bank)
{
  // With a max_bank of 60 degrees the sound plays when the target reaches 39 and the bank itself
  // is past 15. It is armed again only once the bank is back within 15, so one long turn sounds
  // once.
  const float full = std::fabs(max_bank);
  if (std::fabs(cur_bank) <= 0.25f * full)
    bank_sound_armed = true;
  else if (bank_sound_armed && std::fabs(target_bank) >= 0.65f * full)
  {
    if (target_bank > 0.0f)
      play_bank_right_sfx();
    else
    {
      start_sound(bank_left_sound);
      loop_delay = 0.0f;
    }
    bank_sound_armed = false;
  }
  if (!animation_banking || cur_bank == old_bank)
    return;
  if (cur_bank == 0.0f)
  {
    kill_slot(primary_d_slot);
    return;
  }
  entity* e = get_my_entity();
  entity* rider = driver();
  // True on leaving zero as well as on crossing it; staying on one side only moves the pose
  // already there.
  if ((old_bank >= 0.0f && cur_bank < 0.0f) || (old_bank <= 0.0f && cur_bank > 0.0f))
  {
    play_with_rider(cur_bank > 0.0f ? "BANK_RIGHT" : "BANK_LEFT", primary_d_slot, heli_bank_flags, true);
    // A pose scrubbed by the bank, not played.
    for (entity* body : {e, rider})
      if (entity_anim_tree* t = body ? body->get_anim_tree(primary_d_slot) : nullptr)
        t->set_timescale_factor(0.0f);
  }
  // A bank of 30 degrees out of 60 shows the clip at half its end time. The cap keeps the pose
  // just short of the end.
  const float f = std::clamp(std::fabs(cur_bank) / full, 0.0f, 0.99f);
  for (entity* body : {e, rider})
    if (body && !body->anim_finished(primary_d_slot))
      if (entity_anim_tree* t = body->get_anim_tree(primary_d_slot))
        t->set_time(f * t->get_control_a().end);
}
