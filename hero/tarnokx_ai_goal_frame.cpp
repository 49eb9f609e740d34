// The hero goal's two passes of a frame: the critical processing inside every vote, and the
// per-frame work while the goal is in service.

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "camera/camera.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/manip_obj.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/hero_camera_calls.h"
#include "hero/hero_hooks.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnok_webdome_ai_action.h"
#include "hero/tarnokx_ai_goal.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "platform/platform_hooks.h"
#include "platform/sound/sox_sound.h"
#include "world/capsule_alter_sys.h"
#include "entity/sound_group.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t cancel_wound = ai_interface::flags2_no_wound;
constexpr uint32_t wounded_flag = ai_interface::flags2_wounded;
// Both values are bits in the owner's flags2. process_explosion_immunity reads the request bit and
// sets the immunity bit.
constexpr uint32_t explosion_immunity = 0x40;
constexpr uint32_t explosion_immunity_request = 0x80;

// The three row constants are indexes handed to hero_cheat_on, so they must stay in step with the
// cheat table's order.
constexpr int unlimited_webbing_row = 16;
constexpr int tiny_hero_row = 22;
constexpr int first_person_row = 24;
constexpr float tiny_hero_scale = 0.35f;
constexpr int radio_interrupt_kind = 10;
constexpr float pain_chance = 0.45f;

// Clamping makes a finished timer exactly 0: 0.01 with a dt of 0.033 gives 0, not -0.023.
// process_dome_charge relies on this when it compares web_attack_cooldown with 0.0f.
float count_down(float t, float dt) { return std::max(t - dt, 0.0f); }

using loco = ai_locomotion_tarnok;

// Without locomotion the answer is false, so callers may pass the member pointer unchecked.
bool stick_points_right(const loco* l) { return l && l->get_stick_motion_dir(tarnokX_ai_goal::stick_dir_tolerance) == loco::LOCO_DIR_RIGHT; }

bool villain_mode() { return g_platform_hooks.plays_villain && g_platform_hooks.plays_villain(); }

rumble_manager* rumble() { return input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr; }
} // namespace

// --- Critical processing ----------------------------------------------------------------

void tarnokX_ai_goal::critical_processing(float dt)
{
  // Runs ahead of the input steps below, so process_emergency_inputs reads the buttons under the
  // current control settings.
  remap_when_settings_change();
  hit_effect_a.frame_advance(dt);
  hit_effect_b.frame_advance(dt);
  // A dome that has stopped charging keeps the next one back a moment.
  if (web_action && running_action(web_action) && web_action->duration <= 0.0f)
    dome_grace_time = 0.75f;
  // The cap keeps the count from growing without limit; 300 means five minutes or longer.
  time_since_jump_attack = std::min(time_since_jump_attack + dt, 300.0f);
  jump_attack_timer = count_down(jump_attack_timer, dt);
  combo_restart_delay = count_down(combo_restart_delay, dt);
  // While a spent dome action is still running, the 0.75 is set again each pass just before this,
  // so the wait really starts to run down when the action ends.
  dome_grace_time = count_down(dome_grace_time, dt);
  // Fetched anew each pass because the steps below read this pointer. It can be null, and each use
  // here checks for that.
  locomotion = get_hero_locomotion();
  // With the modifier at 0 the price test in process_emergency_inputs becomes webbing < 0, so an
  // empty supply no longer blocks a dome.
  if (hero_cheat_on(unlimited_webbing_row))
    web_cost_mod = 0.0f;
  // A disabled owner, missing locomotion or locked controls all drop the lock-on instead of
  // assessing threats.
  if (owner->get_disable_count() == 0 && locomotion && !locomotion->lock_controls)
    custom_threat_assessment(dt);
  else
    engage_lockon(false);
  update_targetting_icons(dt);
  update_lookaround_icon(dt);
  if (locomotion && locomotion->mode == loco::LOCO_MODE_DISABLED && owner->get_current_goal() &&
      owner->get_current_goal()->get_type() == pstring("EXPLODED"))
    locomotion->set_desired_mode(loco::LOCO_MODE_STANDING_AND_RUNNING, false);
  update_sense_level(dt);
  update_sense_rumble();
  regenerate_webbing(dt);
  nuke_web_timer = count_down(nuke_web_timer, dt);
  strength_timer = count_down(strength_timer, dt);
  process_emergency_inputs(dt);
  process_web_spikes();
  cycle_lock_marker_rings(dt);
  apply_tiny_hero_cheat();
  if (const entity* hero = get_my_entity(); !hero || !hero->is_alive())
    engage_lockon(false);
  // Stays after the death check above, which drops a lock-on that the threat assessment may have
  // made earlier in the same pass.
  process_explosion_immunity(dt);
}

