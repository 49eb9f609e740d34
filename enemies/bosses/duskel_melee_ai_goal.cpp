/*
 * Drives the duskel boss in close combat, choosing between walking, leaping, machete and fist
 * attacks, thrown knives, dodges and a potion that makes him berserk. calculate_priority runs the
 * timers and the upkeep of the rage, then votes; frame_advance takes one situation snapshot and
 * passes it to the branch methods, which queue actions. The damage callback and the grenade check
 * only set react, which raises the vote and is answered by a later frame_advance. The
 * interruptible flag is dropped for committed moves and restored once no actions are left. The
 * berserk bit lives in the brain's flags2, where the potion action sets it and kill_berserk clears
 * it.
 */
#include "enemies/bosses/duskel_melee_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "ai/grenade_ai_actions.h"
#include "ai/use_melee_ai_action.h"
#include "ai/weapon_handling_ai_actions.h"
#include "core/path_graph.h"
#include "enemies/bosses/duskel_ai_actions.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "items/grenade.h"
#include "items/melee_item.h"
#include "items/thrown_item.h"
#include "world/intersection_queries.h"

#include <cmath>
#include <initializer_list>

namespace
{
using duskel = duskel_melee_ai_goal;

// One table serves the chunk reader, set_num and get_num, so a tunable field needs its entry here
// to be reachable from any of them.
constexpr tuning_key<duskel> duskel_melee_keys[] = {
    real_key<duskel>("reload_time", "RELOAD_TIME", &duskel::reload_time),
    real_key<duskel>("reload_time_var", "RELOAD_TIME_VAR", &duskel::reload_time_var),
    real_key<duskel>("move_time", "MOVE_TIME", &duskel::move_time),
    real_key<duskel>("move_time_var", "MOVE_TIME_VAR", &duskel::move_time_var),
    real_key<duskel>("potion_time", "POTION_TIME", &duskel::potion_time),
    real_key<duskel>("potion_time_var", "POTION_TIME_VAR", &duskel::potion_time_var),
    real_key<duskel>("potion_wait", "POTION_WAIT", &duskel::potion_wait),
    real_key<duskel>("potion_wait_var", "POTION_WAIT_VAR", &duskel::potion_wait_var),
    real_key<duskel>("rage_damage_mod", "RAGE_DAMAGE_MOD", &duskel::rage_damage_mod),
    real_key<duskel>("rage_reload_mod", "RAGE_RELOAD_MOD", &duskel::rage_reload_mod),
    real_key<duskel>("dodge_chance", "DODGE_CHANCE", &duskel::dodge_chance),
    whole_key<duskel>("machette_spin_damage", "MACHETTE_SPIN_DAMAGE", &duskel::machette_spin_damage),
    real_key<duskel>("max_dist_for_long_jump", "MAX_DIST_FOR_LONG_JUMP", &duskel::max_dist_for_long_jump),
    priority_mod_key<duskel>(),
};

constexpr float melee_vote = 1.0f;
// A pending dodge lifts the vote from 1 to 1002, so that this goal can win control while others
// are bidding.
constexpr float melee_react_vote = 1002.0f;
constexpr unsigned int melee_idle_flags = 0xa05;
constexpr int melee_attack_slot = 7;
constexpr int melee_move_slot = 9;
constexpr int melee_probe_query = 5;
constexpr unsigned int melee_roll_query = 0x2003;
constexpr float melee_probe_length = 2.0f;
constexpr float melee_roll_length = 3.0f;
// Names ending in 2 hold squared distances, compared with length2() to save a square root: 9 is 3
// m, 64 is 8 m, 25 is 5 m, 3.0625 is 1.75 m and 100 is 10 m.
constexpr float close_reaction2 = 9.0f;
constexpr float pit_height = 2.0f;
constexpr float pit_sight_range = 30.0f;
constexpr float near_range2 = 64.0f;
constexpr float berserk_near_range2 = 25.0f;
constexpr float striking_range2 = 3.0625f;
constexpr float far_range2 = 100.0f;
constexpr float level_height = 2.0f;
// 135 degrees in radians; knife_spread below is 20 degrees.
constexpr float knife_facing = 2.356194f;
constexpr int knife_count = 3;
constexpr float knife_spread = 0.3490658f;
constexpr float long_jump_short = 4.0f;
constexpr int long_jump_to_spot = 2;
constexpr float grenade_margin_melee = 4.0f;
constexpr float tiny_melee_length2 = 1e-10f;
} // namespace

