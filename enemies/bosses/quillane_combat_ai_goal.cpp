/*
 * Drives a boss through two alternating fighting modes: one leaps between perches and charges a
 * laser, the other closes in for blows, grabs, combos and ground attacks. The priority query
 * counts the timers down and may change the mode, while the frame update refreshes the target and
 * then runs trails, aim, attacks and movement in that order. Most attacks are pooled actions, and
 * new ones generally wait until none is running; the laser charge is no action and lives in flags
 * and a timer between frames. Damage arrives through a callback linked while the goal is in
 * service, and it can cancel the recorded hit and start an evasion or a counter. Both modes share
 * the movement flags, the pause timers and a running damage total that forces a change of mode at
 * its limit.
 */
#include "enemies/bosses/quillane_combat_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/ai_radio.h"
#include "ai/ai_voice_box.h"
#include "ai/anim_ai_action.h"
#include "ai/combo_move_ai_action.h"
#include "ai/trail_attack_face.h"
#include "core/script_handle.h"
#include "core/signal.h"
#include "enemies/bosses/quillane_ai_actions.h"
#include "enemies/enemy_random.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/sound_interface.h"
#include "items/grenade.h"
#include "items/gun.h"
#include "entity/item.h"
#include "geometry/collision_geometry.h"
#include "level/entity_maker.h"
#include "world/intersection_queries.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <cmath>
#include <initializer_list>

namespace
{
// Pairs by limb: entry 2 * limb is the tip of a trail and 2 * limb + 1 its inner end. The limb
// order must match quillane_limb_bits, because the same limb number indexes both tables and the
// colours.
constexpr const char* quillane_bones[quillane_combat_ai_goal::limb_marker_count] = {
    "BIP01 R HAND", "BIP01 R FOREARM", "BIP01 L HAND", "BIP01 L FOREARM",
    "BIP01 R FOOT", "BIP01 R CALF",    "BIP01 L FOOT", "BIP01 L CALF"};
constexpr uint32_t quillane_limb_bits[4] = {combo_move::r_hand, combo_move::l_hand, combo_move::r_foot,
                                            combo_move::l_foot};
// For a unit axis, a Y component of 0.8 is a tilt of about 37 degrees; beyond that the boss counts
// as being on a wall or ceiling.
constexpr float qc_upright_y = 0.8f;
// Equal in value to the next constant but tested on a different word: this one on the brain's
// flags, the next on the tag of a hit.
constexpr uint32_t qc_flag_on_wall = 0x200000;
constexpr uint32_t qc_jump_attack_bit = 0x200000;
constexpr int quillane_sight = 0x21;
constexpr unsigned qc_ambush_near_target = 0x48;
constexpr unsigned qc_ambush_near_jump = 0x18;
constexpr unsigned qc_ambush_far_jump = 8;
constexpr float quillane_goto_radius = 2.0f;
constexpr int qc_combo_radio_priority = 1000;
// These angles are radians and are named as fractions of pi, not of a full circle: the quarter is
// 45 degrees, the half 90, the sixth 60 and the twelfth 30. The facing slack is 10 degrees.
constexpr float qc_quarter_turn = 0.7853982f;
constexpr float qc_half_turn = 1.570796f;
constexpr float qc_sixth_turn = 1.047198f;
constexpr float qc_twelfth_turn = 0.5235988f;
constexpr float qc_facing_slack = 0.1745329f;
constexpr int qc_attack_slot = 7;
constexpr int qc_roll_slot = 9;
constexpr int qc_roll_line_query = 0x2003;
constexpr float qc_roll_clearance = 3.0f;
constexpr float qc_hop_length = 1.5f;
constexpr float qc_hold_offset = 1.2f;
constexpr float qc_trail_interval_s = 0.05f;
constexpr int qc_trail_sample_count = 6;
constexpr unsigned int qc_marker_status = 1;

// Serves both as the starting value of the points that the ambush and cover searches fill in and
// as the zero aim offset.
const vector3d qc_origin_point{0.0f, 0.0f, 0.0f};

float qc_distance_to(target_info& t) { return t.distance_to_target(false); }

void qc_start_hook(const char* signature, entity* me) { start_level_hook(stringx(signature), {hook_entity(me)}); }

// A null entity counts as standing too, so callers need no test of their own.
bool qc_standing_on_ground(const entity* e)
{
  const physical_interface* p = e ? e->physical_ifc() : nullptr;
  // A body without physics stays where it stands.
  return !p || p->is_effectively_standing();
}

// Null means no brain, no locomotion or a locomotion of another type. The type is tested before
// the static_cast, which checks nothing itself.
ai_locomotion_crawl* qc_crawl_of(const ai_interface* ai)
{
  ai_locomotion* l = ai ? ai->get_locomotion() : nullptr;
  return l && l->get_type() == ai_locomotion::CRAWL ? static_cast<ai_locomotion_crawl*>(l) : nullptr;
}

bool qc_in_crawl_transition(const ai_interface* ai)
{
  const ai_locomotion_crawl* c = qc_crawl_of(ai);
  return c && c->is_transition();
}

bool qc_loco_running(const ai_interface* ai)
{
  const ai_locomotion* l = ai ? ai->get_locomotion() : nullptr;
  if (const ai_locomotion_crawl* c = qc_crawl_of(ai))
    return c->is_running();
  return l && l->is_running();
}

void qc_end_trail(const entity* me, entity* tip, int limb)
{
  ai_event_line("quillane %s trail %s off", me->get_name().c_str(), quillane_bones[2 * limb]);
  tip->kill_motion_trail();
}

// A crawling boss has its path marked as changed before the graph is swapped. With no world the
// current graph becomes null rather than staying as it was.
void qc_make_path_current(ai_interface* ai, const char* name)
{
  if (ai_locomotion_crawl* c = qc_crawl_of(ai))
    c->mark_path_changed();
  ai->set_current_path_graph(g_world_ptr ? g_world_ptr->get_path_graph(stringx(name)) : nullptr);
}

// Does nothing unless both sides have a brain. It is sent once when a combo starts and again on
// each critical_processing call while the combo lasts.
void qc_send_combo_warning(entity* me, entity* victim)
{
  ai_interface* to = victim ? victim->ai_ifc() : nullptr;
  if (!to || !me->ai_ifc())
    return;
  ai_radio_message m(me->ai_ifc(), RADIO_COMBO_INTERRUPT, static_cast<float>(qc_combo_radio_priority));
  m.pos1 = me->get_abs_position();
  me->ai_ifc()->send_message(to, m);
}

// The centre of the target's capsule, else its position.
vector3d qc_aim_centre(const entity& t)
{
  const auto* cap = dynamic_cast<const collision_capsule*>(t.get_colgeom());
  if (!cap)
    return t.get_abs_position();
  // Half the length along the axis from the base: with the base at height 0 and the end at 1.8 the
  // aim point is at 0.9. A nearly zero length would make the division blow up, so the axis then
  // falls back to straight up and the result stays practically at the base.
  vector3d dir = cap->get_world_end() - cap->get_world_base();
  const float len = dir.length();
  dir = len > 0.001f ? dir / len : vector3d(0.0f, 1.0f, 0.0f);
  return cap->get_world_base() + dir * (0.5f * len);
}
} // namespace