// The setting is narrowed to int16_t so that it is compared in the same form as the cached value;
// otherwise a fraction in the float could look like a change on every pass.
void tarnokX_ai_goal::remap_when_settings_change()
{
  if (classic_controls_enabled() != classic_controls_cache ||
      static_cast<int16_t>(hero_setting("CONTROL_CONFIG", 0.0f)) != control_config_cache)
    remap_controls();
}

// shown_sense_level chases sense_level, quickly up and slowly down. From 0 to a target of 1 takes
// 0.1 s at 10 per second, while falling back takes 0.5 s at 2 per second. Decay of the underlying
// levels starts once the two are equal, so a short alert still reaches its full height on screen.
void tarnokX_ai_goal::update_sense_level(float dt)
{
  if (is_player_grimbo())
  {
    // Zeroing the shown level as well lets update_sense_rumble, which runs next, stop a vibration
    // that is still on.
    script_sense_level = code_sense_level = sense_level = shown_sense_level = 0.0f;
    return;
  }
  if (shown_sense_level > sense_level)
    shown_sense_level = std::max(shown_sense_level - 2.0f * dt, sense_level);
  else if (shown_sense_level < sense_level)
  {
    entity* hero = get_my_entity();
    // The stored handle keeps the sound from restarting on each frame of the rise. If nothing was
    // played the handle stays 0 and the next rising frame tries again.
    if (!sense_sound && hero && hero->sound_ifc())
    {
      const sg_entry* played = hero->sound_ifc()->play_3d_sound_grp(pstring("VESSIK_SENSE"), 1.0f, 1.0f);
      sense_sound = played ? played->last_sound : 0;
    }
    shown_sense_level = std::min(shown_sense_level + 10.0f * dt, sense_level);
  }
  else if (sense_level > 0.0f)
  {
    // The script and code levels fade separately at 0.5 per second, each through its own setter.
    // The shown level is then copied from sense_level as it stands after both calls.
    set_script_kivora_sense_level(script_sense_level - 0.5f * dt);
    set_code_kivora_sense_level(code_sense_level - 0.5f * dt);
    shown_sense_level = sense_level;
  }
  // The handle is dropped even when the sound has already finished by itself, so that the next
  // rise from zero can play it again.
  if (shown_sense_level <= 0.0f && sense_sound)
  {
    if (soxIsSoundPlaying(sense_sound))
      soxStopSound(sense_sound);
    sense_sound = 0;
  }
}

// The rumbling flag records that this method started the vibration. The stop is therefore sent
// once, and a vibration started elsewhere is not cut off on each quiet frame. If the manager is
// missing the flag stays set, and the stop goes out when there is one again.
void tarnokX_ai_goal::update_sense_rumble()
{
  rumble_manager* r = rumble();
  if (!villain_mode() && shown_sense_level > 0.0f && r)
  {
    rumbling = true;
    // Strength follows the shown level, not the raw one: a level of 0.5 vibrates at 0.375.
    r->vibrate(0.75f * shown_sense_level, false);
  }
  else if (rumbling && r)
  {
    rumbling = false;
    r->stop_vibration();
  }
}

void tarnokX_ai_goal::regenerate_webbing(float dt)
{
  // Regeneration fills up to web_charge_level and no further. With a level of 10, webbing at 9.9
  // and 0.2 due this frame, 0.1 is added. Webbing already above that level is left alone.
  if (webbing < web_charge_level)
    inc_webbing(std::min(web_charge_rate * dt, web_charge_level - webbing));
}