duskel_melee_ai_goal::duskel_melee_ai_goal(ai_interface* owner_in) : ai_goal(owner_in)
{
  type_name = pstring("DUSKEL_MELEE");
  taunt_timer = enemy_random::spread(15.0f, 2.0f);
  // The callback gets this goal back as its user pointer, so the link must not outlive the goal.
  damage_link.add(get_my_entity(), duskel_melee_damage_callback, this);
}

duskel_melee_ai_goal::~duskel_melee_ai_goal() = default;

std::span<const tuning_key<duskel_melee_ai_goal>> duskel_melee_ai_goal::tuning() { return duskel_melee_keys; }

ai_goal* duskel_melee_ai_goal::make_copy(ai_interface* to) const { return new duskel_melee_ai_goal(to); }

void duskel_melee_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (!read_tuning(tuning(), *this, f, keyword))
    warn_unknown_chunk(*this, keyword);
}

bool duskel_melee_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value);
}

bool duskel_melee_ai_goal::get_num(const pstring& name, float& value) const
{
  // The two computed values are answered before the table is searched. With 4 seconds left of a 16
  // second rage, RAGE_LEVEL reads 0.25.
  if (name == pstring("RAGE_LEVEL"))
  {
    // A rage that never ran reads 0 rather than a division by zero.
    value = rage_duration != 0.0f ? rage_time_left / rage_duration : 0.0f;
    return true;
  }
  if (name == pstring("DMG_TAKEN"))
  {
    value = damage_taken_percent(get_my_entity());
    return true;
  }
  return get_tuning(tuning(), *this, name, value);
}

entity* duskel_melee_ai_goal::live_threat() const
{
  entity* t = owner->get_current_threat().get_entity();
  return t && t->is_alive() ? t : nullptr;
}

bool duskel_melee_ai_goal::is_berserk() const { return (owner->flags2 & duskel_berserk_flag) != 0; }

float duskel_melee_ai_goal::calculate_priority(float dt)
{
  // The upkeep hangs on the vote, not on frame_advance, so timers and rage go on running whenever
  // this goal is asked for its priority, even while it is out of service.
  critical_processing(dt);
  const entity* me = get_my_entity();
  // Without a living threat the vote is 0, even with a reaction pending.
  if (!live_threat())
    priority = 0.0f;
  else
    priority = react && me && me->is_alive() ? melee_react_vote : melee_vote;
  return priority;
}

void duskel_melee_ai_goal::critical_processing(float dt)
{
  for (float* t : {&move_timer, &taunt_timer, &potion_countdown, &attack_timer, &rage_time_left})
    count_down(*t, dt);
  // Tested before the rest, so that a rage ending on this pass already takes the calm path below
  // and gets its damage factor back to 1. The rage clock starts when the drink is queued, but the
  // bit comes with the animation's second mark: a 10 second rage whose mark falls 2 seconds in
  // lasts about 8.
  if (is_berserk() && rage_time_left <= 0.0f)
    kill_berserk();
  ai_voice_box& voice = owner->get_voice_box();
  // About one hit in four gets a spoken answer, and none while the voice is busy.
  if (owner->was_hit_received() && !enemy_random::chance(0.75f) && !voice.is_speaking())
    voice.say(pstring("TAUNT_WOUNDED"), 1.4f, 1.0f);
  entity* me = get_my_entity();
  damage_interface* d = me ? me->damage_ifc() : nullptr;
  if (!is_berserk())
  {
    if (d)
      d->set_ifc_num(pstring("DAMAGE_MOD"), 1.0f);
    return;
  }
  // Repeated on every berserk pass because other code turns these flags back on: the potion action
  // itself does so as it ends, which would leave him open to flinching during the rage.
  owner->set_flag(ai_interface::flag_hit_reactions, false);
  owner->set_flag(ai_interface::flag_knockdowns, false);
  if (d)
    d->set_ifc_num(pstring("DAMAGE_MOD"), rage_damage_mod);
  if (!potion_voice_said)
  {
    voice.say(pstring("POTION_VO"), 1.5f, 1.0f);
    potion_voice_said = true;
  }
  sound_interface* s = me ? me->sound_ifc() : nullptr;
  if (!berserk_loop_playing && s)
  {
    const sg_entry* loop = s->play_looping_3d_sound_grp(pstring("berserk_loop"), 1.0f, 1.0f);
    // If no sound came back, the playing flag stays false and the next pass tries again. The id is
    // kept because kill_berserk needs it to stop the loop.
    berserk_loop_sound = loop ? loop->last_sound : 0;
    berserk_loop_playing = berserk_loop_sound != 0;
  }
}