// The target info is built around the boss itself; whom it measures against is filled in later,
// from the current threat, on each update.
quillane_combat_ai_goal::quillane_combat_ai_goal(ai_interface* owner_in)
    : idle_ai_goal(owner_in), target(get_my_entity())
{
  type_name = pstring("QUILLANE_COMBAT");
  fidget_time = 6.0f;
  fidget_time_var = 3.0f;
  fidget_vo_time = 10.0f;
  immobile_idle = false;
  face_enemy = false;
  reset_fidget();
  taunt_timer = enemy_random::spread(taunt_time, 2.0f);
  charge_time = enemy_random::spread(2.0f, 0.5f);
  const int alpha = static_cast<int>(trail_alpha);
  for (int limb = 0; limb < 4; ++limb)
  {
    // Coloured in pairs like the bones: the even entry goes with the tip marker, the odd one with
    // the inner marker.
    trail_colors[2 * limb] = color32(81, 116, 199, alpha);
    trail_colors[2 * limb + 1] = color32(65, 138, 62, alpha);
  }
  create_limb_markers();
}

// Each goal makes its own eight markers, since copy_data does not carry them over. One that cannot
// be created is skipped, and one whose bone is not found stays without a parent.
void quillane_combat_ai_goal::create_limb_markers()
{
  entity* me = get_my_entity();
  if (!g_entity_maker || !me)
    return;
  for (int i = 0; i < limb_marker_count; ++i)
  {
    entity* m = g_entity_maker->create_entity_or_subclass(stringx("items\\entities\\marker"), entity_id::make_unique_id(),
                                                          po_identity_matrix, stringx(), qc_marker_status, nullptr);
    if (!m)
      continue;
    markers[i] = script_handles::of(m);
    entity* bone = me->is_a_conglomerate() ? static_cast<conglomerate*>(me)->get_member(stringx(quillane_bones[i])) : nullptr;
    if (bone && m->link_ifc())
      m->link_ifc()->set_parent(bone);
  }
}

// Resolved from the handle on each call, so a marker that has left the world reads as null.
// Callers must test the result.
entity* quillane_combat_ai_goal::limb_marker(int index) const { return script_handles::find_as<entity>(markers[index]); }

// May be null. The range functions then use their general values, and can_execute_attack refuses
// the laser.
gun* quillane_combat_ai_goal::get_laser() const { return script_handles::find_as<gun>(laser); }

// The constructor draws a random charge_time for the new goal, and copy_data then replaces it with
// the source's, so both charge for the same time.
ai_goal* quillane_combat_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new quillane_combat_ai_goal(to);
  g->copy_data(*this);
  return g;
}

// Only tuning values are carried over here. Mode, timers, handles and the aimer keep what the
// constructor gave the new goal.
void quillane_combat_ai_goal::copy_data(const quillane_combat_ai_goal& from)
{
  aim_accuracy = from.aim_accuracy;
  laser_pause_time = from.laser_pause_time;
  charge_time = from.charge_time;
  idle_ai_goal::copy_data(from);
}

// The timers and mode changes are processed before the test, so they also advance on calls that
// end in priority 0. The result is all or nothing: 1 for a living boss with a threat, otherwise 0.
float quillane_combat_ai_goal::calculate_priority(float dt)
{
  critical_processing(dt);
  entity* me = get_my_entity();
  priority = me && me->is_alive() && owner->get_current_threat().get_entity() ? 1.0f : 0.0f;
  return priority;
}

// Reaching the limit exactly is enough. Both values are compared as unsigned.
bool quillane_combat_ai_goal::too_much_melee_damage() const
{
  return static_cast<unsigned int>(melee_damage_taken) >= static_cast<unsigned int>(melee_damage_limit);
}

// Adds to a total that each change of mode sets back to zero, so the limit applies to one stay in
// a mode.
void quillane_combat_ai_goal::apply_melee_damage(unsigned int amount)
{
  melee_damage_taken += static_cast<int>(amount);
}

bool quillane_combat_ai_goal::upright() const { return get_my_entity()->get_abs_po().get_y_facing().y > qc_upright_y; }

// The flag counts even when the body is upright, so this is not simply the opposite of upright().
bool quillane_combat_ai_goal::on_wall_or_ceiling() const
{
  return !upright() || owner->get_flag(qc_flag_on_wall);
}

void quillane_combat_ai_goal::set_invulnerable(bool on) { quillane_set_invulnerable(*get_my_entity(), on); }

void quillane_combat_ai_goal::critical_processing(float dt)
{
  // Two timers are missing from this list on purpose of their rules: melee_mode_timer runs only
  // under the conditions below, and give_up_timer is counted in melee_attacks while a chosen
  // attack cannot be carried out.
  for (float* t : {&laser_pause_timer, &melee_pause_timer, &aim_jitter_timer, &charge_timer, &perch_timer, &hop_timer,
                   &vexla_mode_timer, &taunt_timer})
    count_down(*t, dt);
  // The cached target may have left the world since the last frame.
  target.target = owner->get_current_threat().get_entity();
  // Reset together with the target here and in frame_advance, before any distance or angle is
  // asked of this object.
  target.valid = 0;
  // The melee clock stands still while the target is 10 or more away or 5 or more higher, so
  // keeping away does not use up the melee phase.
  if (mode == melee_mode && engaged && target.target && target.y_distance_to_target(false) < 5.0f &&
      qc_distance_to(target) < 10.0f)
    count_down(melee_mode_timer, dt);
  // Must come before the return below, because a running combo is itself an action.
  if (combo_action && has_actions())
    qc_send_combo_warning(get_my_entity(), target.target);
  // From here on a running action blocks everything, so a timer that expires during an attack
  // changes the mode only after it has ended.
  if (has_actions())
    return;
  if (mode == melee_mode && hero_trail_attack_running(target.target))
  {
    // Set even when the boss is on a wall, where evade() does nothing; the log line is held to the
    // upright case for that reason.
    owner->flags2 |= ai_interface::flags2_end_prone | ai_interface::flags2_dodging | ai_interface::flags2_no_wound;
    if (upright())
      ai_event_line("quillane %s evades the hero's trailing attack", get_my_entity()->get_name().c_str());
    evade(true);
  }
  // The engaged test matters: prepare_for_melee leaves melee_mode_timer at 0, and without the test
  // the boss would fall straight back into the other mode before reaching its target.
  if (mode == melee_mode && melee_mode_timer <= 0.0f && engaged)
    switch_to_vexla_mode();
  else if (mode == vexla_mode && vexla_mode_timer <= 0.0f)
    prepare_for_melee();
}

