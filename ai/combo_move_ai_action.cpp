/*
 * Runs a chain of melee moves as one action. setup picks the opening move, add_move queues
 * transitions found in the brain's combo tables, and each frame lands the current move's blows
 * before the front of the queue may replace it. The hit list, the hit mark and the multi-hit timer
 * belong to the current move and are cleared when another starts. Call setup before service
 * begins; service takes over several brain flags and gives them back at the end.
 */
#include "ai/combo_move_ai_action.h"

#include "ai/ai_goal.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_radio.h"
#include "core/developer_options.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/sound_interface.h"
#include "entity/time_interface.h"
#include "geometry/collision_geometry.h"
#include "entity/world_hooks.h"

#include <algorithm>
#include <cmath>

namespace
{
// The entity signal whose raise lands a blow.
constexpr unsigned combo_attack_signal = 8;
constexpr float combo_message_priority = 256.0f;
constexpr float combo_time_scale = 0.9f;
constexpr unsigned combo_play_flags = 0x209;
constexpr unsigned combo_tween_flag = 0x800;
constexpr float scan_radius = 3.0f;
constexpr float multi_hit_period = 0.05f;
constexpr float code_combo_reach = 1000.0f;
constexpr int scan_flags = 0x4 | 0x10000 | 0x40000 | entity::SEARCH_SIGHT_TERRAIN;
constexpr uint32_t in_hit_reaction = ai_interface::flag_prone_front | ai_interface::flag_prone_back;
constexpr uint32_t brainless_target_flag = 0x80000000u;
constexpr int damage_type_melee = 3;
constexpr int damage_type_explosive = 6;
constexpr std::size_t reserved_hits = 8;

bool combo_alive(const entity* e) { return e && e->is_alive(); }

bool combo_reacting(const entity* e) { return e && e->ai_ifc() && e->ai_ifc()->get_flag(in_hit_reaction); }

// The hero strikes from his pelvis.
vector3d strike_centre(entity& e)
{
  // Other characters, and a hero without that member, strike from their own position.
  if (e.is_hero() && e.is_a_conglomerate())
    if (const entity* pelvis = static_cast<conglomerate&>(e).get_member("BIP01 PELVIS"))
      return pelvis->get_abs_position();
  return e.get_abs_position();
}

// The fallback stands in when the vector is too short to divide by its length.
vector3d unit_or(const vector3d& d, const vector3d& fallback)
{
  const float l = d.length();
  return l < 0.000001f ? fallback : d / l;
}

// The directions of the move's arcs, in the order they are tried.
std::vector<vector3d> arc_directions(const entity& e, const combo_move& m)
{
  // A move with no arc bits gives an empty list, and then neither best_target nor strike_in_arc
  // finds anything to hit.
  const vector3d fwd = e.get_abs_po().get_facing();
  const vector3d side = e.get_abs_po().get_x_facing();
  const std::pair<uint8_t, vector3d> arcs[] = {
      {combo_move::arc_front, fwd}, {combo_move::arc_rear, -fwd}, {combo_move::arc_left, -side},
      {combo_move::arc_right, side}};
  std::vector<vector3d> out;
  for (const auto& [bit, dir] : arcs)
    if (m.target_arcs & bit)
      out.push_back(dir);
  return out;
}

float angle_of(const vector3d& a, const vector3d& b)
{
  const float la = a.length();
  const float lb = b.length();
  // A zero vector gives 0, which lies within an arc of any non-negative half angle.
  if (la == 0.0f || lb == 0.0f)
    return 0.0f;
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot(a, b) / (la * lb))));
}

