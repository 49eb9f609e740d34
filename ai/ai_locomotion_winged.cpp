/*
 * Flies a winged creature toward its target and blends two flight animations to match how it
 * really moved. Each frame process_movement aims and flies, or lets the climb die away when out of
 * service, then hands the distance moved to adjust_animation. That picks the pair and weights from
 * the slope of the motion, and play_blend starts them on the creature and its rider. Speeds and
 * loop counts sit in two tables that the file keywords, the script names and copy share.
 */
#include "ai/ai_locomotion_winged.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Indexed by anim_a and anim_b, so the order must match the FLY_ constants.
const char* const ai_locomotion_winged::fly_anims[8] = {"FLY_IDLE",           "FLY_FORWARD", "FLY_FORWARD_FLAP",
                                                        "FLY_FORWARD_45_UP",  "FLY_FORWARD_45_DOWN",
                                                        "FLY_ASCEND",         "FLY_DESCEND", "FLY_BACKWARD"};

namespace
{
constexpr unsigned int winged_anim_flags = 0xa05;

// The share of a direction that climbs or dives: 0 level, 0.5 at 45 degrees, 1 straight.
float climb_share(const vector3d& d)
{
  // Expects a unit vector. Straight up gives 0.5 * (1 - 0) + 0.5 = 1 and level flight 0.5 * (0 -
  // 1) + 0.5 = 0; a longer vector would leave the range of 0 to 1. The sign of the climb is lost,
  // so callers look at d.y themselves.
  return 0.5f * (std::fabs(d.y) - std::sqrt(d.x * d.x + d.z * d.z)) + 0.5f;
}

// A random variant's file of the name from the entity's table; empty without one.
stringx flight_variant(entity* e, const pstring& name)
{
  animation_interface* anims = e ? e->animation_ifc() : nullptr;
  return anims ? anims->extract_random_anim_info_id_map_anim(name, nullptr, nullptr, nullptr, nullptr) : stringx();
}

// The value truncated toward zero, at least 1 (0 for no number, before the raise).
int at_least_one(float value)
{
  // The clamp keeps the conversion within what an int can hold, and no number is caught first
  // because clamping would not remove it. 2.9 becomes 2, and 0.4 becomes 0 and is then raised to
  // 1.
  const int truncated = std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -2e9f, 2e9f));
  return std::max(truncated, 1);
}

struct winged_float
{
  // word is the keyword in the file, name the one scripts use.
  const char* word;
  const char* name;
  float ai_locomotion_winged::* value;
};

// A row added here is at once read from files, copied, and open to scripts.
constexpr winged_float winged_floats[] = {
    {"blend_speed", "BLEND_SPEED", &ai_locomotion_winged::blend_speed},
    {"air_brakes", "AIR_BRAKES", &ai_locomotion_winged::air_brakes},
    {"forward_speed", "FORWARD_SPEED", &ai_locomotion_winged::forward_speed},
    {"backward_speed", "BACKWARD_SPEED", &ai_locomotion_winged::backward_speed},
    {"up_speed", "UP_SPEED", &ai_locomotion_winged::up_speed},
    {"down_speed", "DOWN_SPEED", &ai_locomotion_winged::down_speed},
    {"turn_factor", "TURN_FACTOR", &ai_locomotion_winged::turn_factor},
};

struct winged_int
{
  const char* word;
  const char* name;
  int ai_locomotion_winged::* value;
};

constexpr winged_int winged_ints[] = {
    {"min_flap_loop", "MIN_FLAP_LOOP", &ai_locomotion_winged::min_flap_loop},
    {"flap_loop_mod", "FLAP_LOOP_MOD", &ai_locomotion_winged::flap_loop_mod},
    {"soar_loop_mod", "SOAR_LOOP_MOD", &ai_locomotion_winged::soar_loop_mod},
};

// The named values' packed names, in the table's order.
template <class Row, std::size_t N>
std::vector<pstring> packed_names(const Row (&rows)[N])
{
  std::vector<pstring> names;
  for (const Row& row : rows)
    names.emplace_back(row.name);
  return names;
}

