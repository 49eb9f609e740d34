// The hero goal's choice of an advanced web attack: the impact web's charge, then at most one
// of the dome, the impact web, the spikes and the yank, each behind its unlock, its switch,
// its fluid and its trigger.

#include "ai/ai_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnok_impactweb_ai_action.h"
#include "hero/tarnok_webdome_ai_action.h"
#include "hero/tarnok_webspikes_ai_action.h"
#include "hero/tarnok_webyank_ai_action.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/thrown_item.h"

#include <algorithm>
#include <array>
#include <utility>

namespace
{
using loco = ai_locomotion_tarnok;
namespace button = tarnok_button;

constexpr int plain_spike_punches = 5;
// An impact web fired off the ground keeps the next one and the charge off this long.
constexpr float airborne_impact_web_block = 0.75f;
// Without a target the web flies at a point this far ahead.
constexpr float straight_impact_web_reach = 1000.0f;
} // namespace

// The cost is scaled by web_cost_mod and an exact match is enough: a cost of 20 at a modifier of
// 0.5 needs 10 fluid. This is a test and takes nothing from webbing.
bool tarnokX_ai_goal::affordable(float cost) const { return webbing >= cost * web_cost_mod; }

// Drains fluid while the web button is held, so a longer hold costs more, down to the reserve for
// the coming shot. After an airborne impact web, web_attack_timer stops this drain as well as the
// next shot.
void tarnokX_ai_goal::charge_impact_web(float dt)
{
  if (!buttons[button::web].down || !impact_web_enabled || web_attack_timer > 0.0f || !can_use_impact_web() ||
      !hero_move_unlocked("ENABLE_IMPACT_WEB") || !hero_move_unlocked("ENABLE_ADV_IMPACT_WEB"))
    return;
  // The advanced price is held back while it can be paid, the plain price otherwise. With a
  // modifier of 1, an advanced cost of 30 and 32 fluid, a drain of 5 gives 27 and the reserve
  // lifts it back to 30.
  const float reserve = (adv_impact_web_enabled && affordable(adv_impact_web_cost) ? adv_impact_web_cost
                                                                                   : impact_web_cost) *
                        web_cost_mod;
  // Without this test, fluid below the plain price would be raised to the reserve by the last
  // step, giving the hero fluid for nothing.
  if (webbing <= impact_web_cost * web_cost_mod)
    return;
  const float drain = std::min(impact_web_charge_cost * web_cost_mod * dt, webbing);
  webbing = std::clamp(webbing - drain, min_webbing, max_webbing);
  // The charge never eats into the fluid the shot will need.
  webbing = std::max(webbing, reserve);
}

void tarnokX_ai_goal::frame_advance_web_attack(float dt)
{
  if (is_player_grimbo())
    return;
  game_button& web = buttons[button::web];
  const game_button& modifier = buttons[button::web_modifier];
  const bool classic = classic_controls_enabled();
  if (!classic)
  {
    // A hold counts toward the charged shot just while the modifier is held too. The release frame
    // is spared because start_impact_web still has to read held_time then.
    if (!modifier.down && !modifier.released)
      web.held_time = 0.0f;
    charge_impact_web(dt);
  }
  // The start methods use locomotion without a null test, so it is fetched and checked here first.
  locomotion = get_hero_locomotion();
  // The || chain stops at the first method that returns true, so its order is the priority among
  // the attacks.
  if (locomotion && !locomotion->is_transition())
    start_web_dome(classic) || start_impact_web(classic) || start_web_spikes(classic) || start_web_yank(classic);
  // Requests live for one frame: they are dropped even when no attack could start or locomotion
  // was in transition.
  clear_web_requests();
}

bool tarnokX_ai_goal::start_web_dome(bool classic)
{
  const bool trigger = (!classic && !buttons[button::web].down && buttons[button::kick].pressed) || web_dome_requested;
  const physical_interface* p = get_my_entity() ? get_my_entity()->physical_ifc() : nullptr;
  // A requested dome may also start outside the standing mode, when there is no mode at all but a
  // contact flag is set.
  const bool requested_on_contact = web_dome_requested && locomotion->mode == loco::LOCO_MODE_NONE && p &&
                                    p->is_flagged(loco::contact_bits);
  if (!hero_move_unlocked("ENABLE_WEB_DOME") || dome_grace_time > 0.0f || !web_dome_enabled || !can_use_web_dome() ||
      !trigger || !affordable(web_dome_cost) ||
      !(locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING || requested_on_contact))
    return false;
  tarnok_webdome_ai_action* a = tarnok_webdome_ai_action::acquire(this);
  web_action = a;
  const bool nuke = nuke_web_timer > 0.0f;
  a->setup(get_dome_effect(), get_adv_dome_effect(), nuke, web_dome_damage * (nuke ? nuke_web_damage_mod : 1.0f),
           web_dome_range, web_dome_duration);
  add_action(a);
  web_modifier_used = true;
  // Keeps the per-frame work from bursting the fresh dome at once.
  web_attack_cooldown = 1.0f;
  // Another attack ends the spike follow-up, so the next spikes are plain again.
  web_spikes_left = 0;
  return true;
}

