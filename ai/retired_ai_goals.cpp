/*
 * Runs four simple combat goals that vote, enter service, advance each frame and leave service in
 * the same pattern. They share the helpers at the top, which pick the live threat, vote, turn by a
 * limited step and stop the character. Votes come from the current threat, and frame_advance looks
 * the threat up again, so one that has died or gone is dropped before it is used. Each
 * frame_advance ends in the base's, with or without a threat.
 */
#include "ai/retired_ai_goals.h"

#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/random.h"
#include "core/transform.h"
#include "entity/entity.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float retired_pi = 3.14159265f;
// Squared, to compare with length2() without a root: the reach is 2.
constexpr float retired_melee_reach2 = 4.0f;
constexpr float retired_approach_arrival = 1.5f;
constexpr float retired_stop_radius = 3.0f;

// The flag comes by reference from the goal's class, so each class keeps its own and silences only
// itself.
void warn_retired(bool& warned, const char* goal)
{
  if (warned)
    return;
  warned = true;
  warning("%s ai goal is no longer valid, use COMMANDO or ask for new AI", goal);
}

// Spreads a fraction from 0 to 1 over -1 to 1: 0.25 gives -0.5.
float signed_retired_draw() { return 2.0f * tarnok::rand_fraction() - 1.0f; }

// The threat the goals fight: the current threat's entity when it lives.
entity* retired_live_threat(const ai_interface& ai)
{
  entity* t = ai.get_current_threat().get_entity();
  return t && t->is_alive() ? t : nullptr;
}

// The slugger's and the moving shooters' vote.
float retired_threat_vote(const ai_interface& ai)
{
  // Tested before the threat itself, so the flag alone is enough for a full vote.
  if (ai.get_flag(ai_interface::flag_new_threat))
    return 1.0f;
  return retired_live_threat(ai) ? 0.75f : 0.0f;
}

// Turns toward the point at up to pi a second unless facing it within the full opening.
void retired_turn_toward(ai_interface& ai, const vector3d& p, float tolerance, float dt)
{
  if (ai.xz_facing_point(p, tolerance))
    return;
  // The limit grows with the frame time: at 0.1 s a step is at most about 0.31 radians either way,
  // so a larger turn is spread over several frames.
  const float limit = retired_pi * dt;
  ai.apply_rotation(std::clamp(ai.get_xz_rotation_to_point(p), -limit, limit), false);
}

// "accuracy" and the base's keywords.
void read_retired_accuracy(ai_goal& g, float& accuracy, chunk_file& f, stringx& keyword)
{
  // The qualified call skips virtual dispatch. A plain g.handle_chunk would land in the goal's own
  // override, which calls this helper again without end.
  if (keyword == "accuracy")
    serial_in(f, &accuracy);
  else
    g.ai_goal::handle_chunk(f, keyword);
}

// Stops where it stands.
void retired_stop_here(ai_interface& ai)
{
  // Making its own position the destination replaces whichever one the goal gave last.
  if (const entity* e = ai.get_my_entity())
    ai.goto_position(e->get_abs_position(), retired_stop_radius, true, true, false);
}
} // namespace

slugger_ai_goal::slugger_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("slugger");
  warn_retired(warned, "SLUGGER");
}

ai_goal* slugger_ai_goal::make_copy(ai_interface* to) const { return new slugger_ai_goal(to); }

float slugger_ai_goal::calculate_priority(float)
{
  priority = retired_threat_vote(*owner);
  return priority;
}

void slugger_ai_goal::going_into_service()
{
  in_service = true;
  play_combat_idle();
}

