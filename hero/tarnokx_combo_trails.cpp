// The hero goal's limb trails while he fights, and the level's reactions to his being hit.

#include "ai/ai_combo_data.h"
#include "ai/combo_move_ai_action.h"
#include "core/signal.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "hero/hero_actions.h"
#include "hero/tarnokx_ai_goal.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>

namespace
{
// Limb n owns markers 2n and 2n + 1, so the left hand, limb 1, uses markers 2 and 3. The colour
// table is indexed by the same limb number, so a change of order here must be made there too.
constexpr int trail_limb_count = 4;
// Right hand, left hand, right foot, left foot: the markers' pairs in this order.
constexpr uint32_t limb_flags[trail_limb_count] = {combo_move::r_hand, combo_move::l_hand, combo_move::r_foot,
                                                   combo_move::l_foot};
constexpr float trail_interval = 0.05f;
constexpr int trail_samples = 6;
} // namespace

void tarnokX_ai_goal::update_combo_trails(float)
{
  const auto* combo = dynamic_cast<const combo_move_ai_action*>(get_combo_action());
  trail_attack_active = combo || jump_attack_active || swing_attack_active;
  if (!trail_attack_active)
  {
    disable_combo_trails();
    return;
  }
  // The right foot is the default that a jump kick keeps. A combo takes precedence over it with
  // the flags of its current move, then a swing attack trails both feet and a jump punch the left
  // hand.
  uint32_t mask = combo_move::r_foot;
  if (combo)
    mask = combo->get_current_move().move_flags;
  else if (swing_attack_active)
    mask = combo_move::r_foot | combo_move::l_foot;
  else if (jump_attack_punch)
    mask = combo_move::l_hand;
  for (int limb = 0; limb < trail_limb_count; ++limb)
  {
    entity* a = get_trail_marker(2 * limb);
    entity* b = get_trail_marker(2 * limb + 1);
    if (!a)
      continue;
    const bool wanted = (mask & limb_flags[limb]) != 0;
    // Trails start and stop only on a change, so a running trail is not restarted each frame. When
    // a combo passes from a right-hand move to a right-foot one, a single pass kills the hand's
    // trail and starts the foot's.
    if (wanted && !a->is_motion_trailed())
    {
      if (g_world_ptr && g_world_ptr->get_the_terrain())
        a->compute_sector(*g_world_ptr->get_the_terrain(), false);
      a->activate_motion_trail(a, b, trail_colors[limb][0], trail_colors[limb][1], trail_alpha, trail_interval,
                               trail_samples, additive_trails);
    }
    else if (!wanted && a->is_motion_trailed())
      a->kill_motion_trail();
  }
}

void tarnokX_ai_goal::disable_combo_trails()
{
  trail_attack_active = false;
  // A trail belongs to the first marker of its pair, the one it was activated on, so the second
  // needs no visit.
  for (int limb = 0; limb < trail_limb_count; ++limb)
    if (entity* a = get_trail_marker(2 * limb); a && a->is_motion_trailed())
      a->kill_motion_trail();
}

const char* tarnokX_ai_goal::hit_reaction_for(const vector3d& direction) const
{
  const entity* cam = view_camera();
  const vector3d v = -direction;
  const float side = cam ? dot(cam->get_abs_po().get_x_facing(), v) : 0.0f;
  const float forward = cam ? dot(cam->get_abs_po().get_z_facing(), v) : 0.0f;
  // The negated direction is measured along the camera's axes: a value of 0.8 sideways and -0.3
  // forward gives the right-hand reaction. A tie goes to front or back, and with no camera both
  // values are 0, which gives the front.
  if (std::fabs(side) > std::fabs(forward))
    return side >= 0.0f ? "tarnok_hit_right()" : "tarnok_hit_left()";
  return forward >= 0.0f ? "tarnok_hit_front()" : "tarnok_hit_back()";
}

void tarnok_damage_callback(signaller* hero_entity, const char* user_data)
{
  const auto* goal = reinterpret_cast<const tarnokX_ai_goal*>(user_data);
  if (!goal || !hero_entity || !hero_entity->is_an_entity())
    return;
  const damage_interface* d = static_cast<entity*>(hero_entity)->damage_ifc();
  if (!d)
    return;
  // A copy: the hook's thread may take another hit before this one is read.
  const damage_info hit = d->get_last_hit();
  // These types end here, before a script is chosen or an event line written.
  if (hit.type == 0 || hit.type == DAMAGE_PLAIN)
    return;
  const char* hook = goal->hit_reaction_for(hit.direction);
  if (start_hero_script(hook, {}))
    ai_event_line("hero hit reaction %s", hook);
}
