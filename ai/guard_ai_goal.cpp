/*
 * Holds a character at a post by ordering a walk there and, on arrival, a single turn to the
 * post's facing. Radio posts are picked up while the priority is calculated, and repost passes
 * them on to frame_advance, which gives the walking order.
 */
#include "ai/guard_ai_goal.h"

#include "ai/ai_interface.h"
#include "entity/entity.h"

namespace
{
constexpr float guard_priority = 0.015f;
constexpr float guard_post_radius = 2.0f;
constexpr unsigned int guard_anim_flags = 0x805;
} // namespace

guard_ai_goal::guard_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("GUARD"); }

ai_goal* guard_ai_goal::make_copy(ai_interface* to) const { return new guard_ai_goal(to); }

float guard_ai_goal::calculate_priority(float)
{
  if (const ai_radio_message& m = owner->get_radio().get_message(); m.pending && m.kind == RADIO_GUARD_POST)
  {
    post_position = m.pos1;
    post_facing = m.pos2;
    repost = true;
  }
  priority = guard_priority;
  return priority;
}

void guard_ai_goal::going_into_service()
{
  in_service = true;
  owner->play_animation("GUARD", 0, guard_anim_flags, nullptr, true);
  // The first time the character already stands at its post, so its position and facing are
  // recorded and no walk is ordered.
  if (first_service)
  {
    first_service = false;
    turn_on_arrival = false;
    const entity* e = get_my_entity();
    post_position = e->get_abs_position();
    post_facing = e->get_abs_po().get_facing();
    return;
  }
  owner->goto_position(post_position, guard_post_radius, true, true, false);
  turn_on_arrival = true;
}

void guard_ai_goal::going_out_of_service()
{
  stop_slot0_anim();
  ai_goal::going_out_of_service();
}

float guard_ai_goal::frame_advance(float dt)
{
  if (repost)
  {
    owner->goto_position(post_position, guard_post_radius, true, true, false);
    turn_on_arrival = true;
    repost = false;
  }
  // Lowering turn_on_arrival after the turn limits it to one per walking order.
  if (turn_on_arrival && owner->reached_dest())
  {
    owner->face_dir(post_facing, 1.0f);
    turn_on_arrival = false;
  }
  return ai_goal::frame_advance(dt);
}