// Leaves engaged as it is; prepare_for_melee clears it on the way back.
void quillane_combat_ai_goal::switch_to_vexla_mode()
{
  qc_make_path_current(owner, "VEXLA_CRAWL_PATH");
  vexla_mode_timer = enemy_random::spread(vexla_mode_time, vexla_mode_variance);
  mode = vexla_mode;
  melee_damage_taken = 0;
  ai_event_line("quillane %s melee mode -> vexla mode", get_my_entity()->get_name().c_str());
}

// Outside vexla mode this does nothing, so callers may call it without checking. A laser charge in
// progress is not cleared and is carried on by melee_attacks.
void quillane_combat_ai_goal::prepare_for_melee()
{
  if (mode != vexla_mode)
    return;
  qc_make_path_current(owner, "MELEE_CRAWL_PATH");
  mode = melee_mode;
  ai_event_line("quillane %s vexla mode -> melee mode", get_my_entity()->get_name().c_str());
  // The melee time is drawn only when frame_advance sees the target within 5, so the run towards
  // it does not count.
  engaged = false;
  melee_mode_timer = 0.0f;
  melee_damage_taken = 0;
  vector3d point = qc_origin_point;
  if (target.target)
    owner->find_ambush_pt(qc_ambush_near_target, target.target->get_abs_position(), point, -1.0f, -1.0f);
  owner->goto_position(point, quillane_goto_radius, true, true, false);
}

float quillane_combat_ai_goal::frame_advance(float dt)
{
  target.target = owner->get_current_threat().get_entity();
  target.valid = 0;
  // Without a threat only the idle behaviour runs; the combat updates below all read target.target
  // without testing it.
  if (!target.target)
  {
    owner->stop_movement(true);
    return idle_ai_goal::frame_advance(dt);
  }
  if (!has_actions())
  {
    check_grenade_evasion(dt);
    const bool head_off = owner->get_flag(ai_interface::flag_head_forced_off);
    // The two are equal exactly when the flag is out of date: upright with the head still forced
    // off, or tilted with it not yet forced. Comparing first means the flag is written only on a
    // change.
    if (upright() == head_off)
      owner->set_flag(ai_interface::flag_head_forced_off, !upright());
  }
  // Too much damage flips the mode in either direction, and unlike the timed change this does not
  // wait for a running action to end.
  if (too_much_melee_damage())
  {
    melee_damage_taken = 0;
    if (mode == vexla_mode)
      prepare_for_melee();
    else if (mode == melee_mode)
      switch_to_vexla_mode();
  }
  // First contact starts the melee clock. engaged keeps it from being drawn again on each frame
  // spent within range.
  if (mode == melee_mode && !engaged && qc_distance_to(target) < 5.0f)
  {
    melee_mode_timer = enemy_random::spread(melee_mode_time, melee_mode_variance);
    engaged = true;
  }
  // A taunt answers a hit on the hero in the last frame, and only when the voice box is silent.
  const damage_interface* hurt = target.target->damage_ifc();
  if (taunt_timer <= 0.0f && target.target->is_hero() && hurt && hurt->is_flagged(damage_interface::HIT_LAST_FRAME) &&
      !owner->get_voice_box().is_speaking())
    possibly_taunt_kivora(target.target);
  // The order matters. Trails first notice a finished combo, before a new attack makes
  // has_actions() true again; the aimer refreshes the offset before a shot uses it; and movement
  // comes last so that it sees the attack just chosen or started.
  update_trails(dt);
  update_aimer(dt);
  update_attacks(dt);
  update_movement(dt);
  return idle_ai_goal::frame_advance(dt);
}

void quillane_combat_ai_goal::going_into_service()
{
  idle_ai_goal::going_into_service();
  entity* me = get_my_entity();
  // Looked up again only when the stored handle no longer finds a gun. The aimer below is likewise
  // fetched once and kept.
  if (!get_laser())
    laser = script_handles::of(me->find_item_by_id(stringx("qln_laser")));
  if (!aimer)
    aimer = owner->get_aimer(pstring("QLN_HORIZONTAL"));
  owner->set_flag(ai_interface::flag_threat_locked, owner->get_current_threat().get_entity() != nullptr);
  // The link hands this goal's address to the callback, so it must be removed before the goal goes
  // away; going_out_of_service does that.
  damage_link.add(me, quillane_combat_damage_callback, this);
  reacting = true;
  chosen_attack = current_attack = ATTACK_NONE;
}

void quillane_combat_ai_goal::going_out_of_service()
{
  entity* me = get_my_entity();
  me->kill_anim(0);
  me->kill_anim(4);
  disable_combo_trails();
  if (aimer)
  {
    set_invulnerable(false);
    charging = fired = false;
  }
  owner->set_flag(ai_interface::flag_threat_locked, false);
  damage_link.remove();
  reacting = false;
  if (charge_sound)
    sound_interface::stop_sound(charge_sound);
  charge_sound = 0;
  // Started whether or not a charge is running, so the level script must expect it without a
  // matching start.
  qc_start_hook("quillane_kill_laser_blast_advanced_charge(entity)", me);
  chosen_attack = current_attack = ATTACK_NONE;
  idle_ai_goal::going_out_of_service();
}

// Movement

void quillane_combat_ai_goal::jump_to(const vector3d& point)
{
  owner->goto_position(point, quillane_goto_radius, true, true, false);
  qc_start_hook("quillane_jump_start(entity)", get_my_entity());
  moving = true;
  perched = false;
}

