/*
 * Runs the web shot as a small state machine: firing, then optionally tying, then returning. While
 * the fire animation plays, a direction request can cut it short and hand over to another web
 * attack through the hero goal. If it plays out, the fluid is paid, the line is checked for
 * obstacles and the target decides what follows, with only one that has a web trap leading to the
 * tie. The goal's request flag, the locomotion's hold on the controls, the looping sound and the
 * newest tie web are shared with other code, so going out of service releases them whatever state
 * was reached.
 */
#include "hero/tarnok_webshot_ai_action.h"

#include "ai/ai_interface.h"
#include "ai/web_trap_face.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/switch_obj.h"
#include "hero/ai_locomotion_tarnok.h"
#include "hero/hero_actions.h"
#include "hero/tarnok_controls.h"
#include "hero/tarnokx_ai_goal.h"
#include "items/grenade.h"
#include "world/intersection_queries.h"
#include "entity/sound_group.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int shot_slot = 7;
constexpr unsigned int fire_flags = 0xa01;
constexpr unsigned int hang_fire_flags = 0x201;
constexpr unsigned int loop_flags = 0x205;
constexpr unsigned int return_flags = 0x201;
constexpr float pad_push = 0.35f;
constexpr float held_stick_time = 0.1f;
constexpr float tie_release_time = 0.5f;
// Pi over four radians, which is 45 degrees.
constexpr float quarter_turn = 3.14159265f / 4.0f;
// Terrain and the entities a web line is stopped by.
constexpr unsigned int line_of_fire = QUERY_TERRAIN | QUERY_BEAMABLE;

web_trap_face* web_trap_of(const entity* e) { return e ? find_web_trap(e->ai_ifc()) : nullptr; }
} // namespace

void tarnok_webshot_ai_action::setup(entity* target_in)
{
  target = script_handles::of(target_in);
  hero_loco = nullptr;
  hero_goal = nullptr;
  stick_released = false;
}

entity* tarnok_webshot_ai_action::get_target() const { return script_handles::find_as<entity>(target); }

void tarnok_webshot_ai_action::play_step(const char* name, unsigned int flags)
{
  // hero_loco takes part in choosing the animation's form, so going_into_service() fetches it
  // before the first step is played.
  if (ai_interface* brain = get_ai_interface())
    brain->play_animation(hero_anim_form(name, hero_loco, brain).c_str(), shot_slot, flags, nullptr, true);
}

bool tarnok_webshot_ai_action::stick_pushed() const
{
  return hero_loco && hero_loco->get_stick_motion_dir(quarter_turn) != ai_locomotion_tarnok::LOCO_DIR_NONE;
}

void tarnok_webshot_ai_action::set_shot_active(bool on)
{
  if (hero_goal)
    hero_goal->web_request_flags[0] = on;
}

void tarnok_webshot_ai_action::going_into_service()
{
  ai_action::going_into_service();
  hero_loco = hero_locomotion_of(*this);
  if (hero_loco)
    hero_loco->set_action_holds_controls(true);
  hero_goal = hero_goal_of(*this);
  play_step("WEB_TIE_FIRE", hero_loco && hero_loco->mode == ai_locomotion_tarnok::LOCO_MODE_HANGING ? hang_fire_flags : fire_flags);
  entity* hero = get_my_entity();
  // Requests are read only while this animation runs, so playing it at 0.9 speed widens that
  // window: 0.9 s of animation takes 1 s.
  if (hero_goal && hero_goal->classic_controls_enabled() && hero && !hero->anim_finished(shot_slot))
    if (entity_anim_tree* t = hero->get_anim_tree(shot_slot))
      t->set_timescale_factor(0.9f);
  loop_sound_playing = false;
  loop_sound_id = 0;
  state = FIRING;
  // A stick already held when the shot begins asks for nothing until it is centred once.
  stick_released = !(stick_pushed() && hero_loco->stick_held_time > held_stick_time);
  set_shot_active(true);
}