float slugger_ai_goal::frame_advance(float dt)
{
  // Held at zero, so time spent out of reach builds up no extra punches.
  punch_timer = std::max(0.0f, punch_timer - dt);
  entity* threat = retired_live_threat(*owner);
  const entity* me = get_my_entity();
  if (threat && me)
  {
    const vector3d at = threat->get_abs_position();
    if ((at - me->get_abs_position()).length2() <= retired_melee_reach2)
    {
      if (punch_timer <= 0.0f)
      {
        owner->set_attack_target(threat);
        // The draw's size sets the wait: -0.5 gives 1 + 2 * 0.5 = 2 seconds, and the range is 1 to
        // 3.
        punch_timer = 1.0f + 2.0f * std::fabs(signed_retired_draw());
        attack_ai_action* a = attack_ai_action::acquire(this);
        a->setup(stringx("PUNCH"), 7, stringx(""), false, false, true, true, false, 1.0f);
        add_action(a);
      }
    }
    else
      owner->goto_position(at, retired_approach_arrival, true, true, false);
    // Turns both while walking and while punching; the opening is 60 degrees.
    retired_turn_toward(*owner, at, 1.0471976f, dt);
  }
  return ai_goal::frame_advance(dt);
}

void slugger_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  stop_slot0_anim();
}

moving_shooter_ai_goal::moving_shooter_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("MOVING_SHOOTER");
  warn_retired(warned, "MOVING_SHOOTER");
}

ai_goal* moving_shooter_ai_goal::make_copy(ai_interface* to) const { return new moving_shooter_ai_goal(to); }

void moving_shooter_ai_goal::handle_chunk(chunk_file& f, stringx& keyword) { read_retired_accuracy(*this, accuracy, f, keyword); }

float moving_shooter_ai_goal::calculate_priority(float)
{
  priority = retired_threat_vote(*owner);
  return priority;
}

// Needs an entity of its own, which both callers check first. The angle is zeroed together with
// the offset, so the first orbit point is where the character already stands.
void moving_shooter_ai_goal::take_orbit(const entity& threat)
{
  orbit_angle = 0.0f;
  orbit_offset = get_my_entity()->get_abs_position() - threat.get_abs_position();
  has_orbit = true;
}

void moving_shooter_ai_goal::going_into_service()
{
  in_service = true;
  // Forgets the orbit of the last service period. If no threat is there to measure from now,
  // frame_advance takes the orbit once a live one appears.
  has_orbit = false;
  const entity* threat = owner->get_current_threat().get_entity();
  if (threat && get_my_entity())
    take_orbit(*threat);
  // The first change of sense comes after 1 to 3 seconds, the later ones after 3 to 5.
  direction_timer = 2.0f + signed_retired_draw();
  orbit_direction = signed_retired_draw() < 0.0f ? -1.0f : 1.0f;
  play_combat_idle();
}

float moving_shooter_ai_goal::frame_advance(float dt)
{
  const entity* threat = retired_live_threat(*owner);
  const entity* me = get_my_entity();
  if (!threat || !me)
    return ai_goal::frame_advance(dt);
  if (!has_orbit)
    take_orbit(*threat);
  direction_timer -= dt;
  if (direction_timer <= 0.0f)
  {
    direction_timer = 4.0f + signed_retired_draw();
    orbit_direction = signed_retired_draw() < 0.0f ? -1.0f : 1.0f;
  }
  // The stored offset is never changed, only turned by the running angle, so the radius does not
  // drift and the circle moves along with the threat.
  po turn;
  turn.set_rotate_y(orbit_angle);
  const vector3d offset = turn.non_affine_slow_xform(orbit_offset);
  // A quarter turn a second: a frame of 0.1 s adds about 0.157 radians, with the sign of the
  // current sense.
  orbit_angle += retired_pi * 0.5f * dt * orbit_direction;
  const vector3d orbit_point = threat->get_abs_position() + offset;
  // Aims 4 past the orbit point on the line from the character. As that is more than the arrival
  // distance of 1.5, coming to the orbit point does not end the walk.
  const vector3d aim = orbit_point + normalized(orbit_point - me->get_abs_position()) * 4.0f;
  owner->goto_position(aim, retired_approach_arrival, true, true, false);
  return ai_goal::frame_advance(dt);
}

void moving_shooter_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  stop_slot0_anim();
  retired_stop_here(*owner);
}

moving_shooter2_ai_goal::moving_shooter2_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("moving_shooter2");
  warn_retired(warned, "MOVING_SHOOTER2");
}