void quillane_combat_ai_goal::update_movement(float dt)
{
  // Turns the boss only once it has arrived or is jockeying, and only when it is more than 10
  // degrees off, so facing does not compete with a path being followed.
  if ((owner->reached_dest() || owner->is_jockeying()) && std::fabs(target.xz_rotation_to_target(false)) > qc_facing_slack)
    owner->face_point(target.target->get_abs_position(), 2.0f);
  if (mode == vexla_mode)
    update_vexla_movement();
  else if (mode == melee_mode)
    update_melee_movement(dt);
}

// A cycle of three states: with neither flag set it picks a point and leaps, moving lasts until
// arrival, and perched lasts until the perch timer clears both flags.
void quillane_combat_ai_goal::update_vexla_movement()
{
  const bool reached = owner->reached_dest();
  const vector3d at = target.target->get_abs_position();
  // Tested before the landing case on purpose: arriving upright means the boss is on level ground,
  // which is no perch, so it leaps again at once. Only an arrival on a tilted surface reaches the
  // branch below.
  if ((!moving && !perched) || ((moving || perched) && upright() && reached))
  {
    vector3d point = qc_origin_point;
    if (enemy_random::chance_at_most(near_jump_chance))
      owner->find_ambush_pt(qc_ambush_near_jump, at, point, 2.0f, -1.0f);
    else
      owner->find_ambush_pt(qc_ambush_far_jump, at, point, 4.0f, 50.0f);
    owner->goto_position(point, quillane_goto_radius, true, true, false);
    qc_start_hook("quillane_jump_start(entity)", get_my_entity());
    moving = true;
    perched = false;
  }
  else if (moving && reached)
  {
    qc_start_hook("quillane_jump_finish(entity)", get_my_entity());
    perch_timer = enemy_random::spread(perch_time, perch_variance);
    // Perching turns this on, and end_laser_shot turns it off again, so a shot from the perch
    // opens the boss to damage.
    set_invulnerable(true);
    perched = true;
    ai_event_line("quillane %s perches", get_my_entity()->get_name().c_str());
    moving = false;
  }
  // Without a cover point a close hero leaves the boss on its perch: it would leap at the
  // origin and land again every other frame.
  else if (vector3d cover = qc_origin_point; perched && target.has_los_to_target(false, quillane_sight) &&
                                             qc_distance_to(target) <= 8.0f && owner->find_cover_pt(at, cover))
  {
    // The cover search stands last in the condition, so it runs only for a visible target within
    // 8. When it finds nothing, control goes on to the perch timer test.
    qc_start_hook("quillane_jump_start(entity)", get_my_entity());
    owner->goto_position(cover, quillane_goto_radius, true, true, false);
    // Replaces whatever time was left by about half a normal stay. With a mode time of 20, a
    // variance of 4 and a draw of 0.5 it is 10 + 1 = 11.
    vexla_mode_timer = 0.5f * vexla_mode_time + 0.5f * vexla_mode_variance * enemy_random::signed_unit();
    moving = true;
    perched = false;
  }
  else if (perch_timer <= 0.0f && perched)
    moving = perched = false;
}

// Splits the hop between sideways and backwards with weights that add up to 1. A weight of 0 gives
// 1.5 straight back; 0.5 gives 0.75 each way, about 1.06 in all, so diagonal hops are shorter.
void quillane_combat_ai_goal::back_hop()
{
  const float a = std::fabs(enemy_random::signed_unit());
  const float b = 1.0f - a;
  const po& p = get_my_entity()->get_abs_po();
  // The sign of the first draw was dropped to get a weight, so a second draw decides the side.
  const float side = enemy_random::draw() % 2 == 0 ? a : -a;
  const vector3d offset = (p.get_x_facing() * side - p.get_z_facing() * b) * qc_hop_length;
  owner->jockey_to(p.get_position() + offset);
  hop_timer = enemy_random::spread(3.0f, 0.5f);
}

// Distances follow the running attack, else the one waiting to be carried out, so the boss moves
// to where that attack becomes possible. With neither, the general ranges apply.
void quillane_combat_ai_goal::close_in(float d, float h)
{
  const QuillaneAttack a = current_attack != ATTACK_NONE ? current_attack : chosen_attack;
  const float desired = get_desired_attack_range(a);
  const float max = get_max_attack_range(a);
  const vector3d at = target.target->get_abs_position();
  if (d >= 6.0f)
  {
    // A target well above or below is approached through an ambush point; otherwise the boss goes
    // straight for it and stops at the desired range.
    if (std::fabs(h) > 4.0f)
    {
      vector3d point = qc_origin_point;
      owner->find_ambush_pt(qc_ambush_near_target, at, point, -1.0f, -1.0f);
      owner->goto_position(point, quillane_goto_radius, true, true, false);
    }
    else
      owner->goto_position(at, desired, true, true, false);
    moving = true;
  }
  else if (d > 0.9f * max && upright() && enemy_random::chance_at_most(0.7f))
  {
    // The point lies in front of the target, not on the boss's side. For a combo, beyond 0.9 * 2 =
    // 1.8 it moves to 1.0 in front of the target.
    owner->jockey_to(at + target.target->get_abs_po().get_z_facing() * desired);
    moving = true;
  }
}

void quillane_combat_ai_goal::update_melee_movement(float)
{
  const float d = qc_distance_to(target);
  const float h = target.y_distance_to_target(false);
  // Runs even during an action, as does the arrival test below: a boss standing on the ground
  // within 8 and not running gives up its remaining path.
  if (moving && d < 8.0f && qc_standing_on_ground(get_my_entity()) && !qc_loco_running(owner))
    owner->stop_movement(true);
  if (owner->reached_dest())
    moving = false;
  if (has_actions())
    return;
  // A hop ends the update, since close_in would otherwise give a competing movement order in the
  // same frame.
  if (d < 5.0f && hop_timer <= 0.0f && !owner->is_jockeying() && upright())
  {
    back_hop();
    return;
  }
  close_in(d, h);
}

// Reactions