// A character's reach: its centre and radius, narrowed to its capsule when that is smaller.
void reach_of(const entity& e, float upright_pad, float extra, vector3d& centre, float& radius)
{
  // The centre is left as the caller set it unless the capsule turns out smaller.
  radius = e.get_radius();
  const collision_geometry* g = e.get_colgeom();
  if (!g || g->get_type() != collision_geometry::CAPSULE)
    return;
  const auto* c = static_cast<const collision_capsule*>(g);
  vector3d axis = c->get_world_end() - c->get_world_base();
  if (axis.length() <= 0.001f)
    axis = vector3d{0.0f, 1.0f, 0.0f};
  const vector3d up = unit_or(e.get_abs_po().get_y_facing(), vector3d{0.0f, 1.0f, 0.0f});
  // The absolute value makes a capsule count as upright whichever end is on top.
  const float cosine = std::fabs(dot(unit_or(axis, up), up));
  // An upright capsule counts by its thickness plus the pad, a tilted one by its axis length. With
  // radius 1, axis 1.2, core 0.35 and pad 0.2, upright gives 0.55 and narrows the reach; tilted
  // gives 1.55 and changes nothing.
  const float r = (cosine > 0.8f ? upright_pad : axis.length()) + c->get_core_radius();
  if (r < radius)
  {
    // The extra is added after the comparison, so it applies only to a narrowed reach.
    radius = r + extra;
    centre = (c->get_world_base() + c->get_world_end()) * 0.5f;
  }
}
} // namespace

combo_move_ai_action::combo_move_ai_action(ai_goal* goal) : pooled_ai_action(goal) { hit_list.reserve(reserved_hits); }

void combo_move_ai_action::setup(eComboMoveType kind, entity*, bool wounds, bool knockdown)
{
  // Cleared first, so a brain without combo tables is not left with the animation of an earlier
  // move.
  current_move.anim_file = pstring();
  allow_wounds = wounds;
  allow_knockdown = knockdown;
  move_type = kind;
  ai_interface* ai = get_ai_interface();
  ai_combo_data* tables = ai ? ai->get_combo_data() : nullptr;
  if (!tables)
    return;
  static const struct
  {
    eComboMoveType kind;
    const char* move;
    const char* fallback;
    eComboMoveType fallback_kind;
  } openings[] = {
      {COMBO_PUNCH, "PUNCH", nullptr, COMBO_PUNCH},     {COMBO_KICK, "KICK", nullptr, COMBO_KICK},
      {COMBO_JUMP, "JUMP", nullptr, COMBO_JUMP},        {COMBO_SPECIAL, "SPECIAL", nullptr, COMBO_SPECIAL},
      {COMBO_PUNCH_C, "PUNCH_C", nullptr, COMBO_PUNCH}, {COMBO_PUNCH_B, "PUNCH_B", "PUNCH", COMBO_PUNCH},
      {COMBO_PUNCH_L, "PUNCH_L", "PUNCH", COMBO_PUNCH}, {COMBO_PUNCH_R, "PUNCH_R", "PUNCH", COMBO_PUNCH},
      {COMBO_KICK_C, "KICK_C", nullptr, COMBO_KICK},    {COMBO_KICK_B, "KICK_B", "KICK", COMBO_KICK},
      {COMBO_KICK_L, "KICK_L", "KICK", COMBO_KICK},     {COMBO_KICK_R, "KICK_R", "KICK", COMBO_KICK},
      {COMBO_DRAGON_PUNCH, "DRAGON_PUNCH", nullptr, COMBO_PUNCH},
      {COMBO_DRAGON_KICK, "DRAGON_KICK", nullptr, COMBO_KICK},
  };
  for (const auto& o : openings)
    if (o.kind == kind)
    {
      current_move = tables->get_move(o.move);
      // A directional opening without an animation falls back to the plain one: COMBO_PUNCH_B then
      // plays "PUNCH" with move type COMBO_PUNCH. The type changes too because the damage modifier
      // and the turning towards the target depend on it.
      if (o.fallback && !current_move.has_anim())
      {
        current_move = tables->get_move(o.fallback);
        move_type = o.fallback_kind;
      }
      return;
    }
  // A kind that is not in the table opens with the plain punch but keeps its own move type.
  current_move = tables->get_move("PUNCH");
}

