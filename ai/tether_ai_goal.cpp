/*
 * Measures the distance to a path node at intervals and, when it is too great, votes high and
 * walks back to that node. The vote does the measuring: out_of_bounds() picks tether_point, which
 * going_into_service() then uses as its destination, so the vote has to come first. In service the
 * node stays fixed and the vote falls as the character nears it.
 */
#include "ai/tether_ai_goal.h"

#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"
#include "core/random.h"
#include "entity/entity.h"

#include <algorithm>

namespace
{
constexpr float tether_priority = 1.4f;
constexpr float tether_near_priority = 0.9f;

const pstring& tether_distance_key()
{
  static const pstring key("TETHER_DISTANCE");
  return key;
}

// The graph the character is tethered to: none without one that has a node.
const path_graph* tether_graph_of(const ai_interface& ai)
{
  const path_graph* g = ai.get_current_path_graph();
  return g && g->get_num_nodes() > 0 ? g : nullptr;
}
} // namespace

// next_check_time() reads check_period and check_period_var; they are declared before
// check_countdown, so they already hold their defaults here.
tether_ai_goal::tether_ai_goal(ai_interface* owner_in) : ai_goal(owner_in), check_countdown(next_check_time())
{
  type_name = pstring("TETHER");
}

float tether_ai_goal::next_check_time() const
{
  // With the defaults this gives 0.15 to 0.35 seconds; a draw of 0.75 gives 0.25 + 0.1 * 0.5 =
  // 0.3.
  return check_period + check_period_var * (2.0f * tarnok::random() - 1.0f);
}

ai_goal* tether_ai_goal::make_copy(ai_interface* to) const { return new tether_ai_goal(to); }

void tether_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "tether_distance")
    serial_in(f, &tether_distance);
  else
    ai_goal::handle_chunk(f, keyword);
}

bool tether_ai_goal::set_num(const pstring& name, float value)
{
  if (!(name == tether_distance_key()))
    return ai_goal::set_num(name, value);
  tether_distance = value;
  return true;
}

bool tether_ai_goal::get_num(const pstring& name, float& value) const
{
  if (!(name == tether_distance_key()))
    return ai_goal::get_num(name, value);
  value = tether_distance;
  return true;
}

float tether_ai_goal::distance2_to_node() const
{
  const entity* e = get_my_entity();
  return e ? (e->get_abs_position() - tether_point).length2() : 0.0f;
}

float tether_ai_goal::calculate_priority(float dt)
{
  check_countdown = std::max(0.0f, check_countdown - dt);
  // With a distance of 15 the goal takes over at 15 and lowers its vote inside 7.5, where a goal
  // voting 1.0 would outbid it.
  const float half = 0.5f * tether_distance;
  if (!tether_graph_of(*owner) || priority_mod <= 0.0f || (in_service && owner->reached_dest()))
    priority = 0.0f;
  else if (in_service)
    priority = distance2_to_node() < half * half ? tether_near_priority : tether_priority;
  else
    priority = out_of_bounds() ? tether_priority : 0.0f;
  return priority;
}

bool tether_ai_goal::out_of_bounds()
{
  const path_graph* g = tether_graph_of(*owner);
  const entity* e = get_my_entity();
  if (!g || !e || (!in_service && check_countdown > 0.0f))
    return false;
  // Choosing again on the way back could move the point away from the destination already given.
  if (!in_service)
    tether_point = g->get_nearest_node(e->get_abs_position(), false, false)->position;
  const bool result = distance2_to_node() >= tether_distance * tether_distance;
  if (check_countdown <= 0.0f)
    check_countdown = next_check_time();
  return result;
}

void tether_ai_goal::going_into_service()
{
  in_service = true;
  check_countdown = next_check_time();
  // The arrival distance is a tenth of the tether, but at least 1: 15 gives 1.5, and 5 gives 1.
  owner->goto_position(tether_point, std::max(1.0f, 0.1f * tether_distance), true, true, false);
}
