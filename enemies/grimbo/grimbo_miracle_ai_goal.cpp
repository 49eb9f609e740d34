/*
 * Watches grimbo's height and takes over when he falls too low without a vehicle. The rescue
 * happens once, on entering service: the glider is found by name, placed under him, mounted and
 * sent off. Mounting also ends the bid, since the priority test asks for no vehicle.
 */
#include "enemies/grimbo/grimbo_miracle_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "world/world_dynamics_system.h"

namespace
{
// Above the death goal's 1000 and the vehicle goal's 1002.
constexpr float miracle_priority = 1003.0f;
constexpr float glider_drop = 1.0f;
constexpr float node_arrival = 4.0f;
} // namespace

grimbo_miracle_ai_goal::grimbo_miracle_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("GRIMBO_MIRACLE");
  render_text = pstring(" ");
}

ai_goal* grimbo_miracle_ai_goal::make_copy(ai_interface* owner_in) const { return new grimbo_miracle_ai_goal(owner_in); }

void grimbo_miracle_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (keyword == "glider_name")
    serial_in(f, &glider_name);
  else if (keyword == "miracle_save_height")
    serial_in(f, &miracle_save_height);
  else if (keyword == "priority_mod")
    serial_in(f, &priority_mod);
  else
    warn_unknown_chunk(*this, keyword);
}

float grimbo_miracle_ai_goal::calculate_priority(float)
{
  const entity* me = get_my_entity();
  // The height test is strict: with the default save height of 0, y = -0.5 triggers the rescue and
  // y = 0 does not.
  const bool falling = me && me->get_abs_position().y < miracle_save_height && !owner->get_vehicle_slave() &&
                       me->is_alive();
  priority = falling ? miracle_priority : 0.0f;
  return priority;
}

void grimbo_miracle_ai_goal::going_into_service()
{
  in_service = true;
  entity* glider = g_world_ptr ? g_world_ptr->get_entity(glider_name) : nullptr;
  ai_interface* glider_brain = glider ? glider->ai_ifc() : nullptr;
  // in_service is already set, so a missing glider leaves the goal in service with nothing done,
  // and its bid stays up while he is still falling.
  if (!glider_brain)
    return;
  // The glider must be moved before the mount, so that he boards it where he is.
  entity_set_abs_position(glider, get_my_entity()->get_abs_position() - vector3d{0.0f, glider_drop, 0.0f});
  owner->mount_vehicle(glider_brain);
  // The last node is never drawn; node 0 twice as often as the rest.
  if (const path_graph* graph = owner->get_current_path_graph(); graph && graph->get_num_nodes() > 0)
  {
    const int n = graph->get_num_nodes();
    // With 4 nodes a draw of 3 becomes 0; with a single node the result is 0 as well.
    int i = enemy_random::choice(n);
    if (i >= n - 1)
      i = 0;
    if (const auto* node = graph->get_node(i))
      owner->goto_position(node->position, node_arrival, true, true, false);
  }
  ai_event_line("It's a MIRACLE!");
  ai_post_message(5.0f, "It's a MIRACLE!");
}