bool combo_move_ai_action::code_combo_handled() const
{
  // Needs both a code number on the move and an owner that accepts it. Since it proves the owner
  // is there, apply_hit_entity can use the goal without another check.
  return current_move.code_combo >= 0 && get_owner() && get_owner()->handle_code_combo();
}

void combo_move_ai_action::tell_target(ai_interface& ai, int kind) const
{
  entity* target = ai.get_attack_target();
  ai_interface* victim = target ? target->ai_ifc() : nullptr;
  if (!victim)
    return;
  ai_radio_message m(&ai, static_cast<eRadioMessage>(kind), combo_message_priority);
  // The count tells the victim which move of the chain the message belongs to; it is 1 for the
  // opening.
  m.param = move_count;
  ai.send_message(victim, m);
}

void combo_move_ai_action::start_move(bool opening)
{
  entity* e = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (!e || !ai)
    return;
  // Nothing is counted or announced for a move without an animation; its slot is just cleared.
  if (!current_move.has_anim())
  {
    e->kill_anim(combo_slot);
    return;
  }
  // The defaults are opposite: an opening blends in unless the move forbids it, a chained move
  // cuts in unless the move asks for a blend.
  const bool tween = opening ? !current_move.has(combo_move::force_no_tween) : current_move.has(combo_move::force_tween);
  e->play_anim(combo_slot, stringx(current_move.anim_file.unpack_string()), 0.0f,
               combo_play_flags | (tween ? combo_tween_flag : 0u), -1);
  if (entity_anim_tree* tree = e->get_anim_tree(combo_slot))
    tree->set_timescale_factor(combo_time_scale);
  entity* target = ai->get_attack_target();
  if (current_move.script_name.length() != 0 && g_ai_service_hooks.start_script_function)
  {
    script_call_arg me_arg, target_arg;
    me_arg.kind = target_arg.kind = script_call_arg::ENTITY;
    me_arg.entity = script_handles::of(e);
    target_arg.entity = script_handles::of(target);
    // The script function gets the attacker first and the target second, as handles.
    g_ai_service_hooks.start_script_function(current_move.script_name + "(entity,entity)", {me_arg, target_arg});
  }
  // Counted before the message goes out, because tell_target sends the count.
  ++move_count;
  tell_target(*ai, RADIO_ATTACK_BEGIN);
  if (sound_interface* s = e->sound_ifc())
    s->play_3d_sound_grp(pstring("ATTACK"), 1.0f, 1.0f);
  ai_event_line("combo: %s starts %s", e->get_name().c_str(), current_move.name.unpack_string());
}

void combo_move_ai_action::clear_hits()
{
  hit_list.clear();
  multi_hit_timer = 0.0f;
  move_hit = false;
}

void combo_move_ai_action::going_into_service()
{
  ai_action::going_into_service();
  ai_interface* ai = get_ai_interface();
  entity* e = get_my_entity();
  if (!ai || !e)
    return;
  saved_wound_flag = ai->get_flag(ai_interface::flag_hit_reactions);
  // The flag stays on only if it was on before and setup allowed it. The old value is saved first
  // so that the end of the run can restore it.
  ai->set_flag(ai_interface::flag_hit_reactions, saved_wound_flag && allow_wounds);
  saved_knockdown_flag = ai->get_flag(ai_interface::flag_knockdowns);
  ai->set_flag(ai_interface::flag_knockdowns, saved_knockdown_flag && allow_knockdown);
  // Must come before start_move, which counts the opening.
  move_count = 0;
  start_move(true);
  ai->stop_movement(false);
  clear_hits();
  // A raise left from before the combo would otherwise land a blow on the first frame.
  e->clear_signal_raised(combo_attack_signal);
  ai->set_flag(ai_interface::flag_attacking | ai_interface::flag_combo_running, true);
}