void quillane_combat_ai_goal::evade(bool allow_counter)
{
  // Callers may ask at any time: during an action or on a wall nothing happens, not even the stop.
  if (has_actions() || !upright())
    return;
  entity* me = get_my_entity();
  owner->stop_movement(true);
  if (target.target)
    owner->face_point(target.target->get_abs_position(), 3.0f);
  reacting = false;
  // Reaching the damage limit makes the counter certain on the ground; otherwise it has a 30%
  // chance. The two counters are equally likely.
  if (allow_counter && (enemy_random::chance(0.3f) || too_much_melee_damage()) && qc_standing_on_ground(me))
  {
    const bool punch = enemy_random::chance_at_most(0.5f);
    ai_event_line("quillane %s evades with a %s", me->get_name().c_str(), punch ? "ground punch" : "tail blast");
    if (punch)
      start_ground_punch(7.0f, 30.0f);
    else
      start_tail_blast(5.0f, 8.0f);
    return;
  }
  // Probes 3 to the right and, if that is blocked, 3 to the left, so right wins when both are
  // free. With both blocked there is no roll, though the boss has already stopped and turned.
  const vector3d from = me->get_abs_position();
  const vector3d side = me->get_abs_po().get_x_facing() * qc_roll_clearance;
  line_info line;
  line.start = from;
  line.end = from + side;
  if (!line.check_collision(qc_roll_line_query, false))
  {
    quillane_roll(0);
    return;
  }
  line.start = from;
  line.end = from - side;
  if (!line.check_collision(qc_roll_line_query, false))
    quillane_roll(1);
}

void quillane_combat_ai_goal::quillane_roll(int side)
{
  ai_event_line("quillane %s rolls %s", get_my_entity()->get_name().c_str(), side == 0 ? "right" : "left");
  anim_ai_action* a = anim_ai_action::acquire(this);
  a->setup(stringx(side == 0 ? "ROLL_R" : "ROLL_L"), qc_roll_slot, stringx(), false, false, false, true, false, 1.0f);
  a->stay_in_world = true;
  add_action(a);
}

void quillane_combat_ai_goal::check_grenade_evasion(float)
{
  if (mode != melee_mode)
    return;
  entity* me = get_my_entity();
  const vector3d at = me->get_abs_position();
  // Grenades are scanned out to 10 but answered only within 3, each with a 60% chance per call.
  // Once one has set off a roll, evade() ignores the rest because an action is running.
  scan_approaching_grenades(
      at, 10.0f, [] { return true; },
      [&](grenade& g) {
        if (enemy_random::chance(0.6f) && (g.get_abs_position() - at).length() <= 3.0f)
          evade(false);
      });
}

void quillane_combat_ai_goal::possibly_taunt_kivora(entity*)
{
  ai_voice_box& voice = owner->get_voice_box();
  // In vexla mode a line is chosen each time, about one in five being the special one; in melee
  // mode only one call in five speaks. The timer restarts even when nothing is said.
  if (mode == vexla_mode)
    voice.say(enemy_random::unit() > 0.2f ? VOICE_TAUNT : VOICE_SPECIAL_TAUNT, 1.0f, 1.0f, -1.0f);
  else if (mode == melee_mode && enemy_random::chance(0.2f))
    voice.say(VOICE_SPECIAL_TAUNT, 1.0f, 1.0f, -1.0f);
  taunt_timer = enemy_random::spread(taunt_time, 2.0f);
}

void quillane_combat_ai_goal::damaged()
{
  entity* me = get_my_entity();
  damage_interface* d = me->damage_ifc();
  if (!reacting || !me->is_alive() || !d)
    return;
  // A reference to the recorded hit, so setting amount to 0 below changes the record itself.
  damage_info& hit = d->edit_last_hit();
  // Counted before the branches below can zero the amount, so a hit that is cancelled still brings
  // the change of mode nearer.
  apply_melee_damage(static_cast<unsigned int>(hit.amount));
  const entity* attacker = hit.get_attacker();
  // Weapon and MANIP hits stop here and never lead to a counter: in vexla mode they drive the boss
  // into melee, otherwise they give a 60% chance of a dodge when it is upright.
  if (hit.get_weapon() || (attacker && attacker->get_flavor() == MANIP))
  {
    if (mode == vexla_mode)
      prepare_for_melee();
    else if (enemy_random::chance(0.6f) && upright())
    {
      hit.amount = 0;
      evade(false);
    }
    return;
  }
  if (mode != vexla_mode && attacker && upright() && qc_standing_on_ground(me))
  {
    // The tag is read as combo move bits. A jump attack with a right limb is cancelled and
    // answered with a blast, one without a right limb stands, and a grounded blow has a 30% chance
    // of drawing a combo.
    const uint32_t flags = static_cast<uint32_t>(hit.tag);
    if (flags & qc_jump_attack_bit)
    {
      if (flags & (combo_move::r_hand | combo_move::r_foot))
      {
        hit.amount = 0;
        counter_air_attack();
      }
    }
    else if (!combo_action && enemy_random::chance(0.3f))
      do_combo_now();
    return;
  }
  // Outside vexla mode, this is reached by hits with no attacker, or taken while tilted or off the
  // ground. Evasion may counter here, unlike the dodge from weapon hits.
  if (mode != vexla_mode && enemy_random::chance_at_most(0.6f) &&
      (hit.type == DAMAGE_BLAST || hit.type == DAMAGE_EXPLOSIVE || too_much_melee_damage()))
  {
    hit.amount = 0;
    evade(true);
  }
}

void quillane_combat_damage_callback(signaller*, const char* user)
{
  // The user pointer must be the goal passed to damage_link.add; the cast cannot detect anything
  // else.
  reinterpret_cast<quillane_combat_ai_goal*>(const_cast<char*>(user))->damaged();
}

// Attacks

float quillane_combat_ai_goal::get_max_attack_range(QuillaneAttack attack)
{
  // A missing laser leaves the switch by break and shares the general range: 10 with a line of
  // sight, 5 without.
  switch (attack)
  {
  case ATTACK_LASER:
    if (const gun* g = get_laser())
      return 10.0f * g->max_range;
    break;
  case ATTACK_MELEE:
  case ATTACK_COMBO:
    return 2.0f;
  case ATTACK_GRAB:
    return 3.0f;
  case ATTACK_GROUND_PUNCH:
    return 5.0f;
  default:
    break;
  }
  return target.has_los_to_target(false, quillane_sight) ? 10.0f : 5.0f;
}

float quillane_combat_ai_goal::get_min_attack_range(QuillaneAttack attack)
{
  const gun* g = attack == ATTACK_LASER ? get_laser() : nullptr;
  return g ? g->min_range : 0.0f;
}

float quillane_combat_ai_goal::get_desired_attack_range(QuillaneAttack attack)
{
  switch (attack)
  {
  case ATTACK_LASER:
    if (const gun* g = get_laser())
      return weapon_sweet_spot(g->min_range, g->max_range, g->ai_flags);
    break;
  case ATTACK_MELEE:
    // From a wall or ceiling the boss keeps farther off, at the full melee range, than the 0.75 it
    // seeks on the ground.
    return on_wall_or_ceiling() ? 2.0f : 0.75f;
  case ATTACK_GRAB:
    return 2.0f;
  case ATTACK_COMBO:
    return 1.0f;
  default:
    break;
  }
  return target.has_los_to_target(false, quillane_sight) ? 6.0f : 3.0f;
}