// Entry i belongs to row i of winged_floats; set_num and get_num rely on that.
const std::vector<pstring>& winged_float_names()
{
  static const std::vector<pstring> names = packed_names(winged_floats);
  return names;
}

const std::vector<pstring>& winged_int_names()
{
  static const std::vector<pstring> names = packed_names(winged_ints);
  return names;
}
} // namespace

ai_locomotion_winged::ai_locomotion_winged(ai_interface* owner_in) : ai_locomotion_fly(owner_in, WINGED)
{
  max_pitch = 0.0f;
  // Gravity would pull against the flight, which sets the height itself. An entity without physics
  // needs nothing.
  if (entity* e = get_my_entity(); e && e->physical_ifc())
    e->physical_ifc()->set_gravity(false);
}

ai_locomotion* ai_locomotion_winged::make_copy(ai_interface* to) const
{
  auto* l = new ai_locomotion_winged(to);
  l->copy(*this);
  return l;
}

void ai_locomotion_winged::copy(const ai_locomotion_winged& from)
{
  ai_locomotion_fly::copy(from);
  for (const winged_float& f : winged_floats)
    this->*(f.value) = from.*(f.value);
  for (const winged_int& f : winged_ints)
    this->*(f.value) = from.*(f.value);
}

// The winged words are tried first and the rest go to the flying base. Loop counts are raised to
// at least 1, since two of them divide the random number in adjust_animation.
void ai_locomotion_winged::handle_chunk(chunk_file& f, const stringx& keyword)
{
  for (const winged_float& row : winged_floats)
    if (keyword == row.word)
    {
      serial_in(f, &(this->*(row.value)));
      return;
    }
  for (const winged_int& row : winged_ints)
    if (keyword == row.word)
    {
      int v = 0;
      serial_in(f, &v);
      this->*(row.value) = std::max(v, 1);
      return;
    }
  ai_locomotion_fly::handle_chunk(f, keyword);
}

bool ai_locomotion_winged::set_num(const pstring& name, float value)
{
  const std::vector<pstring>& floats = winged_float_names();
  for (std::size_t i = 0; i < floats.size(); ++i)
    if (name == floats[i])
    {
      this->*(winged_floats[i].value) = value;
      return true;
    }
  const std::vector<pstring>& ints = winged_int_names();
  for (std::size_t i = 0; i < ints.size(); ++i)
    if (name == ints[i])
    {
      // Raised to 1 as the file keywords are: the chance divisors must not be 0.
      this->*(winged_ints[i].value) = at_least_one(value);
      return true;
    }
  return ai_locomotion_fly::set_num(name, value);
}

// Loop counts come back as floats and in their raised form, so a count set to 0 reads as 1.
bool ai_locomotion_winged::get_num(const pstring& name, float& value) const
{
  const std::vector<pstring>& floats = winged_float_names();
  for (std::size_t i = 0; i < floats.size(); ++i)
    if (name == floats[i])
    {
      value = this->*(winged_floats[i].value);
      return true;
    }
  const std::vector<pstring>& ints = winged_int_names();
  for (std::size_t i = 0; i < ints.size(); ++i)
    if (name == ints[i])
    {
      value = static_cast<float>(this->*(winged_ints[i].value));
      return true;
    }
  return ai_locomotion_fly::get_num(name, value);
}

bool ai_locomotion_winged::set_destination(const vector3d& point, float radius, bool run, bool use_path, bool force)
{
  if (!ai_locomotion_fly::set_destination(point, radius, run, use_path, force))
    return false;
  hovering = !in_service;
  return true;
}

// Eases the vertical step toward the wanted one at the air brake rate, so climbs and dives do not
// start or stop at once. With a rate of 2 and a dt of 0.05 the change is 0.1 at most. A rate of 0
// or less takes the wanted value directly.
float ai_locomotion_winged::adjust_vert_movement(float wanted, float dt)
{
  const float rate = air_brakes * air_brakes_mod;
  vert_move = rate > 0.0f ? approach(vert_move, wanted, rate * dt) : wanted;
  return vert_move;
}