void combo_move_ai_action::add_move(eComboMoveType kind, bool in_button_window)
{
  ai_interface* ai = get_ai_interface();
  entity* e = get_my_entity();
  ai_combo_data* tables = ai ? ai->get_combo_data() : nullptr;
  if (!e || !tables)
    return;
  // A live melee target, or the combo tester, waives the animation and window checks but
  // not the tables.
  const bool waived = combo_alive(ai->get_attack_target()) || developer_flag(os_developer_options::COMBO_TESTER);
  const bool finished = e->anim_finished(combo_slot);
  // Without the waiver the current move needs an animation, and a press in the button window also
  // needs that animation still running and nothing queued.
  if (!waived && (!current_move.has_anim() || (in_button_window && (finished || !queue.empty()))))
    return;
  // Further input continues from the last queued move, not from the one playing, so several moves
  // can be lined up ahead.
  const pstring from = queue.empty() ? current_move.name : queue.back().to;
  const entity_anim_tree* tree = e->get_anim_tree(combo_slot);
  // -1 stands for no running animation time.
  const float time = finished || !tree ? -1.0f : tree->get_control_a().time;
  // Input with no matching transition is dropped and leaves the queue as it was.
  if (const combo_transition* t = tables->get_combo_transition(from, kind, time, queue.empty(), in_button_window))
    queue.push_back(*t);
}

bool combo_move_ai_action::already_hit(const entity* e) const
{
  // Handles are compared rather than pointers, so the list holds no pointer to an entity that may
  // since have gone.
  return e && std::find(hit_list.begin(), hit_list.end(), script_handles::of(const_cast<entity*>(e))) != hit_list.end();
}

std::vector<entity*> combo_move_ai_action::scan_candidates(entity& me, ai_interface& ai, bool skip_reacting) const
{
  const vector3d centre = strike_centre(me);
  me.find_entities(scan_flags, centre, scan_radius + current_move.target_range_adjust, nullptr, true);
  std::vector<entity*> out;
  // The loop walks a copy of the search result, so a later search cannot change it underneath.
  for (entity* c : entity::found_entities ? *entity::found_entities : std::vector<entity*>{})
  {
    if (!c || c == &me || already_hit(c) || (skip_reacting && combo_reacting(c)))
      continue;
    // Targets with a brain must be enemies. Those without one count for a non-hero attacker, but
    // for the hero only when they carry the flag.
    const bool counts = c->ai_ifc() ? ai.is_enemy(c->ai_ifc())
                                    : !me.is_hero() || c->get_flag(brainless_target_flag);
    if (counts)
      out.push_back(c);
  }
  return out;
}

entity* combo_move_ai_action::best_target(entity& me, const std::vector<entity*>& candidates) const
{
  const vector3d centre = strike_centre(me);
  const vector3d fwd = me.get_abs_po().get_facing();
  entity* best = nullptr;
  float best_score = 0.0f;
  for (entity* c : candidates)
  {
    vector3d d = c->get_abs_position() - centre;
    // Height is ignored, so a target on a step is judged by its horizontal direction and distance.
    d.y = 0.0f;
    float dist = d.length();
    // A target on the same spot counts as very near and straight ahead, which also avoids dividing
    // by zero.
    if (dist < 0.001f)
    {
      dist = 0.001f;
      d = fwd;
    }
    const vector3d flat = unit_or(vector3d{d.x, 0.0f, d.z}, fwd);
    for (vector3d arc : arc_directions(me, current_move))
    {
      arc = unit_or(vector3d{arc.x, 0.0f, arc.z}, fwd);
      const float along = dot(flat, arc);
      if (along <= current_move.target_cos_half_arc)
        continue;
      // Nearness and alignment are weighed together: straight ahead at distance 2 scores 1 / 2 =
      // 0.5, while a cosine of 0.8 at distance 1 scores 0.8 and wins. On a tie the earlier
      // candidate stays.
      const float score = along / dist;
      if (!best || score > best_score)
      {
        best = c;
        best_score = score;
      }
    }
  }
  return best;
}