// Gives the player a way out while the usual input path is blocked: wounded with the goal out of
// service, in a wound reaction, or in a combo that may be interrupted. It can pick a switch target
// or request a web dome; frame_advance and the controller processing act on the result later.
void tarnokX_ai_goal::process_emergency_inputs(float dt)
{
  const bool held_by_wounded = (owner->flags2 & wounded_flag) && !in_service;
  const ai_action* combo = get_combo_action();
  const bool combo_open = combo && !combo->is_uninterruptible();
  if (!held_by_wounded && !wound_reaction && !combo_open)
    return;
  if (stick_right_latch)
    stick_right_latch = stick_points_right(locomotion);
  // In service, update_buttons already advances every button once a frame. A second update here
  // could swallow the pressed edge, so this is done just while the goal is out of service.
  if (!in_service)
    buttons[tarnok_button::punch].update(dt);
  // An interruptible combo alone does not open the switch choice; it gets as far as the dome
  // request below.
  if ((held_by_wounded || wound_reaction) && buttons[tarnok_button::punch].pressed)
    choose_emergency_switch();
  // A request still waiting blocks another one. The price is scaled by the modifier: a cost of 50
  // at 0.5 needs 25 webbing.
  if (web_dome_requested || !web_dome_enabled || !can_use_web_dome() || webbing < web_dome_cost * web_cost_mod)
    return;
  bool asked = false;
  if (classic_controls_enabled())
  {
    if (!in_service)
      buttons[tarnok_button::web].update(dt);
    // Classic controls take web held with the stick to the right; the others take the web modifier
    // held plus a fresh kick press.
    asked = buttons[tarnok_button::web].down && stick_points_right(locomotion);
  }
  else
  {
    if (!in_service)
    {
      buttons[tarnok_button::web_modifier].update(dt);
      buttons[tarnok_button::kick].update(dt);
    }
    asked = buttons[tarnok_button::web_modifier].down && buttons[tarnok_button::kick].pressed;
  }
  if (!asked)
    return;
  web_dome_requested = true;
  // Set together with the request so that the wounded state gives way to the dome.
  // choose_emergency_switch raises the same bit for a switch target.
  owner->flags2 |= cancel_wound;
  if (!in_service)
    return;
  // frame_advance clears web_dome_requested when it still finds actions, so whatever occupies the
  // hero is dumped here to let the request reach the idle branch.
  if (wound_reaction)
  {
    wound_reaction = false;
    dump_actions();
  }
  if (ai_action* running = get_combo_action())
    dump_action(running);
}

// The target is stored even when none was found, which replaces an earlier choice with null. A
// target that was found also makes wounded_reaction_due return false, so the reaction dumped here
// does not start again while it is set.
void tarnokX_ai_goal::choose_emergency_switch()
{
  entity* s = calc_best_target(action_switch, false);
  set_switch_target(s);
  if (!s)
    return;
  owner->flags2 |= cancel_wound;
  if (in_service && wound_reaction)
  {
    wound_reaction = false;
    dump_actions();
  }
}

// Takes the spikes off once web_spikes_left has run out, or when the hero swings, zips or crawls.
// The removal itself waits for a pass in which spikes are allowed and at least one glove is still
// visible, so that hidden gloves do not start the script again.
void tarnokX_ai_goal::process_web_spikes()
{
  const entity* hero = get_my_entity();
  const bool allowed = owner->get_disable_count() == 0 && hero && hero->is_alive() && can_use_web_spikes();
  const bool stance_drops =
      locomotion && (locomotion->mode == loco::LOCO_MODE_SWINGING || locomotion->mode == loco::LOCO_MODE_ZIPPING ||
                     locomotion->mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING);
  if (!allowed || (web_spikes_left > 0 && stance_drops))
    web_spikes_left = 0;
  if (!allowed || web_spikes_left > 0)
    return;
  bool shown = false;
  for (int i = 0; i < glove_count; ++i)
    if (const entity* g = get_glove(i))
      shown = shown || g->is_visible();
  if (!shown)
    return;
  web_spikes_left = 0;
  if (g_ai_service_hooks.start_script_function)
  {
    // Order and count must match the script signature below: the hero, then the gloves, then two
    // numbers. The states go in as [1] before [0].
    std::vector<script_call_arg> args;
    args.push_back({script_call_arg::ENTITY, script_handles::of(get_my_entity()), 0.0f});
    for (int i = 0; i < glove_count; ++i)
      args.push_back({script_call_arg::ENTITY, script_handles::of(get_glove(i)), 0.0f});
    args.push_back({script_call_arg::NUM, 0, web_spikes_state[1] ? 1.0f : 0.0f});
    args.push_back({script_call_arg::NUM, 0, web_spikes_state[0] ? 1.0f : 0.0f});
    g_ai_service_hooks.start_script_function(
        stringx("tarnok_web_spike_destroy(entity,entity,entity,entity,entity,entity,entity,entity,entity,num,num)"),
        args);
  }
  // Cleared after the arguments were built from them, and also when no script hook is installed.
  web_spikes_state[0] = web_spikes_state[1] = false;
}