// Looks up the machete and the knives afresh each time, since either may be missing; the attacks
// below test for null before using them.
void duskel_melee_ai_goal::going_into_service()
{
  in_service = true;
  entity* me = get_my_entity();
  if (!me->has_time_ifc())
    me->create_time_ifc();
  machete = dynamic_cast<melee_item*>(duskel_machete(me));
  if (machete && !machete->is_drawn())
  {
    // An undrawn machete marks the opening of the fight: the potion becomes due at once and is
    // drunk as soon as the drawing action is over, provided he is not already berserk.
    potion_countdown = 0.0f;
    draw_item_ai_action* draw = draw_item_ai_action::acquire(this);
    draw->weapon = machete;
    add_action(draw);
  }
  owner->set_flag(ai_interface::flag_threat_locked, owner->get_current_threat().get_entity() != nullptr);
  knives = dynamic_cast<thrown_item*>(me->find_item_by_id(stringx("throw_knife")));
  listening = true;
  if (!owner->play_animation("COMBAT_IDLE", 0, melee_idle_flags, nullptr, true))
    owner->play_animation("IDLE", 0, melee_idle_flags, nullptr, true);
}

void duskel_melee_ai_goal::going_out_of_service()
{
  entity* me = get_my_entity();
  me->kill_anim(0);
  // Only death ends the rage here. A living boss keeps it while another goal is in charge, and the
  // upkeep in calculate_priority ends it in time.
  if (!me->is_alive())
    kill_berserk();
  // Dropped so that an unanswered dodge does not keep the vote at 1002.
  react = false;
  ai_goal::going_out_of_service();
  dump_actions();
}

bool duskel_melee_ai_goal::is_listening() const
{
  // A committed move turns the ear off, so hits during it can be neither cancelled nor answered.
  // Out of service he still listens while in a hit reaction, which lets a dodge cut that reaction
  // short.
  if (!listening || !interruptible)
    return false;
  return in_service || in_hit_reaction(*owner);
}

void duskel_melee_ai_goal::kill_berserk()
{
  // Returning early matters: a second call would run the end hook again and restart the wait for
  // the next potion.
  if (!is_berserk())
    return;
  if (berserk_loop_playing)
    sound_interface::stop_sound(berserk_loop_sound);
  berserk_loop_playing = false;
  owner->flags2 &= ~duskel_berserk_flag;
  start_level_hook(stringx("duskel_end_berserk(entity)"), {hook_entity(get_my_entity())});
  owner->set_flag(ai_interface::flag_hit_reactions, true);
  owner->set_flag(ai_interface::flag_knockdowns, true);
  potion_countdown = enemy_random::spread(potion_wait, potion_wait_var);
}