bool tarnokX_ai_goal::start_impact_web(bool classic)
{
  if (web_attack_timer > 0.0f)
    return false;
  const bool possible =
      (impact_web_enabled && hero_move_unlocked("ENABLE_IMPACT_WEB") && affordable(impact_web_cost)) ||
      (adv_impact_web_enabled && hero_move_unlocked("ENABLE_ADV_IMPACT_WEB") && affordable(adv_impact_web_cost));
  const bool trigger =
      classic ? impact_web_requested : buttons[button::web].released || buttons[button::web_modifier].released;
  if (!possible || !trigger || locomotion->mode == loco::LOCO_MODE_ZIPPING || !can_use_impact_web())
    return false;
  // The hold length picks the shot. A hold that is too short, or too little fluid for the advanced
  // price, falls back to the plain item.
  const bool charged = adv_impact_web_enabled && hero_move_unlocked("ENABLE_ADV_IMPACT_WEB") &&
                       buttons[button::web].held_time >= adv_impact_web_charge_time && affordable(adv_impact_web_cost);
  item* plain = get_impact_web_item();
  item* advanced = get_adv_impact_web_item();
  item* chosen = charged ? advanced : plain;
  // A hero without the item file has nothing to fire; the shot still ends the choice.
  if (!chosen || !chosen->is_a_thrown_item())
    return true;
  const bool on_ground = on_ground_mode(locomotion->mode);
  web_attack_timer = on_ground ? 0.0f : airborne_impact_web_block;
  if (on_ground)
    locomotion->attack_flag = true;
  web_spikes_left = 0;
  // Acquired after the item test, so the early return above leaves no action taken but never
  // added.
  tarnok_impactweb_ai_action* a = tarnok_impactweb_ai_action::acquire(this);
  for (auto [it, amount] : {std::pair{plain, impact_web_damage}, std::pair{advanced, adv_impact_web_damage}})
    if (it && it->is_a_thrown_item())
      static_cast<thrown_item*>(it)->damage = amount;
  aim_impact_web(*a, static_cast<thrown_item&>(*chosen));
  add_action(a);
  web_modifier_used = true;
  return true;
}

// Picks the aim in order: the look-around point, the best target, then a point straight ahead. The
// hero is turned when on the ground or hanging, and not in other modes.
void tarnokX_ai_goal::aim_impact_web(tarnok_impactweb_ai_action& a, thrown_item& web)
{
  const bool turn = on_ground_mode(locomotion->mode) || locomotion->mode == loco::LOCO_MODE_HANGING;
  if (locomotion->look_around_view())
  {
    a.setup(&web, look_around_to, false);
    if (turn)
      owner->face_point(look_around_to, 2.0f);
    return;
  }
  entity* target = calc_best_target(action_impact_web, false);
  if (!target)
  {
    const entity* hero = get_my_entity();
    const vector3d ahead =
        hero ? hero->get_abs_position() + hero->get_abs_po().get_facing() * straight_impact_web_reach : vector3d{};
    a.setup(&web, ahead, false);
    return;
  }
  a.setup(&web, target, false);
  if (turn)
    face(target, 2.0f);
  if (on_ground_mode(locomotion->mode))
    locomotion->auto_correct_camera(target->get_abs_position(), 0.4f, true);
}

bool tarnokX_ai_goal::start_web_spikes(bool classic)
{
  const bool trigger =
      (!classic && !buttons[button::web].down && buttons[button::punch].pressed) || web_spikes_requested;
  // web_spikes_left picks the kind: at 0 the punch is plain, above 0 it is the advanced follow-up
  // with its own unlock and price. A plain start sets it to 5.
  const bool plain = web_spikes_left == 0 && affordable(web_spikes_cost);
  const bool advanced = web_spikes_left > 0 && adv_web_spikes_enabled && hero_move_unlocked("ENABLE_ADV_WEB_GLOVES") &&
                        affordable(adv_web_spikes_cost);
  if (!web_spikes_enabled || !hero_move_unlocked("ENABLE_WEB_GLOVES") || !trigger || web_spikes_state[0] ||
      !(plain || advanced) || locomotion->mode != loco::LOCO_MODE_STANDING_AND_RUNNING || !can_use_web_spikes())
    return false;
  web_spikes_state[1] = nuke_web_timer > 0.0f;
  // Must be read before the count is refilled below, or a plain start would be taken for an
  // advanced one.
  web_spikes_state[0] = web_spikes_left > 0;
  // Starts out null throughout, so slots past glove_count stay null. glove_count must not exceed
  // spike_count.
  std::array<entity*, tarnok_webspikes_ai_action::spike_count> spikes{};
  for (int i = 0; i < glove_count; ++i)
    spikes[i] = get_glove(i);
  tarnok_webspikes_ai_action* a = tarnok_webspikes_ai_action::acquire(this);
  a->setup(spikes, web_spikes_state[0], web_spikes_state[1]);
  add_action(a);
  web_modifier_used = true;
  if (!web_spikes_state[0])
    web_spikes_left = plain_spike_punches;
  return true;
}

bool tarnokX_ai_goal::start_web_yank(bool classic)
{
  const bool trigger = (!classic && !buttons[button::web].down && buttons[button::jump].pressed) || yank_web_requested;
  const bool mode_ok = locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING ||
                       locomotion->mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  if (!web_yank_enabled || !hero_move_unlocked("ENABLE_WEB_YANK") || !trigger || !affordable(web_yank_cost) || !mode_ok)
    return false;
  // A missing or non-enemy target returns before web_spikes_left is cleared, so a failed yank
  // keeps the spike follow-up.
  entity* target = calc_best_target(action_web_yank, false);
  if (!target || !target->ai_ifc() || !owner->is_enemy(target->ai_ifc()))
    return false;
  web_spikes_left = 0;
  tarnok_webyank_ai_action* a = tarnok_webyank_ai_action::acquire(this);
  // Classic controls use the web button for both holding and pulling; otherwise the modifier holds
  // and jump pulls.
  const game_button& hold = classic ? buttons[button::web] : buttons[button::web_modifier];
  const game_button& pull = classic ? buttons[button::web] : buttons[button::jump];
  a->setup(target, web_yank_damage, hold, pull);
  add_action(a);
  web_modifier_used = true;
  locomotion->auto_correct_camera(target->get_abs_position(), 0.4f, true);
  face(target, 2.0f);
  return true;
}