// lock_marker_cycle holds the bottom, the top and the speed per second. The rings sink together, a
// third of the range apart, and wrap around.
void tarnokX_ai_goal::cycle_lock_marker_rings(float dt)
{
  const float bottom = lock_marker_cycle[0];
  const float top = lock_marker_cycle[1];
  if (!lock_marker_flags[0])
  {
    // First call only: with a bottom of 0 and a top of 3 the rings start at 3, 2 and 1. Continuing
    // from there, a ring that sinks to -0.1 comes back at 2.9.
    lock_marker_flags[0] = true;
    const float third = (top - bottom) / 3.0f;
    lock_marker_levels[0] = top;
    lock_marker_levels[1] = top - third;
    lock_marker_levels[2] = top - 2.0f * third;
  }
  for (float& level : lock_marker_levels)
  {
    level -= lock_marker_cycle[2] * dt;
    // Below the bottom the ring starts over from the top, as far down as it overshot.
    if (level < bottom)
      level = top - (bottom - level);
  }
  const auto [low, high] = std::minmax_element(std::begin(lock_marker_levels), std::end(lock_marker_levels));
  const auto smallest = low - std::begin(lock_marker_levels);
  const auto largest = high - std::begin(lock_marker_levels);
  for (int i = 0; i < lock_ring_count; ++i)
  {
    // The layers are worked out again each pass because wrapping changes the order. Levels 3, 2
    // and 1 give layers 6, 7 and 8, so the lowest ring has the highest layer number.
    lock_marker_layers[i] = i == smallest ? 8 : i == largest ? 6 : 7;
    if (lock_rings[i])
      lock_rings[i]->set_layer(lock_marker_layers[i]);
  }
}

void tarnokX_ai_goal::apply_tiny_hero_cheat()
{
  entity* hero = get_my_entity();
  if (!hero)
    return;
  const bool tiny = hero_cheat_on(tiny_hero_row);
  // The floor offset and the collision capsule follow the drawn size while it is small.
  if (physical_interface* phys = hero->physical_ifc())
    phys->set_floor_offset_use_render_scale(tiny);
  if (capsule_alter_sys* capsule = owner->get_capsule_alter())
    capsule->set_render_scaled(tiny);
  // Once the cheat is switched off the scale is still 0.35, so one more pass gets through and
  // restores the hero and gloves to 1. After that this return skips the work.
  if (!tiny && hero->get_render_scale().x == 1.0f)
    return;
  const vector3d scale = tiny ? vector3d{tiny_hero_scale, tiny_hero_scale, tiny_hero_scale} : vector3d{1.0f, 1.0f, 1.0f};
  hero->set_render_scale(scale);
  po at = hero->get_abs_po();
  // Scales a world-space vector along the hero's own axes: into his frame, multiplied, and back
  // out.
  const auto scaled_in_frame = [&](const vector3d& v) {
    const vector3d local = at.non_affine_inverse_xform(v);
    return at.non_affine_slow_xform(vector3d{local.x * scale.x, local.y * scale.y, local.z * scale.z});
  };
  const bool moves_itself =
      locomotion && (locomotion->mode == loco::LOCO_MODE_ZIPPING || locomotion->mode == loco::LOCO_MODE_SWINGING);
  if (tiny && hero->is_frame_delta_valid() && !moves_itself)
  {
    // The animation moved him full size this frame: he takes back what a small body would not.
    const vector3d full = hero->get_frame_delta().get_position();
    // The delta's translation adds up: the difference leaves the small step in it.
    const vector3d taken_back = scaled_in_frame(full) - full;
    // A full step of 2 units should become 0.7, so -1.3 is taken back. Both the frame delta and
    // the position get the correction, or the two would disagree about how far he moved.
    hero->set_frame_delta_trans(taken_back, hero->get_frame_delta_time());
    entity_set_abs_position(hero, at.get_position() + taken_back);
    // Read again because he has just been moved; the gloves below are placed around this position.
    at = hero->get_abs_po();
  }
  for (int i = 0; i < glove_count; ++i)
    if (entity* g = get_glove(i))
    {
      g->set_render_scale(scale);
      // Resetting to the parent's place first means the full-size offset is scaled each pass.
      // Without it the factor would pile up, 0.35 and then 0.1225.
      g->set_rel_po(po_identity_matrix);
      if (tiny)
        entity_set_abs_position(g, at.get_position() + scaled_in_frame(g->get_abs_position() - at.get_position()));
    }
}