bool combo_move_ai_action::strike_in_arc(entity& me, entity* target, const vector3d& d)
{
  const bool ignore = current_move.has(combo_move::target_ignore_arc);
  const bool coded = code_combo_handled();
  std::vector<vector3d> arcs = arc_directions(me, current_move);
  // One arc is enough when the angle does not matter, but the move must still name at least one.
  if (ignore)
    arcs.resize(std::min<std::size_t>(arcs.size(), 1));
  for (const vector3d& arc : arcs)
    if (coded || ignore || angle_of(d, arc) <= current_move.target_half_arc)
    {
      apply_hit_entity(target, d);
      // Returning at the first matching arc keeps a target that lies in two arcs from being hit
      // twice.
      return true;
    }
  return false;
}

bool combo_move_ai_action::within_reach(entity& me, entity& target, vector3d& d) const
{
  vector3d mine = strike_centre(me);
  float my_radius = 0.0f;
  // The attacker gets a pad of 0.2 and the target 0.1; the target's melee distance is also added
  // if its capsule narrows the reach.
  reach_of(me, 0.2f, 0.0f, mine, my_radius);
  vector3d theirs = target.get_abs_position();
  float their_radius = 0.0f;
  const float melee = target.ai_ifc() ? target.ai_ifc()->melee_distance : 0.0f;
  reach_of(target, 0.1f, melee, theirs, their_radius);
  const float dist = (theirs - mine).length();
  // The direction is set even when the target turns out to be too far away.
  d = unit_or(theirs - mine, me.get_abs_po().get_facing());
  // Radii of 0.5 and 0.6 with an adjustment of 0.4 reach to just under 1.5. A code combo its owner
  // handles reaches up to 1000 instead.
  return dist < my_radius + their_radius + current_move.target_range_adjust ||
         (dist < code_combo_reach && code_combo_handled());
}

void combo_move_ai_action::blows(entity& me, ai_interface& ai, float dt)
{
  const bool non_signal = current_move.has(combo_move::non_signal);
  // A non-signal move goes on without a raise, so it tries to land on each frame.
  if (!me.signal_raised(combo_attack_signal) && !non_signal)
    return;
  me.clear_signal_raised(combo_attack_signal);
  if (current_move.has(combo_move::multi_hit))
  {
    multi_hit_timer = std::max(0.0f, multi_hit_timer - dt);
    // The timer holds back only moves that need no signal. At 0.02 seconds a frame it runs 0.05,
    // 0.03, 0.01, 0, so the next sweep comes on the third frame.
    if (multi_hit_timer > 0.0f && non_signal)
      return;
    multi_hit_timer = multi_hit_period;
    const vector3d centre = strike_centre(me);
    // The scan leaves out entities already on the hit list, so a multi-hit move strikes an entity
    // once however many sweeps it makes. Characters in a hit reaction are included here.
    for (entity* c : scan_candidates(me, ai, false))
      strike_in_arc(me, c, unit_or(c->get_abs_position() - centre, me.get_abs_po().get_facing()));
    return;
  }
  // Without this a move that needs no signal would strike again on each frame.
  if (non_signal && move_hit)
    return;
  // A move that picks its own target may hit someone other than the brain's attack target; both
  // are then checked for life, reaction and reach.
  entity* target = current_move.has(combo_move::calc_target) ? best_target(me, scan_candidates(me, ai, true))
                                                              : ai.get_attack_target();
  if (!target || !target->damage_ifc() || !combo_alive(target) || combo_reacting(target))
    return;
  vector3d d;
  if (within_reach(me, *target, d))
    strike_in_arc(me, target, d);
}