void duskel_melee_ai_goal::possibly_taunt()
{
  if (taunt_timer > 0.0f)
    return;
  // Three times in four the taunt is put off for about 5 seconds. Otherwise he speaks and waits
  // about 10, and the longer wait starts even if his voice was busy.
  if (enemy_random::chance(0.75f))
  {
    taunt_timer = enemy_random::spread(5.0f, 1.0f);
    return;
  }
  if (!owner->get_voice_box().is_speaking())
    say_taunt(*owner, 1.3f, -1.0f);
  taunt_timer = enemy_random::spread(10.0f, 2.0f);
}

// Looks 2 m along his own facing, not toward the threat, so the answer means the way ahead is open
// only in so far as he faces his target.
bool duskel_melee_ai_goal::probe_clear() const
{
  const entity* me = get_my_entity();
  line_info probe;
  probe.start = me->get_abs_position();
  probe.end = probe.start + me->get_abs_po().get_facing() * melee_probe_length;
  return !probe.check_collision(melee_probe_query, false);
}

float duskel_melee_ai_goal::frame_advance(float dt)
{
  if (entity* threat = live_threat())
  {
    possibly_taunt();
    const entity* me = get_my_entity();
    const vector3d at = threat->get_abs_position();
    const vector3d p = me->get_abs_position();
    // The height difference dy is positive when he stands above the threat.
    const situation s{threat, at, (at - p).length2(), p.y - at.y, probe_clear()};
    // The only place that makes him interruptible again; a move that clears the flag relies on
    // this once its actions have run out.
    if (!has_actions())
    {
      interruptible = true;
      pit_throw_running = false;
    }
    // A pending dodge comes first, then a due potion, then the fight. The potion waits for running
    // actions to finish, while the dodge may throw them out.
    if (react)
      answer_hit(s);
    else if (!is_berserk() && potion_countdown <= 0.0f && !has_actions())
      duskel_drink_potion();
    else
    {
      const float range2 = is_berserk() ? berserk_near_range2 : near_range2;
      const bool in_sight = owner->get_flag(ai_interface::flag_threat_in_sight);
      // Knives bring a distant threat into the near branch when he is idle and ready to attack. In
      // sight at 12 m (squared 144), he throws if attack_timer has run out and otherwise closes in
      // through far_branch.
      if (in_sight && (s.d2 <= range2 || (attack_timer <= 0.0f && !has_actions() && knives)))
        near_branch(s);
      else
        far_branch(s);
    }
    turn_and_chase(s);
  }
  if (!has_actions())
    check_grenade_evasion();
  ai_goal::frame_advance(dt);
  return priority;
}

void duskel_melee_ai_goal::answer_hit(const situation& s)
{
  // Cleared before the test below, so a dodge that meets a committed move is dropped rather than
  // kept for later.
  react = false;
  if (has_actions() && !interruptible)
    return;
  dump_actions();
  const bool close = !owner->is_prone() && s.d2 <= close_reaction2 && s.threat == world_hero();
  // Values 0 and 1 mean a roll, higher ones the pit throw. A hero within 3 m is thrown one time in
  // three, or three in five while berserk; anyone else leaves just the two roll values. A throw
  // that cannot be set up falls back to the roll.
  const int k = enemy_random::choice(close ? (is_berserk() ? 5 : 3) : 2);
  if (k < 2 || !try_pit_throw(s.threat))
    duskel_roll();
  interruptible = false;
}

bool duskel_melee_ai_goal::try_pit_throw(entity* threat)
{
  const entity* pit = find_pit_target();
  if (!pit)
    return false;
  const vector3d at = pit->get_abs_position();
  // The target must be less than 2 m above or below him and visible to his eyes within 30 m.
  // Nothing is acquired before these tests pass.
  if (std::fabs(at.y - get_my_entity()->get_abs_position().y) >= pit_height ||
      !owner->get_eyes().check_pos(at, pit_sight_range, nullptr))
    return false;
  duskel_throw_ai_action* t = duskel_throw_ai_action::acquire(this);
  t->setup(threat, at);
  add_action(t);
  // Keeps turn_and_chase from facing him toward the threat, which would work against the throw's
  // own turning.
  pit_throw_running = true;
  return true;
}