ai_goal* moving_shooter2_ai_goal::make_copy(ai_interface* to) const { return new moving_shooter2_ai_goal(to); }

void moving_shooter2_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  read_retired_accuracy(*this, accuracy, f, keyword);
}

float moving_shooter2_ai_goal::calculate_priority(float)
{
  priority = retired_threat_vote(*owner);
  return priority;
}

void moving_shooter2_ai_goal::going_into_service()
{
  in_service = true;
  play_combat_idle();
}

void moving_shooter2_ai_goal::step_back(const entity& me)
{
  const po& frame = me.get_abs_po();
  // The sideways and backward shares add up to 1. With s at 0.25 the step is 0.25 * 1.5 = 0.375 to
  // the side and 0.75 * 1.5 = 1.125 back, measured from the character's own facing and not from
  // the threat.
  const float s = std::fabs(signed_retired_draw());
  const float c = 1.0f - s;
  const float side = tarnok::rand() % 2 == 0 ? s : -s;
  owner->jockey_to(me.get_abs_position() + (frame.get_x_facing() * side - frame.get_facing() * c) * 1.5f);
  step_timer = 2.0f + signed_retired_draw();
}

float moving_shooter2_ai_goal::frame_advance(float dt)
{
  step_timer = std::max(0.0f, step_timer - dt);
  const entity* threat = retired_live_threat(*owner);
  const entity* me = get_my_entity();
  if (!threat || !me)
    return ai_goal::frame_advance(dt);
  if (step_timer <= 0.0f)
    step_back(*me);
  const vector3d at = threat->get_abs_position();
  // Compares squares, 225 being 15 * 15. Waiting for reached_dest() lets a back step finish before
  // a new walk replaces it. The walk ends at 10, so between 10 and 15 the character stays put
  // instead of starting and stopping at one edge.
  if (owner->reached_dest() && (at - me->get_abs_position()).length2() > 225.0f)
    owner->goto_position(at, 10.0f, true, true, false);
  else
    owner->face_point(at, 0.5f);
  return ai_goal::frame_advance(dt);
}

void moving_shooter2_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  stop_slot0_anim();
  retired_stop_here(*owner);
}

camper_ai_goal::camper_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("camper");
  warn_retired(warned, "CAMPER");
}

ai_goal* camper_ai_goal::make_copy(ai_interface* to) const { return new camper_ai_goal(to); }

void camper_ai_goal::handle_chunk(chunk_file& f, stringx& keyword) { read_retired_accuracy(*this, accuracy, f, keyword); }

namespace
{
const pstring& camper_accuracy_key()
{
  static const pstring key("ACCURACY");
  return key;
}
} // namespace

bool camper_ai_goal::set_num(const pstring& name, float value)
{
  if (!(name == camper_accuracy_key()))
    return ai_goal::set_num(name, value);
  accuracy = value;
  return true;
}

bool camper_ai_goal::get_num(const pstring& name, float& value) const
{
  if (!(name == camper_accuracy_key()))
    return ai_goal::get_num(name, value);
  value = accuracy;
  return true;
}

float camper_ai_goal::calculate_priority(float)
{
  // Unlike the other goals here, a new threat adds nothing to the vote.
  priority = retired_live_threat(*owner) ? 1.0f : 0.0f;
  return priority;
}

void camper_ai_goal::going_into_service()
{
  in_service = true;
  play_combat_idle();
  retired_stop_here(*owner);
}

float camper_ai_goal::frame_advance(float dt)
{
  // Turns only when the threat is outside the 15 degree tolerance and no action is running, so an
  // action is not disturbed by the turn.
  if (const entity* threat = retired_live_threat(*owner);
      threat && !owner->xz_facing_point(threat->get_abs_position(), 0.2617994f) && !has_actions())
    owner->face_point(threat->get_abs_position(), 1.0f);
  return ai_goal::frame_advance(dt);
}

void camper_ai_goal::going_out_of_service()
{
  ai_goal::going_out_of_service();
  stop_slot0_anim();
}