// Being prone or the request bit refills the timer, so the protection lasts a while after he gets
// up. While the request bit is up the immunity bit is not set here, though the timer keeps being
// refilled.
void tarnokX_ai_goal::process_explosion_immunity(float dt)
{
  const entity* hero = get_my_entity();
  const bool request = (owner->flags2 & explosion_immunity_request) != 0;
  if ((owner->is_prone() && hero && hero->physical_ifc()) || request)
    explosion_immunity_timer = prone_invulnerable_time;
  explosion_immunity_timer = count_down(explosion_immunity_timer, dt);
  if (explosion_immunity_timer > 0.0f && !request)
  {
    owner->flags2 |= explosion_immunity;
    ai_post_message(0.2f, "TARNOK INVULNERABLE TO EXPLOSIONS");
  }
}

// --- Per-frame work -----------------------------------------------------------------------

void tarnokX_ai_goal::process_look_around()
{
  tarnok_camera* cam = hero_camera();
  entity* hero = get_my_entity();
  const bool crawling = locomotion && locomotion->mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  const bool crawl_changed = crawling != was_crawling;
  // Stored before the early return, so a change of stance made under another camera is not
  // reported late when this one comes back.
  was_crawling = crawling;
  if (!cam || !hero || !locomotion || view_camera() != cam)
    return;
  const game_button& look = buttons[tarnok_button::look];
  const bool classic = classic_controls_enabled();
  const bool zipping = locomotion->mode == loco::LOCO_MODE_ZIPPING;
  if (locomotion->point_within_cam_bounds(hero->get_abs_position()))
  {
    if (hero_camera_mode(cam) == hero_camera_mode_id::look_around)
    {
      // Classic controls use the look button as a toggle; the others keep the view for as long as
      // it is held.
      if (classic ? look.pressed : !look.down)
      {
        hero_camera_end_look_around(cam, look_around_blend);
        // Keeps the view from reopening until the look button is up; frame_advance lifts the wait
        // just before it calls this method.
        lookaround_release_wait = true;
      }
    }
    else if (!lookaround_release_wait && !zipping)
    {
      // With hold-to-look, the button alone is not enough: the right stick must be pushed more
      // than 0.1 on either axis.
      const bool stick_moved = std::fabs(right_stick_ud()) > 0.1f || std::fabs(right_stick_lr()) > 0.1f;
      const bool asked = classic ? look.pressed : look.down && stick_moved;
      if (asked && !hero_cheat_on(first_person_row) && hero_camera_allows_look_around(cam))
      {
        hero_camera_look_around(cam, look_around_blend);
        engage_lockon(false);
      }
    }
  }
  else
  {
    if (hero_camera_mode(cam) == hero_camera_mode_id::look_around)
      hero_camera_end_look_around(cam, look_around_blend);
    // Outside the camera bounds the threat lock goes too, and the camera returns to normal if it
    // was following that lock.
    if (owner->threat_locked())
    {
      owner->set_flag(ai_interface::flag_threat_locked, false);
      if (hero_camera_mode(cam) == hero_camera_mode_id::target_locked)
        hero_camera_normal(cam, 0.2f, false);
    }
  }
  // The mode is asked for again, so this also ends a view that was opened further up in the same
  // call.
  if (hero_camera_mode(cam) == hero_camera_mode_id::look_around &&
      (zipping || crawl_changed || (crawling && locomotion->is_transition())))
    hero_camera_end_look_around(cam, look_around_blend);
}

void tarnokX_ai_goal::process_dome_charge()
{
  if (!can_use_web_dome() || !running_action(web_action))
    return;
  // A second request during the charge turns the dome into the advanced one. If that is not
  // possible, the code goes on to the release test, where the same kick press bursts the dome.
  const bool asked_again = (buttons[tarnok_button::web_modifier].down && buttons[tarnok_button::kick].pressed) ||
                           web_dome_requested;
  if (adv_web_dome_enabled && hero_move_unlocked("ENABLE_ADV_WEB_DOME") && asked_again && web_action->duration > 0.0f &&
      !web_action->is_advanced() && affordable(adv_web_dome_cost))
  {
    // Holds off the release test for a second; otherwise the next button press could burst the
    // advanced dome at once.
    web_attack_cooldown = 1.0f;
    web_action->do_advanced(adv_web_dome_damage, adv_web_dome_range, nuke_web_damage_mod, adv_web_dome_duration);
    return;
  }
  // The web button with the stick to the right asks for the dome again rather than bursting it.
  const bool not_right = !locomotion || locomotion->stick_x_axis.state < 0.35f;
  const bool release = buttons[tarnok_button::kick].pressed || buttons[tarnok_button::punch].pressed ||
                       buttons[tarnok_button::jump].pressed ||
                       (!classic_controls_enabled() && buttons[tarnok_button::web].pressed && not_right);
  if (release && web_attack_cooldown == 0.0f)
    web_action->duration = 0.0f;
}