void ai_locomotion_winged::fly(const vector3d& p, float dt)
{
  // Kept from before the move, because process_movement subtracts it afterwards to get the
  // distance really covered.
  last_pos = p;
  turn_and_bank(p, dt, turn_factor * turn_factor_mod, true);
  vector3d dir = cur_target - p;
  // A driven creature has no target to aim at, so it flies level along its facing.
  if (driving)
  {
    dir = get_my_entity()->get_abs_po().get_facing();
    dir.y = 0.0f;
    dir.normalize();
  }
  if (xz_movement)
  {
    dir.y = 0.0f;
    if (driving)
      dir.normalize();
  }
  const float length = dir.length();
  // Already on the target: there is no direction to normalize, and the frame passes without a
  // step.
  if (length <= 1e-5f)
    return;
  if (!driving)
    dir /= length;
  const float t = climb_share(dir);
  const float vertical = dir.y > 0.0f ? up_speed * up_speed_mod : down_speed * down_speed_mod;
  // Mixes level and vertical speed by the slope. With modifiers of 1, a forward speed of 10 and an
  // up speed of 4, a 45 degree climb has t = 0.5 and flies at 7.
  const float flight_speed = (1.0f - t) * forward_speed * forward_speed_mod + t * vertical;
  float step = dt * flight_speed * speed_modifier;
  // Caps the step at the distance left so that the target is not overshot. When driven, length is
  // that of a direction and says nothing about distance.
  if (!driving)
    step = std::min(step, length);
  const vector3d along = onto_facing(dir * step);
  // The level part is used as it is and the vertical part goes through the air brakes. Collisions
  // are handled last, on the step that will really be made.
  vector3d move{along.x, adjust_vert_movement(along.y, dt), along.z};
  const float radius = 0.75f * get_my_entity()->get_radius();
  handle_collisions(&move, radius > 0.0f ? radius : 1.0f);
  move_entity(move, dt);
}

bool ai_locomotion_winged::process_movement(float dt)
{
  if (!physics_allows_flight())
    return false;
  entity* e = get_my_entity();
  const vector3d p = e->get_abs_position();
  bool result = true;
  if (!in_service)
  {
    target_bank = 0.0f;
    last_pos = p;
    // Out of service the remembered vertical step fades to 0, so the next flight does not start
    // with an old climb.
    adjust_vert_movement(0.0f, dt);
  }
  else
  {
    // A driven creature skips the arrival test and so reports false on each frame in service.
    result = !driving && aim_and_arrive(p);
    if (!result)
      fly(p, dt);
  }
  // Runs out of service too, which lets a waiting creature settle into its hover.
  adjust_animation(e->get_abs_position() - last_pos, dt);
  ai_locomotion_fly::process_movement(dt);
  return result;
}