void duskel_melee_ai_goal::near_branch(const situation& s)
{
  chasing = false;
  // With an attack ready and the move timer still running he attacks for certain. Once the move
  // timer has run out too, one time in five he repositions instead.
  if (attack_timer <= 0.0f && !has_actions() && (move_timer > 0.0f || enemy_random::chance(0.8f)))
    attack(s);
  else
    reposition(s);
}

void duskel_melee_ai_goal::attack(const situation& s)
{
  const float range2 = is_berserk() ? berserk_near_range2 : near_range2;
  // Being berserk shortens the close range from 8 m to 5 m. A threat 6 m away on the same level is
  // therefore closed in on when he is calm, but gets knives in a rage if he carries them and faces
  // it well enough.
  const bool close = std::fabs(s.dy) < level_height && s.d2 <= range2;
  if (close || !knives || !owner->xz_facing_point(s.at, knife_facing))
    close_attack(s);
  else
    throw_knives(s);
}

void duskel_melee_ai_goal::throw_knives(const situation& s)
{
  owner->stop_jockey();
  fire_rocket_spread_ai_action* volley = fire_rocket_spread_ai_action::acquire(this);
  volley->setup(knives, s.at, knife_count, get_my_entity()->get_abs_po().get_y_facing(), knife_spread);
  add_action(volley);
  attack_timer = enemy_random::spread(reload_time, reload_time_var);
}

void duskel_melee_ai_goal::close_attack(const situation& s)
{
  // Beyond 1.75 m with a clear way he only approaches and leaves attack_timer alone, so the attack
  // is tried again next frame. From here on the timer is spent, even when a blocked probe or a
  // running action means that no blow follows.
  if (s.d2 > striking_range2 && s.probe_clear)
  {
    if (is_berserk() || enemy_random::chance(0.8f))
      owner->goto_position(s.at, 1.5f, true, true, false);
    else
      owner->jockey_to(s.at);
    return;
  }
  owner->stop_jockey();
  owner->set_attack_target(s.threat);
  attack_timer = enemy_random::spread(reload_time, reload_time_var);
  const ai_interface* their_brain = s.threat->ai_ifc();
  // The reload factor is left out while the threat lies prone. A threat without a brain counts as
  // standing.
  if (is_berserk() && !(their_brain && their_brain->is_prone()))
    attack_timer *= rage_reload_mod;
  if (has_actions() || !s.probe_clear)
    return;
  // Draws 0 to 7. Calm: three in eight punch, three swing the machete, one combo, one spin.
  // Berserk: four swing, two combo, two spin, with no punches. Without a machete the swing and the
  // spin add nothing.
  const int k = enemy_random::choice(8);
  if (!is_berserk())
  {
    if (k <= 2)
      duskel_punch();
    else if (k <= 5)
      duskel_melee();
    else if (k == 6)
      duskel_combo();
    else
      duskel_360machette();
  }
  else if (k <= 3)
    duskel_melee();
  else if (k <= 5)
    duskel_combo();
  else
    duskel_360machette();
}

void duskel_melee_ai_goal::reposition(const situation& s)
{
  if (move_timer > 0.0f)
    return;
  const bool toward_threat = enemy_random::chance(0.5f);
  path_graph* graph = owner->get_current_path_graph();
  const path_graph_node* node = nullptr;
  // Leaps go to path nodes, so that he comes down on a known spot: the node nearest the threat for
  // a lunge, or a random one around himself for a plain jump. Without a node he walks or
  // side-steps.
  if (!has_actions() && enemy_random::chance(0.75f) && graph)
    node = toward_threat ? graph->get_nearest_node(s.at, false, true)
                         : graph->get_random_node(get_my_entity()->get_abs_position(), true, 10.0f, -1.0f);
  if (node)
  {
    if (!toward_threat)
      add_action(acquire_long_jump(this, node->position, long_jump_to_spot));
    else if (machete)
    {
      owner->set_attack_target(s.threat);
      add_action(acquire_lunging_machette(this, node->position));
      attack_timer = 1.0f;
    }
    interruptible = false;
    move_timer = enemy_random::spread(2.5f, 1.0f);
    return;
  }
  if (enemy_random::chance(0.75f) && s.probe_clear)
    owner->goto_position(s.at, 2.0f, true, true, false);
  else
    side_step();
}