void combo_move_ai_action::chain(entity& me, ai_interface& ai)
{
  if (queue.empty())
    return;
  // Copied because the queue entry is removed before the move starts.
  const combo_transition t = queue.front();
  const entity_anim_tree* tree = me.get_anim_tree(combo_slot);
  const bool finished = me.anim_finished(combo_slot);
  // A transition time of 0.4 lets the next move cut in once the animation reaches 0.4; a negative
  // time waits for the animation to end.
  if (!finished && !(t.animation_time >= 0.0f && tree && tree->get_control_a().time >= t.animation_time))
    return;
  ai_combo_data* tables = ai.get_combo_data();
  if (!tables)
  {
    queue.clear();
    return;
  }
  const combo_move next = tables->get_move(t.to);
  entity* target = ai.get_attack_target();
  if (!developer_flag(os_developer_options::COMBO_TESTER))
  {
    // These conditions are tested now rather than when the move was queued, since the target may
    // have died or the blow missed in the meantime.
    const bool no_target = !next.has(combo_move::non_require_target) && !combo_alive(target);
    // The current move must have hit the present attack target; a hit on someone else is not
    // enough.
    const bool no_hit = next.has(combo_move::require_hit) && (!move_hit || !already_hit(target));
    if (no_target || no_hit)
    {
      // The later entries were looked up as follow-ups of this move, so the whole queue goes with
      // it.
      queue.clear();
      return;
    }
  }
  move_type = t.kind;
  // The move is replaced before start_move, which plays and announces current_move. The hit state
  // is cleared afterwards so that the new move can strike the same target.
  current_move = next;
  queue.pop_front();
  start_move(false);
  clear_hits();
}

bool combo_move_ai_action::frame_advance(float dt)
{
  entity* e = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (!e || !ai)
    return true;
  const ai_radio_message& mail = ai->get_radio().get_message();
  // The combo ends at once on an interrupt message, or when an opponent's combo-breaking blow has
  // marked this brain.
  if ((mail.pending && mail.kind == RADIO_COMBO_INTERRUPT) || (ai->flags2 & ai_interface::flags2_combo_hit))
    return true;
  // Blows go before chaining, so a raise on the old move's last frame lands with that move's
  // damage and is used up before the next begins.
  blows(*e, *ai, dt);
  chain(*e, *ai);
  // The comparisons depend on the order of the enum values, so adding a move type in the middle
  // can change which moves turn the character.
  const bool turns = move_type <= COMBO_PUNCH_C || move_type == COMBO_KICK_C || move_type >= 12;
  entity* target = ai->get_attack_target();
  if (turns && !current_move.has(combo_move::non_rotate_self) && combo_alive(target))
    ai->face_point(target->get_abs_position(), 1.5f);
  // If chain has just started another move the slot is playing again, and the combo goes on.
  return e->anim_finished(combo_slot);
}