// Turns the motion into vert_blend, from -1 for a dive to 1 for a climb, with level flight near 0.
// Its size picks the pair of animations and their weights. A change of pair, or an animation that
// ended, starts the blend anew; otherwise the weights alone are updated.
void ai_locomotion_winged::adjust_animation(const vector3d& moved, float dt)
{
  entity* e = get_my_entity();
  hovering = moved.length() < 0.001f;
  // A hover is treated as a straight climb, which drives vert_blend to 1; there FLY_IDLE takes the
  // place of FLY_ASCEND.
  const vector3d m = hovering ? vector3d{0.0f, 1.0f, 0.0f} : normalized(moved);
  bool changed = e->anim_finished(facing_slot);
  const float s = climb_share(m);
  vert_blend = approach(vert_blend, m.y > 0.0f ? s : -s, dt * blend_speed * blend_speed_mod);
  const int old_a = anim_a;
  const int old_b = anim_b;
  const bool rising = vert_blend >= 0.0f;
  if (std::fabs(vert_blend) >= 0.5f)
  {
    // The steep half mixes the 45 degree animation with the vertical one: at 0.75 each weighs 0.5.
    // At exactly 0.5 the 45 degree one has full weight, as it nearly has just below, so changing
    // pairs does not show as a jump.
    weight_b = 2.0f * (std::fabs(vert_blend) - 0.5f);
    anim_b = rising ? (hovering ? FLY_IDLE : FLY_ASCEND) : FLY_DESCEND;
    anim_a = rising ? FLY_FORWARD_45_UP : FLY_FORWARD_45_DOWN;
  }
  else
  {
    weight_b = 2.0f * std::fabs(vert_blend);
    // Coming back from a steep flight, flapping or gliding is drawn at random. One already playing
    // is kept, so the loop count goes on.
    if (anim_a != FLY_FORWARD && anim_a != FLY_FORWARD_FLAP)
    {
      anim_a = tarnok::rand() % 2 == 0 ? FLY_FORWARD_FLAP : FLY_FORWARD;
      loop_count = 0;
    }
    anim_b = rising ? FLY_FORWARD_45_UP : FLY_FORWARD_45_DOWN;
  }
  changed = changed || anim_a != old_a || anim_b != old_b;
  weight_a = 1.0f - weight_b;
  const entity_anim_tree* t = e->get_anim_tree(facing_slot);
  // Counts whole loops of the level animation, and skips frames on which the pair has just
  // changed.
  if (!changed && (anim_a == FLY_FORWARD || anim_a == FLY_FORWARD_FLAP) && t && t->get_control_a().has(ANIM_WRAPPED))
  {
    ++loop_count;
    if (loop_count >= min_flap_loop)
    {
      const bool gliding = anim_a == FLY_FORWARD;
      // The chance to swap grows with each loop. With a divisor of 8 and a count of 2, the
      // remainders 0, 1 and 2 pass, 3 in 8; at a count of 7 the swap is certain.
      if (tarnok::rand() % (gliding ? flap_loop_mod : soar_loop_mod) <= loop_count)
      {
        anim_a = gliding ? FLY_FORWARD_FLAP : FLY_FORWARD;
        changed = true;
        loop_count = 0;
      }
    }
  }
  if (changed)
  {
    play_blend();
    return;
  }
  // The same pair goes on playing, so the rider gets the weights of its mount and stays in step
  // with it.
  for (entity* body : {e, driver()})
    if (entity_anim_tree* tree = body ? body->get_anim_tree(facing_slot) : nullptr)
      tree->set_blend(weight_a, weight_b);
}

void ai_locomotion_winged::play_blend()
{
  entity* e = get_my_entity();
  const stringx file_a = flight_variant(e, pstring(fly_anims[anim_a]));
  const stringx file_b = flight_variant(e, pstring(fly_anims[anim_b]));
  const entity_anim_tree* old = e->get_anim_tree(facing_slot);
  // Read before the slot is killed, as the old tree may not outlive that. The new pair starts at
  // the same time, so the wing beat carries on.
  const float t0 = old ? old->get_control_a().time : 0.0f;
  kill_slot(facing_slot);
  // If either file is missing the slot stays empty: a blend needs both.
  if (!file_a.length() || !file_b.length())
    return;
  e->play_anim(facing_slot, file_a, file_b, weight_a, weight_b, t0, winged_anim_flags, -1);
  entity* rider = driver();
  if (!rider)
    return;
  const stringx vehicle = owner->get_vehicle_name();
  // The rider's animations are named after the vehicle: on a vehicle called BIRD it looks for
  // BIRD_FLY_IDLE. Without a vehicle name the plain name is used.
  const stringx prefix = vehicle.length() ? vehicle + "_" : stringx();
  const stringx rider_a = flight_variant(rider, pstring(prefix + fly_anims[anim_a]));
  const stringx rider_b = flight_variant(rider, pstring(prefix + fly_anims[anim_b]));
  // A rider lacking either variant plays nothing here, and the mount's blend still runs.
  if (rider_a.length() && rider_b.length())
    rider->play_anim(facing_slot, rider_a, rider_b, weight_a, weight_b, t0, winged_anim_flags, -1);
}
