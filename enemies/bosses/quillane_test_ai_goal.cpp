/*
 * Runs an idle goal that claims priority 1 while the brain has a threat and 0 otherwise. Once in
 * service, it checks the threat each frame for reach and facing, queues a sting when both hold,
 * and leaves the rest to the idle goal.
 */
#include "enemies/bosses/quillane_test_ai_goal.h"

#include "ai/ai_interface.h"
#include "enemies/bosses/quillane_ai_actions.h"
#include "enemies/enemy_goal.h"
#include "entity/entity.h"

#include <cmath>

namespace
{
// Compared with squared distances, so the reach is about 1.73 units, not 3.
constexpr float quillane_test_grab_reach2 = 3.0f;
// In radians: 30 degrees to either side of straight ahead.
constexpr float quillane_test_grab_half_angle = 0.5235988f;
constexpr float quillane_test_turn_speed = 0.5f;
} // namespace

quillane_test_ai_goal::quillane_test_ai_goal(ai_interface* owner_in)
    : idle_ai_goal(owner_in), target(get_my_entity())
{
  type_name = pstring("QUILLANE_TEST");
  reset_fidget();
}

ai_goal* quillane_test_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new quillane_test_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void quillane_test_ai_goal::critical_processing(float dt) { count_down(grab_timer, dt); }

float quillane_test_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  priority = owner->get_current_threat().get_entity() ? 1.0f : 0.0f;
  return priority;
}

void quillane_test_ai_goal::going_into_service()
{
  in_service = true;
  grab_timer = 0.0f;
}

void quillane_test_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  idle_ai_goal::going_out_of_service();
}

float quillane_test_ai_goal::frame_advance(float dt)
{
  entity* threat = owner->get_current_threat().get_entity();
  target.target = threat;
  target.valid = 0;
  // has_actions() keeps a second grab from being queued while one is still running.
  if (threat && owner->reached_dest() && grab_timer <= 0.0f && !has_actions() &&
      target.distance_to_target_sq(false) <= quillane_test_grab_reach2)
  {
    // Within reach but off to one side, the character only turns; later frames repeat the test
    // until the angle fits.
    owner->face_point(threat->get_abs_position(), quillane_test_turn_speed);
    if (std::fabs(target.xz_rotation_to_target(true)) <= quillane_test_grab_half_angle &&
        target.distance_to_target_sq(true) <= quillane_test_grab_reach2)
    {
      quillane_grab_attack_ai_action* grab = quillane_grab_attack_ai_action::acquire(this);
      grab->setup(quillane_grab_attack_ai_action::sting, threat);
      add_action(grab);
    }
  }
  return idle_ai_goal::frame_advance(dt);
}