// The literal distances are 1.25 times those of get_max_attack_range: 2 becomes 2.5, 3 becomes
// 3.75 and 5 becomes 6.25. Change both places together.
bool quillane_combat_ai_goal::can_execute_attack(QuillaneAttack attack)
{
  const float d = qc_distance_to(target);
  const float yaw = std::fabs(target.xz_rotation_to_target(false));
  const bool grounded = !qc_in_crawl_transition(owner) && qc_standing_on_ground(get_my_entity()) && upright();
  switch (attack)
  {
  case ATTACK_LASER:
    // Facing matters only when upright; from a wall the laser may fire at any angle. The minimum
    // range is eased to 0.9 of the gun's.
    return get_laser() && aimer && !qc_in_crawl_transition(owner) && d >= 0.9f * get_min_attack_range(attack) &&
           d <= 1.25f * get_max_attack_range(attack) && (!upright() || yaw < qc_quarter_turn) &&
           target.has_los_to_target(false, quillane_sight);
  case ATTACK_MELEE:
    return grounded && d <= 2.5f && yaw < qc_quarter_turn && target.has_los_to_target(false, quillane_sight);
  case ATTACK_GRAB:
    return d <= 3.75f && yaw < qc_half_turn && target.has_los_to_target(false, quillane_sight);
  case ATTACK_COMBO:
    return grounded && d <= 2.5f && yaw < qc_twelfth_turn && target.has_los_to_target(false, quillane_sight);
  case ATTACK_GROUND_PUNCH:
    // Needs neither facing nor line of sight, since the wave spreads in all directions.
    return grounded && d <= 6.25f;
  default:
    return false;
  }
}

quillane_combat_ai_goal::QuillaneAttack quillane_combat_ai_goal::request_attack(bool allow_melee)
{
  if (!upright())
    return ATTACK_LASER;
  // One draw decides the whole choice, and a failed condition passes it on. A draw of 0.3 that
  // fails the angle test becomes a ground punch within 5 and a melee blow beyond, so the later
  // shares grow when earlier attacks are ruled out.
  const float r = enemy_random::unit();
  const float d = qc_distance_to(target);
  // allow_melee affects only this fallback, used beyond 6 and for draws above 0.9.
  const QuillaneAttack fallback = allow_melee ? ATTACK_MELEE : ATTACK_LASER;
  if (d > 6.0f)
    return fallback;
  if (r <= 0.4f && target.xz_rotation_to_target(false) <= qc_twelfth_turn)
    return enemy_random::chance_at_most(0.4f) && d <= 3.0f ? ATTACK_GRAB : ATTACK_COMBO;
  if (r <= 0.5f && d <= 5.0f)
    return ATTACK_GROUND_PUNCH;
  if (r <= 0.9f)
    return ATTACK_MELEE;
  return fallback;
}

void quillane_combat_ai_goal::update_attacks(float dt)
{
  if (has_actions())
    return;
  if (mode == vexla_mode)
    vexla_attacks();
  else
    melee_attacks(dt);
}

void quillane_combat_ai_goal::end_laser_shot()
{
  set_invulnerable(false);
  charging = fired = false;
}

void quillane_combat_ai_goal::begin_advanced_charge()
{
  entity* me = get_my_entity();
  // A nonzero handle means the loop is already playing, so a second one is not started.
  // shoot_laser and going_out_of_service stop it and set the handle to zero.
  if (!charge_sound)
  {
    sound_interface* s = me->sound_ifc();
    sg_entry* e = s ? s->play_looping_3d_sound_grp(pstring("TAIL_CHARGE"), 1.0f, 1.0f) : nullptr;
    charge_sound = e ? e->last_sound : 0;
  }
  // The script receives the charge time, the same value that callers put in charge_timer, so the
  // effect can last as long as the charge.
  start_level_hook(stringx("quillane_laser_blast_advanced_charge(entity,num)"), {hook_entity(me), hook_num(charge_time)});
}

void quillane_combat_ai_goal::vexla_attacks()
{
  // The line of sight is tested when the charge starts, not here, so a target that hides meanwhile
  // is still fired at.
  if (charging && charge_timer <= 0.0f)
  {
    shoot_laser();
    laser_pause_timer = enemy_random::spread(laser_pause_time, laser_pause_variance);
    end_laser_shot();
    return;
  }
  if (charging)
    return;
  if (laser_pause_timer <= 0.0f && target.has_los_to_target(false, quillane_sight))
  {
    charging = true;
    // Off the perch the timer is 0, so the shot goes out on the next attack update; on the perch
    // it waits out the full charge.
    charge_timer = perched ? charge_time : 0.0f;
    advanced_charge = perched;
    if (advanced_charge)
      begin_advanced_charge();
  }
}

void quillane_combat_ai_goal::rearm_pauses()
{
  // Only a pause that has run out is drawn again; one still running keeps its remaining time.
  // Since any attack comes through here, it also rearms the pause of the other kind. One time in
  // five the pause is shortened.
  if (laser_pause_timer <= 0.0f)
  {
    const float scale = enemy_random::chance_at_most(0.2f) ? 0.75f : 1.0f;
    laser_pause_timer = scale * enemy_random::spread(laser_pause_time, laser_pause_variance);
  }
  if (melee_pause_timer <= 0.0f)
  {
    const float scale = enemy_random::chance_at_most(0.2f) ? 0.5f : 1.0f;
    melee_pause_timer = scale * enemy_random::spread(melee_pause_time, melee_pause_variance);
  }
  owner->set_attack_target(owner->get_current_threat().get_entity());
}