void duskel_melee_ai_goal::side_step()
{
  // The two shares add up to 1, so the step goes sideways and back but not forward. With a = 0.25
  // he moves 0.375 m to the side and 1.125 m back.
  const float a = std::fabs(enemy_random::signed_unit());
  const float b = 1.0f - a;
  const bool side_one = enemy_random::choice(2) == 1;
  const entity* me = get_my_entity();
  const po& frame = me->get_abs_po();
  const vector3d x = frame.get_x_facing() * (side_one ? -a : a);
  owner->jockey_to(me->get_abs_position() + (x - frame.get_facing() * b) * 1.5f);
  move_timer = enemy_random::spread(move_time, move_time_var);
}

void duskel_melee_ai_goal::far_branch(const situation& s)
{
  // Within 10 m, or once a chase has begun, he just keeps walking and no new choice is drawn. The
  // chase flag is cleared when near_branch takes over.
  if (s.d2 <= far_range2 || chasing)
  {
    if (s.probe_clear)
    {
      owner->goto_position(s.at, 0.5f, true, true, false);
      chasing = true;
    }
    return;
  }
  if (has_actions() || !s.probe_clear)
    return;
  // Both sides are squared: with a limit of 15, a threat 12 m off passes as 144 < 225. If a jump
  // is ruled out, 3 is used, which falls through to the walk.
  const bool can_jump = s.d2 < max_dist_for_long_jump * max_dist_for_long_jump && std::fabs(s.dy) < level_height;
  const int k = can_jump ? enemy_random::choice(3) : 3;
  if (k == 0)
  {
    // Nothing is started here, so the next frame draws again and may pick the jump or the walk.
    if (attack_timer > 0.0f || !machete)
      return;
    owner->set_attack_target(s.threat);
    add_action(acquire_lunging_machette(this, s.at));
    attack_timer = 2.0f;
    interruptible = false;
  }
  else if (k == 1)
  {
    owner->set_attack_target(s.threat);
    // Points from him to the threat, so taking 4 m of it off the threat's position lands him on
    // his own side: a threat 12 m away is jumped at to 8 m.
    vector3d away = s.at - get_my_entity()->get_abs_position();
    if (away.length2() > tiny_melee_length2)
      away = away / away.length();
    add_action(acquire_long_jump(this, s.at - away * long_jump_short, long_jump_to_spot));
    interruptible = false;
  }
  else
  {
    owner->goto_position(s.at, 5.0f, true, true, false);
    chasing = true;
    move_timer = 1.0f;
  }
}

void duskel_melee_ai_goal::turn_and_chase(const situation& s)
{
  // He turns to the threat only when standing or jockeying, since walking to a destination needs
  // its own heading.
  if (!pit_throw_running && (owner->reached_dest() || owner->is_jockeying()))
    owner->face_point(s.at, 0.5f);
  // The threat moves, so the destination is renewed about once a second rather than every frame.
  if (chasing && move_timer <= 0.0f && s.probe_clear)
  {
    owner->goto_position(s.at, 5.0f, true, true, false);
    move_timer = 1.0f;
  }
}

namespace
{
bool roll_side_clear(const entity& me, const vector3d& offset)
{
  const vector3d p = me.get_abs_position();
  vector3d hit{0.0f, 0.0f, 0.0f};
  vector3d normal{0.0f, 0.0f, 0.0f};
  return !find_intersection(p, p + offset, me.get_primary_region(), melee_roll_query, &hit, &normal, nullptr, nullptr);
}
} // namespace

