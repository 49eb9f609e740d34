/*
 * Keeps a threatened character in cover by ordering runs and leaving the rest to the idle goal.
 * Entry into service and arrival under continued threat both go through go_hide, which picks a
 * position to hide from and asks the owner for a cover point. The vote holds until the threat is
 * gone and the run has ended.
 */
#include "ai/hide_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/random.h"
#include "entity/entity.h"

namespace
{
constexpr float hide_priority = 1.6f;
constexpr float hide_cover_arrival = 1.0f;
} // namespace

hide_ai_goal::hide_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in) { type_name = pstring("HIDE"); }

ai_goal* hide_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new hide_ai_goal(to);
  g->copy_data(*this);
  return g;
}

bool hide_ai_goal::threatened() const
{
  return !owner->get_attackers().empty() || owner->get_current_threat().get_entity();
}

float hide_ai_goal::calculate_priority(float)
{
  // An unfinished move counts only in service, since otherwise it was ordered by some other goal.
  priority = (in_service && !owner->reached_dest()) || threatened() ? hide_priority : 0.0f;
  return priority;
}

void hide_ai_goal::go_hide()
{
  const entity* me = get_my_entity();
  if (!me)
    return;
  vector3d from = me->get_abs_position();
  const std::vector<ai_interface*>& attackers = owner->get_attackers();
  if (const entity* threat = owner->get_current_threat().get_entity())
    from = threat->get_abs_position();
  else if (!attackers.empty())
  {
    // The list is known to be non-empty here, so the modulo cannot divide by zero.
    const auto i = static_cast<std::size_t>(tarnok::rand()) % attackers.size();
    if (const entity* a = attackers[i]->get_my_entity())
      from = a->get_abs_position();
  }
  vector3d cover;
  if (owner->find_cover_pt(from, cover))
    owner->goto_position(cover, hide_cover_arrival, true, true, false);
}

void hide_ai_goal::going_into_service()
{
  go_hide();
  idle_ai_goal::going_into_service();
}

float hide_ai_goal::frame_advance(float dt)
{
  if (owner->reached_dest() && threatened())
    go_hide();
  return idle_ai_goal::frame_advance(dt);
}