bool tarnok_webshot_ai_action::frame_advance(float dt)
{
  if (!stick_released && !stick_pushed())
    stick_released = true;
  const float dx = hero_loco ? hero_loco->alt_x_axis.state : 0.0f;
  const float dy = hero_loco ? hero_loco->alt_y_axis.state : 0.0f;
  entity* hero = get_my_entity();
  if (!hero)
    return true;
  const bool zip_started = hero_goal && hero_goal->web_request_flags[2];
  switch (state)
  {
  case FIRING:
    // Under classic controls a started zip keeps a finished animation from resolving as a shot;
    // read_request() then returns true and the shot is cut instead.
    if (hero->anim_finished(shot_slot) && !(hero_goal && hero_goal->classic_controls_enabled() && zip_started))
      fire_finished();
    else if (read_request(dx, dy))
    {
      // Leaving this way skips fire_finished(), so no shot cost is paid and no tie web is started.
      // The slot is emptied because the action ends once it reads as finished.
      set_shot_active(false);
      state = RETURNING;
      hero->kill_anim(shot_slot);
    }
    break;
  case TYING:
    if (!tie_holds(dt))
      end_tie();
    break;
  default:
    break;
  }
  return state == RETURNING && hero->anim_finished(shot_slot);
}

void tarnok_webshot_ai_action::fire_finished()
{
  entity* hero = get_my_entity();
  if (hero_goal)
  {
    hero_goal->dec_webbing(hero_goal->web_shot_cost * hero_goal->web_cost_mod);
    hero_goal->web_spikes_left = 0;
  }
  set_shot_active(false);

  entity* t = get_target();
  if (t)
  {
    vector3d hit;
    vector3d normal;
    region_node* hit_region = nullptr;
    entity* hit_entity = nullptr;
    // Only something other than the target blocks the line; meeting the target itself, or nothing
    // at all, keeps it.
    if (find_intersection(hero->get_abs_position(), t->get_abs_position(), hero->get_primary_region(), line_of_fire,
                          &hit, &normal, &hit_region, &hit_entity) &&
        hit_entity != t)
      t = nullptr;
  }

  // Looked up before the switch and grenade cases clear t, because the web line below needs the
  // trap's attach node. A blocked or absent target gives no trap.
  web_trap_face* trap = web_trap_of(t);
  if (hero_loco)
  {
    entity* attach = trap && trap->get_attach_node() ? trap->get_attach_node() : t;
    // Started before the target is sorted out, so a switch, a grenade or a shot into the air gets
    // its line too.
    hero_loco->start_tie_web(attach, hero_loco->mode != ai_locomotion_tarnok::LOCO_MODE_HANGING);
  }
  if (t && t->is_a_switch())
  {
    static_cast<switch_obj*>(t)->flick(hero);
    t = nullptr;
  }
  if (grenade* g = script_handles::as<grenade>(t))
  {
    catch_grenade(*g);
    t = nullptr;
  }
  // Whatever is left without a trap cannot be tied. Storing the cleared target afterwards makes
  // get_target() agree with the state chosen below.
  if (!trap)
    t = nullptr;
  target = script_handles::of(t);

  sound_interface* sound = hero->sound_ifc();
  if (t)
  {
    state = TYING;
    play_step("WEB_TIE_LOOP", loop_flags);
    if (sound)
      if (const sg_entry* loop = sound->play_looping_3d_sound_grp(pstring("WEB_LOOP"), 1.0f, 1.0f))
      {
        loop_sound_id = loop->last_sound;
        loop_sound_playing = true;
      }
    return;
  }
  if (sound)
    sound->play_3d_sound_grp(pstring("WEB_SHOT"), 1.0f, 1.0f);
  loop_sound_playing = false;
  state = RETURNING;
  play_step("WEB_TIE_RETURN", return_flags);
  // Without a tie, the line started above has nothing to hold, so it is let go at once.
  release_newest_tie_web();
}