void duskel_melee_ai_goal::duskel_roll()
{
  const entity* me = get_my_entity();
  const vector3d side = me->get_abs_po().get_x_facing() * melee_roll_length;
  // The side along the x facing is tried first and plays ROLL_L; the opposite side plays ROLL_R.
  // With less than 3 m free on both sides no roll is queued.
  const char* name = roll_side_clear(*me, side) ? "ROLL_L" : roll_side_clear(*me, side * -1.0f) ? "ROLL_R" : nullptr;
  if (!name)
    return;
  anim_ai_action* roll = anim_ai_action::acquire(this);
  roll->setup(stringx(name), melee_move_slot, stringx(), false, false, false, true, false, 1.0f);
  roll->stay_in_world = true;
  add_action(roll);
}

void duskel_melee_ai_goal::duskel_360machette()
{
  if (!machete)
    return;
  duskel_360machette_ai_action* spin = duskel_360machette_ai_action::acquire(this);
  spin->damage = machette_spin_damage;
  add_action(spin);
}

void duskel_melee_ai_goal::duskel_melee()
{
  if (!machete)
    return;
  owner->set_attack_target(owner->get_current_threat().get_entity());
  use_melee_ai_action* swing = use_melee_ai_action::acquire(this);
  swing->setup(machete, melee_attack_slot, DAMAGE_MELEE);
  add_action(swing);
}

void duskel_melee_ai_goal::duskel_punch()
{
  owner->set_attack_target(owner->get_current_threat().get_entity());
  attack_ai_action* punch = attack_ai_action::acquire(this);
  punch->setup(stringx("PUNCH"), melee_attack_slot, stringx(), false, false, true, true, false, 1.0f);
  punch->damage_type = DAMAGE_MELEE;
  punch->reach = 0.0f;
  punch->damage_mod = 1.0f;
  add_action(punch);
}

void duskel_melee_ai_goal::duskel_combo()
{
  // The combo asks the brain for its attack target at each blow, so the target must be set before
  // the action runs.
  owner->set_attack_target(owner->get_current_threat().get_entity());
  duskel_attack_combo_ai_action* combo = duskel_attack_combo_ai_action::acquire(this);
  combo->setup(stringx("ATTACK_COMBO"), melee_attack_slot, stringx(), false, false, false, true, false, 1.0f);
  add_action(combo);
  // Until the combo is over, hits are not dodged and a pending reaction cannot throw it out.
  interruptible = false;
}

void duskel_melee_ai_goal::duskel_drink_potion()
{
  add_action(duskel_potion_ai_action::acquire(this));
  berserk_loop_playing = false;
  // The full length is kept beside the running time because get_num divides one by the other for
  // RAGE_LEVEL.
  rage_duration = enemy_random::spread(potion_time, potion_time_var);
  rage_time_left = rage_duration;
  // Roughly a third of the potions rearm the spoken line, which critical_processing then says once
  // when the rage begins.
  if (!enemy_random::chance(0.65f))
    potion_voice_said = false;
  interruptible = false;
}

void duskel_melee_ai_goal::check_grenade_evasion()
{
  if (react)
    return;
  const entity* me = get_my_entity();
  scan_approaching_grenades(
      me->get_abs_position(), grenade_margin_melee, [this] { return !react; },
      [this](grenade&) {
        // A berserk boss always reacts; otherwise dodge_chance decides. The scan goes on only
        // while react is unset, and the dodge itself follows in the next frame_advance.
        if (enemy_random::chance_at_most(dodge_chance) || is_berserk())
          react = true;
      },
      true);
}

void duskel_melee_damage_callback(signaller*, const char* user)
{
  auto* goal = reinterpret_cast<duskel_melee_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  damage_interface* d = me ? me->damage_ifc() : nullptr;
  if (!d || !goal->is_listening() || !me->is_alive())
    return;
  // The recorded hit is edited in place, so setting its amount to 0 is what cancels the damage.
  damage_info& hit = d->edit_last_hit();
  if (!may_dodge(hit, *goal->owner))
    return;
  // Rolled only for hits that may be dodged. The same roll cancels the damage and requests the
  // move, so the two go together; a failed roll leaves the hit as it was.
  if (enemy_random::chance_at_most(goal->dodge_chance))
  {
    hit.amount = 0;
    goal->react = true;
  }
}
