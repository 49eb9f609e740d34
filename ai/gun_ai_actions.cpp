/*
 * Fires guns and uses weapons in step with animations, and supplies the name search that picks an
 * animation by item and hand. Firing goes through apply_effects, and a pump-action gun then stays
 * on safety until its cocking animation reaches the action mark or ends. The sequence action works
 * through a list of guns in passes, while the last action ties one weapon use to a named
 * animation. Marks and slots belong to the entity, so old marks are cleared before a new animation
 * is watched.
 */
#include "ai/gun_ai_actions.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "core/pstring.h"
#include "core/script_handle.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "items/gun.h"

namespace
{
constexpr unsigned cock_play_flags = 0xa09;
constexpr uint32_t wound_reaction_flag = 0x200;
constexpr uint32_t knockdown_allowed_flag = 0x2000000;

bool contains(const stringx& text, const char* part) { return std::string(text.c_str()).find(part) != std::string::npos; }

// Plays the name if the table holds it; kills the slot when it does not.
bool play_if_found(entity& e, animation_interface& table, const stringx& name, int slot, unsigned base_flags)
{
  int value = 0;
  float a = 0.0f;
  float b = 0.0f;
  int bits = 0;
  const stringx file = table.extract_random_anim_info_id_map_anim(pstring(name), &value, &a, &b, &bits);
  if (!file.length())
  {
    e.kill_anim(slot);
    return false;
  }
  e.play_anim(slot, file, 0.0f, variant_play_flags(base_flags, static_cast<uint32_t>(bits)), -1);
  return true;
}

// Cocking follows only if rounds remain, the gun is pump-action and an animation was found;
// otherwise the safety stays as it is.
void fire_and_cock(fire_gun_ai_action& a, entity& e)
{
  a.weapon->apply_effects(&e);
  if (!a.weapon->is_clip_empty() && a.weapon->is_pump_action() && a.cock_gun())
  {
    a.weapon->safety_on = true;
    a.cocking = true;
  }
}
} // namespace

stringx hand_suffix(const handheld_item* held)
{
  if (!held)
    return stringx();
  // The spaces are part of the match, so a limb name merely containing the letter R gets no
  // suffix.
  if (contains(held->drawn_limb, " R "))
    return stringx("_R");
  if (contains(held->drawn_limb, " L "))
    return stringx("_L");
  return stringx();
}

std::vector<stringx> hand_anim_names(const stringx& prefix, const stringx& fallback, const handheld_item* held)
{
  const stringx suffix = hand_suffix(held);
  const stringx item_name = held ? held->name : stringx();
  // Ordered from specific to general, as play_first_found takes the first hit. For an item X in
  // the right hand, cocking tries COCK_X_R, COCK_X, COCK_GUN_R and COCK_GUN.
  return {prefix + item_name + suffix, prefix + item_name, fallback + suffix, fallback};
}

// Each miss kills the slot, so a failed search leaves it empty; without an animation table the
// slot is not touched.
bool play_first_found(entity& e, const std::vector<stringx>& names, int slot, unsigned base_flags)
{
  animation_interface* table = e.animation_ifc();
  if (!table)
    return false;
  for (const stringx& name : names)
    if (play_if_found(e, *table, name, slot, base_flags))
      return true;
  return false;
}

bool fire_gun_ai_action::cock_gun()
{
  if (aimer)
  {
    // Remembered so that the aimer is switched on again after cocking only if it was on before.
    // Without an animation this is undone below, as no end of cocking will follow.
    aimer_was_active = aimer->is_active();
    if (aimer_was_active)
      aimer->set_active(false);
  }
  entity* e = get_my_entity();
  if (!e)
    return false;
  // A leftover mark would take the safety off in the first frame of cocking.
  e->clear_signal_raised(weapon_action_mark);
  if (play_first_found(*e, hand_anim_names(stringx("COCK_"), stringx("COCK_GUN"), weapon), weapon_anim_slot,
                       cock_play_flags))
    return true;
  if (aimer && aimer_was_active)
    aimer->set_active(true);
  return false;
}

void fire_gun_ai_action::going_into_service()
{
  ai_action::going_into_service();
  entity* e = get_my_entity();
  if (!weapon || !e)
    return;
  // A negative shot_count leaves the gun's running count alone.
  if (shot_count >= 0)
    weapon->shots_fired = 0;
  cocking = false;
  // A gun still on safety is cocked first, and frame_advance fires it later.
  if (weapon->safety_on)
    cocking = cock_gun();
  else
    fire_and_cock(*this, *e);
}

bool fire_gun_ai_action::frame_advance(float dt)
{
  entity* e = get_my_entity();
  if (!weapon || !e)
    return true;
  fire_time = std::max(0.0f, fire_time - dt);
  // A counted burst fires its count and no more: a gun without a refire delay would otherwise
  // fire again in the frame its first shot went.
  const bool count_reached = shot_count > 0 && weapon->shots_fired >= shot_count;
  // An active continuous-fire gun is left running: going_out_of_service uses another apply_effects
  // to end its fire.
  if (!cocking && !count_reached && weapon->is_reloaded() && !(weapon->is_continuous_fire() && weapon->is_activated()))
    fire_and_cock(*this, *e);
  if (cocking)
  {
    const bool finished = e->anim_finished(weapon_anim_slot);
    // The mark or the animation's end releases the safety, whichever comes first; the safety_on
    // test keeps it to one release.
    if ((finished || e->signal_raised(weapon_action_mark)) && weapon->safety_on)
      weapon->remove_safety();
    if (finished)
    {
      if (aimer && aimer_was_active)
        aimer->set_active(true);
      cocking = false;
    }
  }
  if (cocking)
    return false;
  // Order matters from here: an empty clip ends even an unfinished burst, a positive count decides
  // next, and fire_time only serves when there is no such count.
  if (weapon->is_clip_empty())
    return true;
  if (shot_count > 0)
    return weapon->shots_fired >= shot_count;
  return fire_time <= 0.0f;
}