void quillane_combat_ai_goal::melee_attacks(float dt)
{
  // The charge is kept while the laser cannot be used, and no other attack starts meanwhile.
  // Within 15 the shot does not wait for the timer, even in an advanced charge.
  if (charging && can_execute_attack(ATTACK_LASER))
  {
    if (charge_timer <= 0.0f || qc_distance_to(target) <= 15.0f)
    {
      shoot_laser();
      end_laser_shot();
    }
    return;
  }
  if (charging)
    return;
  current_attack = ATTACK_NONE;
  // One expired pause is enough to go on.
  if (melee_pause_timer > 0.0f && laser_pause_timer > 0.0f)
    return;
  // A choice is kept until it can be carried out or has been tried for 3 seconds, which stops the
  // boss from changing its mind on each frame.
  if (chosen_attack == ATTACK_NONE || give_up_timer <= 0.0f)
  {
    const bool allow_melee = target.y_distance_to_target(false) < 5.0f && melee_pause_timer <= 0.0f;
    chosen_attack = request_attack(allow_melee);
    // Dropped without setting give_up_timer; ATTACK_NONE can never be executed, so this call ends
    // below and the next one draws again.
    if (chosen_attack == ATTACK_LASER && laser_pause_timer > 0.0f)
      chosen_attack = ATTACK_NONE;
    else
      give_up_timer = 3.0f;
  }
  if (!can_execute_attack(chosen_attack))
  {
    count_down(give_up_timer, dt);
    return;
  }
  rearm_pauses();
  if (!start_attack(chosen_attack))
    chosen_attack = ATTACK_NONE;
  current_attack = chosen_attack;
  // Cleared so that the next round draws afresh, while current_attack goes on supplying the ranges
  // for close_in until the action ends.
  chosen_attack = ATTACK_NONE;
}

bool quillane_combat_ai_goal::start_attack(QuillaneAttack attack)
{
  switch (attack)
  {
  case ATTACK_COMBO:
    do_combo_now();
    return true;
  case ATTACK_MELEE:
    owner->set_attack_target(target.target);
    start_melee_blow();
    return true;
  case ATTACK_GRAB:
  {
    quillane_grab_attack_ai_action* g = quillane_grab_attack_ai_action::acquire(this);
    g->setup(enemy_random::chance_at_most(0.4f) ? quillane_grab_attack_ai_action::throw_variant
                                                : quillane_grab_attack_ai_action::sting,
             target.target);
    add_action(g);
    return true;
  }
  case ATTACK_LASER:
    start_laser_charge();
    return true;
  case ATTACK_GROUND_PUNCH:
    start_ground_punch(9.0f, 30.0f);
    return true;
  default:
    return false;
  }
}

void quillane_combat_ai_goal::start_melee_blow()
{
  const char* name = "PUNCH";
  const char* sound = "ATTACK";
  // On level ground the odds are 40% tail attack, then 0.6 * 0.4 = 24% spin if distance and angle
  // allow it, and a punch for the rest: 36%, or 60% when the spin is ruled out. Elsewhere the two
  // wall attacks are equally likely.
  const bool flat = upright() && !owner->get_flag(qc_flag_on_wall);
  if (flat && enemy_random::chance_at_most(0.4f))
    name = "TAIL_ATTACK";
  else if (flat && enemy_random::chance_at_most(0.4f) && qc_distance_to(target) > 2.0f &&
           target.xz_rotation_to_target(false) <= qc_sixth_turn)
  {
    name = "TAIL_SPIN";
    sound = "";
    qc_start_hook("quillane_tail_spin(entity)", get_my_entity());
    if (sound_interface* s = get_my_entity()->sound_ifc())
      s->play_3d_sound_grp(pstring("SPIN_TAIL"), 1.0f, 1.0f);
  }
  else if (!flat)
    name = enemy_random::chance(0.5f) ? "PUNCH_WALL" : "SPECIAL_ATTACK_WALL";
  attack_ai_action* a = attack_ai_action::acquire(this);
  a->setup(stringx(name), qc_attack_slot, stringx(sound), false, false, true, true, false, 1.0f);
  a->damage_type = DAMAGE_MELEE;
  a->reach = 0.0f;
  a->damage_mod = 1.0f;
  add_action(a);
}

void quillane_combat_ai_goal::start_laser_charge()
{
  charging = true;
  aim_laser();
  // One charge in five is the long one. The others get a timer of 0 and fire on the next attack
  // update, provided the laser can still be used then.
  if (enemy_random::chance_at_most(0.2f))
  {
    charge_timer = charge_time;
    advanced_charge = true;
    begin_advanced_charge();
  }
  else
  {
    charge_timer = 0.0f;
    advanced_charge = false;
  }
}

void quillane_combat_ai_goal::start_tail_blast(float radius, float damage)
{
  // The action comes from a pool, so each tuning field is written before it is added. A duration
  // of 2.25 s, for example, leaves room for about 22 waves.
  quillane_tail_attack_ai_action* a = quillane_tail_attack_ai_action::acquire(this);
  a->radius = radius;
  a->damage = damage;
  a->force = 9.0f;
  a->duration = enemy_random::spread(2.25f, 0.75f);
  add_action(a);
}

void quillane_combat_ai_goal::start_ground_punch(float radius, float damage)
{
  quillane_punch_ground_attack_ai_action* a = quillane_punch_ground_attack_ai_action::acquire(this);
  a->radius = radius;
  a->damage = damage;
  add_action(a);
}

void quillane_combat_ai_goal::counter_air_attack()
{
  // Clears running actions first so that the blast replaces them. If a combo was among them,
  // update_trails restores the reaction flags once the blast has ended too.
  dump_actions();
  start_tail_blast(10.0f, 30.0f);
}

// Laser

void quillane_combat_ai_goal::aim_laser()
{
  // Without its aimer the laser neither aims nor fires.
  if (!aimer || !target.target)
    return;
  if (target.has_los_to_target(false, quillane_sight))
    aimer->set_target(target.target->get_abs_position() + aim_offset);
  else
  {
    const po& p = get_my_entity()->get_abs_po();
    // Without a line of sight the point lies so far along the boss's own facing that the target
    // hardly matters: one 10 to the side turns the aim by only about 1 degree.
    aimer->set_target(target.target->get_abs_position() + p.get_z_facing() * 500.0f + p.get_x_facing() * 0.1f);
  }
}

void quillane_combat_ai_goal::update_aimer(float)
{
  if (aim_accuracy < 1.0f)
  {
    if (aim_jitter_timer <= 0.0f)
    {
      // The error shrinks with accuracy and at close range: an accuracy of 0.75 gives 0.25 * 4 =
      // 1.0 per axis, or 0.375 within 5. It is held for a while rather than drawn each frame, so
      // the aim wanders instead of shaking.
      const float spread = (1.0f - aim_accuracy) * (qc_distance_to(target) < 5.0f ? 1.5f : 4.0f);
      aim_offset.z = spread * enemy_random::signed_unit();
      aim_offset.y = spread * enemy_random::signed_unit();
      aim_offset.x = spread * enemy_random::signed_unit();
      aim_jitter_timer = aim_error_interval(aim_accuracy);
    }
  }
  else
    aim_offset = qc_origin_point;
  if (aimer && aimer->is_active())
    aim_laser();
  if (fired && !has_actions())
    deactivate_aimer();
}