// A combo keeps a live threat to hit: a missing or dead one is chosen again.
void tarnokX_ai_goal::refresh_combo_threat()
{
  if (!get_combo_action())
    return;
  const entity* threat = owner->get_current_threat().get_entity();
  if (!threat || !threat->is_alive())
    owner->set_current_threat(calc_best_target(action_melee, false));
}

void tarnokX_ai_goal::update_buttons(float dt)
{
  // Buttons are advanced even under a lock and cleared afterwards; clearing first would let this
  // frame's input back in.
  for (game_button& b : buttons)
    b.update(dt);
  if (locomotion && locomotion->lock_controls)
    for (game_button& b : buttons)
      b.clear();
}

// A hit counts when hit reactions are on, and while hanging even if they are off. A chosen switch
// target holds the reaction back.
bool tarnokX_ai_goal::wounded_reaction_due() const
{
  const bool hanging = locomotion && locomotion->hanging();
  return owner->get_flag(ai_interface::flag_hit) && (owner->get_flag(ai_interface::flag_hit_reactions) || hanging) &&
         !get_switch_target();
}

void tarnokX_ai_goal::play_wounded_reaction()
{
  // The cry is tried before the checks below, so a hit during a combo, dome or zip can be heard
  // even though no reaction follows.
  if (!wound_reaction && tarnok::random() <= pain_chance)
    owner->get_voice_box().say(pstring("PAIN"), 0.1f, 1.0f);
  const bool zipping = locomotion && locomotion->mode == loco::LOCO_MODE_ZIPPING;
  if (wound_reaction || zipping || get_combo_action() || running_action(web_action))
    return;
  wound_reaction = true;
  dump_actions();
  // dump_actions has just ended the actions these point to, so they must not be used again.
  combo_action = throw_action = nullptr;
  web_action = nullptr;
  // Without locomotion the mode is LOCO_MODE_NONE, so the branches below that match a real mode
  // can use the pointer unchecked.
  const loco::eLocoMode mode = locomotion ? locomotion->mode : loco::LOCO_MODE_NONE;
  if (locomotion && mode != loco::LOCO_MODE_SWINGING && mode != loco::LOCO_MODE_HANGING)
    locomotion->break_web(false);
  // Leaving here, or below with the stick moved, keeps wound_reaction set with no animation added.
  // frame_advance clears it when it next starts a frame without actions.
  if ((mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING && locomotion->is_transition()) || zipping)
    return;
  stringx name("PARTIAL_WOUNDED");
  int slot = 7;
  bool last = true;
  if (mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING)
  {
    if (locomotion->stick_magnitude > 0.0f)
      return;
    name = "CROUCH_WOUNDED";
    last = false;
  }
  else if (mode == loco::LOCO_MODE_SWINGING)
  {
    name = locomotion->right_hand ? "SWING_WOUNDED_R" : "SWING_WOUNDED_L";
    slot = 3;
    // The swing loop blends into the reaction.
    if (entity* hero = get_my_entity())
      if (entity_anim_tree* swing = hero->get_anim_tree(loco::loop_slot))
        swing->set_flag(ANIM_TWEEN);
  }
  else if (mode == loco::LOCO_MODE_HANGING)
    name = "HANG_WOUNDED";
  anim_ai_action* a = anim_ai_action::acquire(this);
  a->setup(name, slot, stringx(), false, false, true, true, last, 1.0f);
  add_action(a);
}