bool tarnok_webshot_ai_action::read_request(float dx, float dy)
{
  if (!hero_goal)
    return false;
  const bool classic = hero_goal && hero_goal->classic_controls_enabled();
  const bool zip_started = hero_goal->web_request_flags[2];
  const bool pad = std::fabs(dy) > pad_push || std::fabs(dx) > pad_push;
  // The stick counts only under classic controls, and only after it has been centred or once a zip
  // has started; a D-pad push counts under either scheme.
  if (!pad && !(classic && (stick_released || zip_started)))
    return false;
  if (zip_started)
    return true;
  // Sideways is tested before up and down, so a diagonal goes by its x: dx -0.5 with dy 0.9 asks
  // for spikes. A request the goal turns down returns false, the shot goes on firing, and the next
  // frame may ask again.
  if (dx < -pad_push)
    return hero_goal->execute_web_spikes();
  if (dx > pad_push)
    return hero_goal->execute_web_dome();
  if (dy < -pad_push)
    return hero_goal->execute_impact_web();
  if (dy > pad_push)
    return hero_goal->execute_yank_web();
  // Reached only when neither D-pad axis passes the threshold, since each such push has returned
  // above.
  switch (hero_loco ? hero_loco->get_stick_motion_dir(quarter_turn) : ai_locomotion_tarnok::LOCO_DIR_NONE)
  {
  case ai_locomotion_tarnok::LOCO_DIR_FORWARD:
    return hero_goal->execute_impact_web();
  case ai_locomotion_tarnok::LOCO_DIR_BACK:
    return hero_goal->execute_yank_web();
  case ai_locomotion_tarnok::LOCO_DIR_RIGHT:
    return hero_goal->execute_web_dome();
  case ai_locomotion_tarnok::LOCO_DIR_LEFT:
    return hero_goal->execute_web_spikes();
  default:
    return false;
  }
}

bool tarnok_webshot_ai_action::tie_holds(float dt)
{
  entity* t = get_target();
  if (!hero_goal || !t)
    return false;
  // The cost is per second: a rate of 10 with a modifier of 1 and a dt of 0.02 costs 0.2 this
  // frame.
  const float cost = hero_goal->web_tieup_cost * hero_goal->web_cost_mod * dt;
  web_trap_face* trap = web_trap_of(t);
  // add_webbing() comes last because it changes the trap: it must not run once the button is up,
  // the fluid is short or the target can no longer be aimed at. When it returns false, the frame
  // is not charged.
  if (!hero_goal->buttons[tarnok_button::web].down || hero_goal->webbing < cost || !t->is_visible() ||
      !t->allow_targeting() || !trap || !trap->add_webbing(dt * hero_goal->tie_speed_mod, get_my_entity()))
    return false;
  hero_goal->dec_webbing(cost);
  return true;
}

void tarnok_webshot_ai_action::end_tie()
{
  state = RETURNING;
  play_step("WEB_TIE_RETURN", return_flags);
  release_newest_tie_web();
  stop_loop_sound();
}

void tarnok_webshot_ai_action::stop_loop_sound()
{
  const entity* hero = get_my_entity();
  if (loop_sound_playing && hero && hero->sound_ifc())
    sound_interface::stop_sound(loop_sound_id);
  // Reset even when there was no hero to stop the sound for, so a second call, as after end_tie(),
  // does nothing.
  loop_sound_playing = false;
  loop_sound_id = 0;
}

void tarnok_webshot_ai_action::release_newest_tie_web()
{
  if (!hero_loco)
    return;
  const int count = ai_locomotion_tarnok::tether_count;
  // next_tie_web is the slot to be filled next, so the newest is one behind it. Adding count
  // before the subtraction keeps the index from going negative: slot 0 wraps to count - 1.
  ai_locomotion_tarnok::TarnokLocoTieWeb& newest = hero_loco->tie_webs[(hero_loco->next_tie_web + count - 1) % count];
  if (newest.tube && newest.attached)
    newest.kill(tie_release_time);
}

void tarnok_webshot_ai_action::going_out_of_service()
{
  if (entity* hero = get_my_entity())
    end_action_animation(*hero, shot_slot);
  // The web must be released while hero_loco is still set, and the shot flag below cleared while
  // hero_goal is; with a null pointer both calls do nothing.
  if (hero_loco)
  {
    hero_loco->set_action_holds_controls(false);
    release_newest_tie_web();
    hero_loco = nullptr;
  }
  stop_loop_sound();
  set_shot_active(false);
  hero_goal = nullptr;
  ai_action::going_out_of_service();
}