void quillane_combat_ai_goal::deactivate_aimer() { end_laser_shot(); }

void quillane_combat_ai_goal::shoot_laser()
{
  entity* me = get_my_entity();
  // Without its aimer the laser neither aims nor fires.
  if (!aimer || !target.target)
    return;
  // Copied because the member is cleared below, while the scale further down still depends on it.
  const bool advanced = advanced_charge;
  const char* name = "QUILLANE_LASER";
  if (advanced)
  {
    name = "QUILLANE_ENERGY_BLASTER";
    advanced_charge = false;
    // The charged shot in vexla mode goes without aim error. This holds because update_aimer has
    // already run in this frame.
    if (mode == vexla_mode)
      aim_offset = qc_origin_point;
    // The sound and the charge effect end before the gun is looked up, so they stop even when it
    // is not found.
    if (charge_sound)
      sound_interface::stop_sound(charge_sound);
    charge_sound = 0;
    qc_start_hook("quillane_kill_laser_blast_advanced_charge(entity)", me);
  }
  gun* g = dynamic_cast<gun*>(me->find_item_by_name(stringx(name)));
  if (!g)
    return;
  // Scales the aim error: 0.75 for a charged shot, 0.9 against a standing target, 1.2 against one
  // off its feet and 1.0 against one without physics. An error of 1.0 thus becomes 1.2 while the
  // target is in the air.
  float scale = 0.75f;
  if (!advanced)
  {
    const physical_interface* p = target.target->physical_ifc();
    scale = !p ? 1.0f : p->is_effectively_standing() ? 0.9f : 1.2f;
  }
  entity* hit = nullptr;
  // Point and normal start with usable values, as both are handed to the gun whatever the query
  // below writes.
  vector3d point = qc_aim_centre(*target.target);
  vector3d normal(0.0f, 1.0f, 0.0f);
  owner->compute_combat_target(qc_aim_centre(*target.target) + aim_offset * scale, &hit, &point, &normal, g, 1.0f);
  g->set_target(hit, point, normal);
  me->use_item(g);
  fired = true;
}

// Combos and trails

void quillane_combat_ai_goal::warn_target_of_combo() { qc_send_combo_warning(get_my_entity(), target.target); }

void quillane_combat_ai_goal::do_combo_now()
{
  entity* victim = target.target;
  if (!victim)
    return;
  if (ai_interface* brain = victim->ai_ifc())
    brain->stop_movement(true);
  // Both flags stay off for the whole combo, so that the boss is not knocked out of it;
  // update_trails turns them on again once no action is left.
  owner->set_flag(ai_interface::flag_hit_reactions, false);
  owner->set_flag(ai_interface::flag_knockdowns, false);
  warn_target_of_combo();
  eComboMoveType kind = COMBO_KICK;
  if (enemy_random::chance(0.5f) && qc_distance_to(target) <= 2.0f)
  {
    const entity* me = get_my_entity();
    // For a punch combo the victim is moved to 1.2 in front of the boss, so the blows start from a
    // known distance. This is limited to victims already within 2, which keeps the jump small;
    // otherwise it is a kick combo.
    entity_set_abs_position(victim, me->get_abs_position() + me->get_abs_po().get_z_facing() * qc_hold_offset);
    kind = COMBO_PUNCH;
  }
  combo_move_ai_action* c = combo_move_ai_action::acquire(this);
  // A plain pointer to a pooled action, so update_combo_trails checks that it is still running
  // before reading its move.
  combo_action = c;
  c->setup(kind, nullptr, false, true);
  add_action(c);
  c->add_move(kind, false);
}

void quillane_combat_ai_goal::update_trails(float dt)
{
  // The end of a combo is seen as a remembered combo with no action left. An action that follows
  // without a gap delays this until it has ended as well.
  if (!has_actions() && combo_action)
  {
    owner->set_flag(ai_interface::flag_hit_reactions, true);
    owner->set_flag(ai_interface::flag_knockdowns, true);
    combo_action = nullptr;
    disable_combo_trails();
    return;
  }
  update_combo_trails(dt);
}

void quillane_combat_ai_goal::update_combo_trails(float)
{
  if (!combo_action || !running_action(combo_action))
  {
    disable_combo_trails();
    return;
  }
  const uint32_t limbs = combo_action->get_current_move().move_flags;
  for (int limb = 0; limb < 4; ++limb)
  {
    entity* tip = limb_marker(2 * limb);
    if (!tip)
      continue;
    // Trails change only when this differs from the present state. A move with the r_hand and
    // l_foot bits lights limbs 0 and 3 and puts out the other two.
    const bool wanted = (limbs & quillane_limb_bits[limb]) != 0;
    if (wanted && !tip->is_motion_trailed())
    {
      ai_event_line("quillane %s trail %s on", get_my_entity()->get_name().c_str(), quillane_bones[2 * limb]);
      if (g_world_ptr && g_world_ptr->get_the_terrain())
        tip->compute_sector(*g_world_ptr->get_the_terrain(), false);
      // Six samples 0.05 s apart make a trail of about 0.3 s.
      tip->activate_motion_trail(tip, limb_marker(2 * limb + 1), trail_colors[2 * limb], trail_colors[2 * limb + 1],
                                 static_cast<int>(trail_alpha), qc_trail_interval_s, qc_trail_sample_count, trail_flag);
    }
    else if (!wanted && tip->is_motion_trailed())
      qc_end_trail(get_my_entity(), tip, limb);
  }
}

// Touches only limbs that are lit, so it may be called again with none left, as
// update_combo_trails does on each frame without a combo.
void quillane_combat_ai_goal::disable_combo_trails()
{
  for (int limb = 0; limb < 4; ++limb)
    if (entity* tip = limb_marker(2 * limb); tip && tip->is_motion_trailed())
      qc_end_trail(get_my_entity(), tip, limb);
}

int quillane_combat_ai_goal::get_state() const
{
  int lit = 0;
  for (int limb = 0; limb < 4; ++limb)
    if (const entity* tip = limb_marker(2 * limb); tip && tip->is_motion_trailed())
      lit |= 1 << limb;
  // Packs the state into one number: the mode in the low two bits, then 4 for perched, 8 for
  // charging and one bit per lit limb from 16 up. Perched with the right hand lit is mode + 20. A
  // mode value of 4 or more would collide with the flags.
  return mode | (perched ? 4 : 0) | (charging ? 8 : 0) | lit << 4;
}