// One frame in service: refresh input and timers, settle hits and attack states, then either start
// something new or tend the running actions, and finally let the base goal advance.
float tarnokX_ai_goal::frame_advance(float dt)
{
  locomotion = get_hero_locomotion();
  update_buttons(dt);
  web_attack_cooldown = count_down(web_attack_cooldown, dt);
  web_attack_timer = count_down(web_attack_timer, dt);
  if (locomotion)
    locomotion->web_aim = buttons[tarnok_button::web_modifier].down && !buttons[tarnok_button::web].down;
  const bool hanging = locomotion && locomotion->hanging();
  if (!has_actions())
  {
    // The reaction lasts as long as its animation is among the actions; an empty list means it is
    // over. Hit reactions come back on as well, except while hanging.
    wound_reaction = false;
    if (!hanging)
      owner->set_flag(ai_interface::flag_hit_reactions, true);
  }
  const ai_radio_message& mail = owner->get_radio().get_message();
  if (mail.pending && mail.kind == radio_interrupt_kind && get_combo_action())
  {
    dump_action(combo_action);
    combo_action = nullptr;
    // Keeps the next combo away for 1.5 s; critical_processing counts it down.
    combo_restart_delay = 1.5f;
  }
  if (wounded_reaction_due())
    play_wounded_reaction();
  // Worked out after play_wounded_reaction, which may have dumped every action or begun a
  // reaction.
  const bool idle_or_wounded = !has_actions() || wound_reaction;
  if (jump_attack_active && idle_or_wounded)
  {
    const bool airborne = locomotion && (locomotion->falling() || locomotion->jumping());
    // A targeted jump attack stays active while he is still in the air, even with no action
    // running; its trails are switched off all the same.
    if (!(jump_attack_targeted && airborne))
      jump_attack_active = jump_attack_punch = false;
    disable_combo_trails();
  }
  if (swing_attack_active && idle_or_wounded)
  {
    swing_attack_active = false;
    disable_combo_trails();
  }
  if (!(locomotion && locomotion->mode == loco::LOCO_MODE_SWINGING))
    swing_attack_swing = -1;
  if (!buttons[tarnok_button::look].down)
    lookaround_release_wait = false;
  process_look_around();
  if (manip_obj* held = get_held_object())
  {
    const bool carries = locomotion && (locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING ||
                                        locomotion->mode == loco::LOCO_MODE_FALLING);
    // An object can be carried while standing, running or falling. Any other mode, or an object
    // that is hidden or destroyed, smashes it.
    if (!carries || !held->is_visible() || !held->is_alive())
      smash_manip();
  }
  if (!owner->get_vehicle_slave())
    grapple_punch_right = true;
  if (!buttons[tarnok_button::web_modifier].down)
    web_modifier_used = false;
  if (!has_actions())
  {
    combo_action = throw_action = nullptr;
    web_action = nullptr;
    frame_advance_controller_processing(dt);
  }
  else
  {
    process_dome_charge();
    // Must follow process_dome_charge, which accepts the request as a wish for the advanced dome.
    web_dome_requested = false;
    if (!can_use_web_dome() || !running_action(web_action))
      web_action = nullptr;
    clear_web_requests();
    refresh_combo_threat();
    chain_combo_input();
    // Tested after the chaining step, so a combo that stopped running is forgotten before the
    // attack target, flag and trails are updated below.
    if (combo_action && !running_action(combo_action))
      combo_action = nullptr;
    chain_fast_throw();
    if (throw_action && !running_action(throw_action))
      throw_action = nullptr;
  }
  if (!get_combo_action())
    set_combo_attack_target(nullptr);
  update_attack_flag();
  update_combo_trails(dt);
  const bool standing = locomotion && (locomotion->mode == loco::LOCO_MODE_STANDING_AND_RUNNING ||
                                       locomotion->mode == loco::LOCO_MODE_CROUCHED_AND_CRAWLING);
  // Fidgets need an idle hero, standing or crouched, with empty hands and the stick at rest.
  // Anything else ends the fidget and restarts its wait on each such frame.
  if (!(!has_actions() && !get_held_object() && !(locomotion && locomotion->stick_magnitude > 0.0f) && standing))
  {
    kill_fidget();
    reset_fidget();
  }
  // Asked for again because the object may have been smashed or thrown since the check above.
  if (manip_obj* held = get_held_object())
  {
    held->frame_advance(0.0f);
    held->orient(dt);
  }
  const float result = idle_ai_goal::frame_advance(dt);
  // Cleared after the base goal has run, so that the flag stays readable during its pass and does
  // not carry over to the next frame.
  web_request_flags[2] = false;
  return result;
}