int combo_move_ai_action::apply_hit_entity(entity* target, const vector3d& d)
{
  entity* me = get_my_entity();
  ai_interface* ai = get_ai_interface();
  ai_goal* goal = get_owner();
  if (!me || !ai || !target)
    return 0;
  // Set before the damage is known, so a blow that takes nothing off still satisfies a follow-up
  // that requires a hit.
  move_hit = true;
  const vector3d point = strike_centre(*me);
  const float mod = goal ? goal->calculate_combo_damage_mod(move_type, &current_move, target) : 1.0f;
  // The half rounds to nearest: damage 5 with a modifier of 0.5 gives 2.5 + 0.5 = 3.
  const int amount = static_cast<int>(static_cast<float>(current_move.damage) * mod + 0.5f);
  const bool explosive = current_move.has(combo_move::explosive);
  const auto type = static_cast<eDamageType>(explosive ? damage_type_explosive : damage_type_melee);
  ai_interface* victim = target->ai_ifc();
  // The mark is read by the victim's own combo in frame_advance, which then ends.
  if (current_move.has(combo_move::combo_breaker) && victim && victim->get_flag(ai_interface::flag_combo_running))
    victim->flags2 |= ai_interface::flags2_combo_hit;
  int result = 0;
  if (code_combo_handled())
    result = goal->process_code_combo(current_move.code_combo, current_move, target, amount, type, d);
  else if (damage_interface* dmg = target->damage_ifc())
    result = dmg->apply_damage(me, amount, type, point, d, static_cast<int>(current_move.move_flags),
                               current_move.wounded_anim, vector3d{0.0f, 0.0f, 0.0f});
  // Sounds, hit info, prone time and the hero's effects follow only a positive result; the message
  // and the hit list below do not depend on it.
  if (result > 0)
  {
    if (sound_interface* s = target->sound_ifc())
      s->play_3d_sound_grp(pstring("IMPACT"), 1.0f, 1.0f);
    if (goal && goal->need_hit_info())
      goal->set_hit_info(target, amount, type, current_move.move_flags);
    if (victim && combo_alive(target) && current_move.prone_time >= 0.0f)
    {
      victim->set_flag(ai_interface::flag_prone_time_requested, true);
      // The variation goes both ways: a time of 2 with a variation of 0.5 gives 1.5 for a draw of
      // 0 and 2 for a draw of 0.5. A negative prone time makes no request.
      victim->requested_prone_time =
          current_move.prone_time + current_move.prone_time_var * (tarnok::random() * 2.0f - 1.0f);
    }
    if (me->is_hero())
    {
      if (g_world_hooks.style_add_move)
        g_world_hooks.style_add_move(static_cast<unsigned int>(current_move.style_move), amount);
      const bool big = current_move.has(combo_move::big_hit) || explosive;
      const damage_interface* dmg = target->damage_ifc();
      // Read after the damage was applied, so it tells whether this blow used up the last hit
      // points.
      const bool finished_off = dmg && dmg->get_hit_points().current <= 0;
      // A finishing blow takes precedence over a big one, which takes precedence over an ordinary
      // hit.
      const float chance = finished_off ? 0.9f : big ? 0.5f : 0.15f;
      if (tarnok::rand_fraction() <= chance)
        g_matrix_emulator.enter_the_matrix(big ? 1.25f : 0.65f, 0.075f);
    }
    ai_event_line("combo: %s hits %s for %d", me->get_name().c_str(), target->get_name().c_str(), amount);
  }
  const entity_anim_tree* tree = me->get_anim_tree(combo_slot);
  const float time = tree ? tree->get_control_a().time : -1.0f;
  ai_combo_data* tables = ai->get_combo_data();
  // The victim is told the attack is over as soon as nothing is queued and the tables offer no
  // follow-up from this point, without waiting for the animation to end.
  if (victim && queue.empty() && (!tables || tables->available_transitions(current_move.name, time, false) == 0))
  {
    ai_radio_message m(ai, RADIO_ATTACK_OVER, combo_message_priority);
    m.param = move_count;
    ai->send_message(victim, m);
  }
  // Added whatever the result, so a multi-hit move does not try a target again after a blow that
  // did nothing.
  hit_list.push_back(script_handles::of(target));
  return result;
}

void combo_move_ai_action::going_out_of_service()
{
  entity* e = get_my_entity();
  ai_interface* ai = get_ai_interface();
  if (e)
  {
    e->kill_anim(combo_slot);
    if (entity_anim_tree* base = e->get_anim_tree(0))
      base->set_time(0.0f);
  }
  queue.clear();
  if (ai)
  {
    ai->set_flag(ai_interface::flag_hit_reactions, saved_wound_flag);
    ai->set_flag(ai_interface::flag_knockdowns, saved_knockdown_flag);
    ai->set_flag(ai_interface::flag_attacking | ai_interface::flag_combo_running, false);
    // Sent while the brain still has its target and before move_count is reset, because the
    // message needs both.
    tell_target(*ai, RADIO_ATTACK_OVER);
    ai->set_attack_target(nullptr);
  }
  move_count = 0;
  ai_action::going_out_of_service();
}