void fire_gun_ai_action::going_out_of_service()
{
  if (weapon && weapon->is_continuous_fire() && weapon->is_activated())
    weapon->apply_effects(get_my_entity());
  ai_action::going_out_of_service();
}

void fire_gun_sequence_ai_action::going_into_service()
{
  ai_action::going_into_service();
  next_gun = 0;
  shots_this_pass = 0;
}

void fire_gun_sequence_ai_action::fire_next(entity& e)
{
  current_gun = guns[next_gun];
  // Counted before firing, while the clip still shows whether this gun has anything to fire.
  if (!current_gun->is_clip_empty())
    ++shots_this_pass;
  current_gun->safety_on = false;
  current_gun->apply_effects(&e);
  if (!sound_played && e.sound_ifc())
  {
    sound_played = true;
    e.sound_ifc()->play_3d_sound_grp(pstring("FIRE_MULTIPLE"), 1.0f, 1.0f);
  }
  countdown = gun_delay;
  if (++next_gun < guns.size())
    return;
  next_gun = 0;
  --passes_left;
  // A whole pass without a loaded gun ends the sequence: with two empty guns and three passes, the
  // second gun takes passes_left to 2 and then to 0.
  if (shots_this_pass == 0)
    passes_left = 0;
  shots_this_pass = 0;
}

// An empty list has nothing to fire: the sequence is over, whatever passes are left.
bool fire_gun_sequence_ai_action::frame_advance(float dt)
{
  entity* e = get_my_entity();
  if (guns.empty() || !e)
    return true;
  countdown = std::max(0.0f, countdown - dt);
  if (passes_left > 0 && countdown <= 0.0f)
    fire_next(*e);
  return passes_left <= 0;
}

void fire_gun_sequence_ai_action::going_out_of_service()
{
  // The list has to be filled again before the next service, or that one ends at its first frame.
  guns.clear();
  ai_action::going_out_of_service();
}

void use_weapon_and_animation_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  entity* e = get_my_entity();
  if (ai)
  {
    // Both flags are saved before being overwritten, because going_out_of_service puts these
    // values back.
    saved_wound_flag = ai->get_flag(wound_reaction_flag);
    ai->set_flag(wound_reaction_flag, wound_flag);
    saved_knockdown_flag = ai->get_flag(knockdown_allowed_flag);
    ai->set_flag(knockdown_allowed_flag, knockdown_flag);
    ai->set_flag(ai_interface::flag_head_forced_off, true);
    ai->stop_movement(true);
  }
  if (e && e->animation_ifc())
    play_if_found(*e, *e->animation_ifc(), anim_name, anim_slot, cock_play_flags);
  if (e)
    e->clear_signal_raised(weapon_action_mark);
  used = false;
}

void use_weapon_and_animation_ai_action::use(entity& e)
{
  used = true;
  ai_interface* ai = get_ai_interface();
  entity* threat = ai ? ai->get_current_threat().get_entity() : nullptr;
  if (weapon && weapon->is_a_gun() && aim_at_threat && threat)
  {
    auto* g = static_cast<gun*>(weapon);
    entity* hit = nullptr;
    vector3d point{0.0f, 0.0f, 0.0f};
    vector3d second{0.0f, 0.0f, 0.0f};
    ai->compute_combat_target(threat->get_abs_position(), &hit, &point, &second, weapon, inaccuracy);
    g->set_target(hit, point, second);
    const bool self_targeting = g->is_self_targeting();
    // Switched off only around use_item, so the gun goes in with the target set above, and then
    // restored.
    g->set_self_targeting(false);
    e.use_item(weapon);
    g->set_self_targeting(self_targeting);
  }
  else if (weapon)
    weapon->apply_effects(&e);
  e.clear_signal_raised(weapon_action_mark);
}

bool use_weapon_and_animation_ai_action::frame_advance(float)
{
  entity* e = get_my_entity();
  if (!e)
    return true;
  const bool finished = e->anim_finished(anim_slot);
  // Each mark uses the weapon again, while the animation's end does so only if no mark has.
  if (e->signal_raised(weapon_action_mark) || (!used && finished))
    use(*e);
  return finished;
}

void use_weapon_and_animation_ai_action::going_out_of_service()
{
  // Weapon and name last for one service and must be set anew for the next.
  weapon = nullptr;
  anim_name = stringx();
  entity* e = get_my_entity();
  if (e)
    e->kill_anim(anim_slot);
  if (ai_interface* ai = get_ai_interface())
  {
    ai->set_flag(ai_interface::flag_head_forced_off, false);
    ai->set_flag(wound_reaction_flag, saved_wound_flag);
    ai->set_flag(knockdown_allowed_flag, saved_knockdown_flag);
  }
  ai_action::going_out_of_service();
}
