/*
 * Makes a brain face its threat and start a scripted pistol attack at a fixed interval. The goal
 * bids for control while a threat exists, and its timer runs down in critical_processing(), which
 * calculate_priority() calls, while frame_advance() tests the timer and queues the action. The
 * action changes flags on the brain and the pistol when it starts and sets them back when it ends,
 * so its two service calls must be paired. In between, shots follow the animation's signal.
 */
#include "enemies/machines/bossthug_test_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/gun_ai_actions.h"
#include "core/script_handle.h"
#include "enemies/enemy_goal.h"
#include "entity/entity.h"
#include "items/gun.h"

#include <algorithm>

namespace
{
constexpr int special_slot = 7;
constexpr unsigned int special_play_flags = 0xa09;
// The pistol's flag the attack holds clear while it runs.
constexpr uint32_t held_pistol_flag = 0x4000;
constexpr uint32_t special_wound_flag = ai_interface::flag_hit_reactions;
constexpr uint32_t special_knockdown_flag = ai_interface::flag_knockdowns;
constexpr uint32_t special_aiming_flag = ai_interface::flag_head_forced_off;
constexpr float special_shot_reach = 300.0f;
} // namespace

// The pistol is kept as a handle and looked up at each use, so callers must expect null. Zero
// means none was found.
handheld_item* bossthug_vorrindash_ai_action::get_pistol() const
{
  return pistol ? script_handles::find_as<handheld_item>(pistol) : nullptr;
}

void bossthug_vorrindash_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  entity* e = get_my_entity();
  fired = false;
  pistol = 0;
  if (!ai || !e)
    return;
  ai->set_flag(special_wound_flag | special_knockdown_flag, false);
  ai->set_flag(special_aiming_flag, true);
  if (item* found = e->find_item_by_id(stringx("r_m9tactical")); found && found->is_a_handheld_item())
  {
    auto* held = static_cast<handheld_item*>(found);
    pistol = script_handles::of(held);
    saved_pistol_flag = (held->get_weapon_flags() & held_pistol_flag) != 0;
    held->set_handheld_flag(held_pistol_flag, false);
  }
  ai->play_animation("CAP_YO_ASS", special_slot, special_play_flags, nullptr, true);
  // A mark left raised by an earlier animation would otherwise fire a shot on the first frame.
  e->clear_signal_raised(weapon_action_mark);
}

void bossthug_vorrindash_ai_action::fire(entity& e)
{
  // Set before the early return, so a missing pistol is not tried again when the animation ends.
  // Clearing the signal limits each raise to one shot.
  fired = true;
  e.clear_signal_raised(weapon_action_mark);
  handheld_item* held = get_pistol();
  ai_interface* ai = get_ai_interface();
  if (!held || !ai)
    return;
  entity* hit = nullptr;
  vector3d point;
  vector3d normal;
  // The aim point lies 300 units along the facing and ignores the threat's position: from the
  // origin facing +z it is (0, 0, 300).
  const vector3d aim = e.get_abs_position() + e.get_abs_po().get_z_facing() * special_shot_reach;
  ai->compute_combat_target(aim, &hit, &point, &normal, held, 1.0f);
  if (held->is_a_gun())
    static_cast<gun*>(held)->set_target(hit, point, normal);
  held->apply_effects(&e);
}

bool bossthug_vorrindash_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e)
    return true;
  const bool finished = e->anim_finished(special_slot);
  if (e->signal_raised(weapon_action_mark) || (!fired && finished))
    fire(*e);
  return finished;
}

void bossthug_vorrindash_ai_action::going_out_of_service()
{
  if (entity* e = get_my_entity())
    e->kill_anim(special_slot);
  // The flag goes back before the handle is zeroed, since get_pistol() needs it. With no pistol
  // found, the saved value is not used.
  if (handheld_item* held = get_pistol())
    held->set_handheld_flag(held_pistol_flag, saved_pistol_flag);
  pistol = 0;
  if (ai_interface* ai = get_ai_interface())
  {
    ai->set_flag(special_aiming_flag, false);
    ai->set_flag(special_wound_flag | special_knockdown_flag, true);
  }
  ai_action::going_out_of_service();
}

bossthug_test_ai_goal::bossthug_test_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("BOSSTHUG_TEST");
}

ai_goal* bossthug_test_ai_goal::make_copy(ai_interface* to) const { return new bossthug_test_ai_goal(to); }

void bossthug_test_ai_goal::critical_processing(float dt) { count_down(attack_timer, dt); }

float bossthug_test_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  return priority = owner->get_current_threat().get_entity() ? 1.0f : 0.0f;
}

void bossthug_test_ai_goal::going_into_service()
{
  in_service = true;
  // Starting with a full interval puts the first attack 5 seconds after the goal takes over.
  attack_timer = attack_interval;
}

void bossthug_test_ai_goal::going_out_of_service()
{
  get_my_entity()->kill_anim(0);
  ai_goal::going_out_of_service();
}

float bossthug_test_ai_goal::frame_advance(float dt)
{
  if (entity* threat = owner->get_current_threat().get_entity())
  {
    owner->face_point(threat->get_abs_position(), 0.5f);
    if (attack_timer <= 0.0f)
    {
      add_action(bossthug_vorrindash_ai_action::acquire(this));
      attack_timer = attack_interval;
    }
  }
  return ai_goal::frame_advance(dt);
}
