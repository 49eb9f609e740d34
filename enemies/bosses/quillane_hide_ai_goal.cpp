/*
 * Runs the hiding side of a crawling boss: it walks to cover, waits there, and strikes or shoots
 * at enemy crawlers that come within ten units. calculate_priority runs the timers and turns the
 * goal down without a crawl locomotion. frame_advance then picks the target, updates the aim,
 * chooses or starts an attack and moves last, so movement sees this frame's choice of attack.
 * Movement holds still while an action runs, and chosen_attack sets how close the boss wants to
 * get. The damage callback only adds up hurt; move_with_target later turns a large enough sum into
 * an ambush or a new hiding place.
 */
#include "enemies/bosses/quillane_hide_ai_goal.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/ai_locomotion.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/ai_sense.h"
#include "ai/anim_ai_action.h"
#include "ai/combo_move_ai_action.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "enemies/bosses/quillane_ai_actions.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "items/gun.h"
#include "entity/item.h"

#include <cmath>
#include <initializer_list>

namespace
{
using hide_goal = quillane_hide_ai_goal;

// Read from the data block, while hide_script_keys serves get_num and set_num. A tunable that both
// should reach has to be listed in both tables.
constexpr tuning_key<hide_goal> hide_block_keys[] = {
    real_key<hide_goal>("min_y", "MIN_Y", &hide_goal::min_y),
    real_key<hide_goal>("max_y", "MAX_Y", &hide_goal::max_y),
};
constexpr tuning_key<hide_goal> hide_script_keys[] = {
    real_key<hide_goal>("min_y", "MIN_Y", &hide_goal::min_y),
    real_key<hide_goal>("max_y", "MAX_Y", &hide_goal::max_y),
    priority_mod_key<hide_goal>(),
};

// Cosine limit on the body's up axis: 0.8 lets the boss lean about 37 degrees before it no longer
// counts as upright.
constexpr float qh_upright_y = 0.8f;
constexpr uint32_t qh_wall_flag = 0x200000;
constexpr int qh_sight = 0x21;
constexpr float qh_goto_radius = 2.0f;
constexpr float qh_target_reach = 10.0f;
// 45 degrees in radians. It is compared with the absolute yaw, so the target may stand anywhere in
// a 90 degree wedge ahead.
constexpr float qh_quarter_turn = 0.7853982f;
// 20 degrees in radians; smaller errors in facing are left alone, which keeps the boss from
// turning constantly.
constexpr float qh_face_slack = 0.3490658f;
constexpr unsigned qh_ambush_flags = 0x48;
constexpr int qh_blow_slot = 7;
constexpr int qh_aim_slot = 4;
constexpr float qh_hop_length = 1.5f;
// Squared, so it stands for 5 units and must be compared with length2.
constexpr float qh_crowd_radius2 = 25.0f;
constexpr float qh_eye_range = 1000.0f;
// Drops the low eight bits of a team mask, so two teams match only through a shared higher bit.
constexpr uint32_t qh_side_bits = ~0xFFu;

// Null when there is no brain, no locomotion or another kind of locomotion, so callers must test
// the result. The type check has to come before the static_cast, which checks nothing itself.
ai_locomotion_crawl* crawl_locomotion(const ai_interface* ai)
{
  ai_locomotion* l = ai ? ai->get_locomotion() : nullptr;
  return l && l->get_type() == ai_locomotion::CRAWL ? static_cast<ai_locomotion_crawl*>(l) : nullptr;
}

// A character that does not crawl counts as not zipping.
bool zipping(const ai_interface* ai)
{
  const ai_locomotion_crawl* c = crawl_locomotion(ai);
  return c && c->is_zipping();
}

bool qh_on_ground(const entity* e)
{
  const physical_interface* p = e ? e->physical_ifc() : nullptr;
  // A body without physics stays where it stands.
  return !p || p->is_effectively_standing();
}

bool qh_alive(const entity* e) { return e && e->is_alive(); }
} // namespace

std::span<const tuning_key<hide_goal>> quillane_hide_ai_goal::block_keys() { return hide_block_keys; }
std::span<const tuning_key<hide_goal>> quillane_hide_ai_goal::script_keys() { return hide_script_keys; }

quillane_hide_ai_goal::quillane_hide_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in), target(get_my_entity())
{
  type_name = pstring("QUILLANE_HIDE");
  fidget_time = 6.0f;
  fidget_time_var = 3.0f;
  fidget_vo_time = 10.0f;
  immobile_idle = false;
  face_enemy = false;
  reset_fidget();
  // Drawn once for the goal and reused after each attack. make_copy overwrites the copy's own draw
  // through copy_data, so a copy keeps the rhythm of its source.
  attack_pause = enemy_random::spread(0.5f, 0.2f);
}

ai_goal* quillane_hide_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new quillane_hide_ai_goal(to);
  g->copy_data(*this);
  return g;
}

void quillane_hide_ai_goal::copy_data(const quillane_hide_ai_goal& from)
{
  aim_accuracy = from.aim_accuracy;
  attack_pause = from.attack_pause;
  idle_ai_goal::copy_data(from);
}

void quillane_hide_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // Keywords missing from this goal's table fall through to the base class, so its tunables still
  // load from the same block.
  if (!read_tuning(block_keys(), *this, f, keyword))
    idle_ai_goal::handle_chunk(f, keyword);
}

bool quillane_hide_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(script_keys(), *this, name, value);
}

bool quillane_hide_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(script_keys(), *this, name, value);
}

gun* quillane_hide_ai_goal::get_laser() const { return script_handles::find_as<gun>(laser); }

ai_locomotion_crawl* quillane_hide_ai_goal::crawl() const { return crawl_locomotion(owner); }

path_graph* quillane_hide_ai_goal::crawl_path_graph() const
{
  const ai_locomotion_crawl* c = crawl();
  return c ? c->graph : nullptr;
}

// Stays true until move_with_target stores the new graph. A change that happens while there is no
// target is therefore acted on once one appears.
bool quillane_hide_ai_goal::current_path_graph_changed() const { return crawl_path_graph() != remembered_graph; }

bool quillane_hide_ai_goal::upright() const { return get_my_entity()->get_abs_po().get_y_facing().y > qh_upright_y; }

// Not the plain opposite of upright(): the owner's flag alone can make it true for a level body.
// start_blow and the melee range go by this one, the punch, combo and hop by upright().
bool quillane_hide_ai_goal::on_wall() const { return !upright() || owner->get_flag(qh_wall_flag); }

void quillane_hide_ai_goal::apply_melee_damage(int amount) { melee_damage_taken += amount; }

void quillane_hide_ai_goal::critical_processing(float dt)
{
  // The pause between attacks stands still while an action plays, so it is served after the blow
  // ends. A laser charge is not an action, so the pause does run during the charge.
  if (!(in_service && has_actions()))
    count_down(attack_timer, dt);
  if (!owner->get_flag(ai_interface::flag_head_forced_off))
    owner->set_flag(ai_interface::flag_head_forced_off, true);
  for (float* t : {&aim_jitter_timer, &hiding_timer, &hop_timer, &relocation_timer})
    count_down(*t, dt);
}

float quillane_hide_ai_goal::calculate_priority(float dt)
{
  // The goal walks the crawl's path graph and asks it about zips: it has no sense on a boss
  // that does not crawl.
  if (!crawl())
  {
    // Priority is asked for again and again, so the flag keeps the warning to one per goal.
    if (!wrong_locomotion_reported)
      warning("Goal QUILLANE_HIDE needs a crawl locomotion on entity %s", get_my_entity()->get_name().c_str());
    wrong_locomotion_reported = true;
    priority = 0.0f;
    return priority;
  }
  // Called from here so that the timers also advance while another goal is in service.
  critical_processing(dt);
  priority = 1.0f;
  return priority;
}

void quillane_hide_ai_goal::going_into_service()
{
  idle_ai_goal::going_into_service();
  entity* me = get_my_entity();
  if (!get_laser())
    laser = script_handles::of(me->find_item_by_id(stringx("qln_laser")));
  if (!aimer)
    aimer = owner->get_aimer(pstring("QLN_HORIZONTAL"));
  // Taken only the first time. If the boss returns to service on another graph, the difference
  // shows and sends it to new cover.
  if (!remembered_graph)
    remembered_graph = crawl_path_graph();
  // The link hands this goal back to the callback as a raw pointer, so it must be removed when the
  // goal leaves service.
  damage_link.add(me, quillane_hide_damage_callback, this);
  reacting = true;
  chosen_attack = current_attack = ATTACK_NONE;
}

void quillane_hide_ai_goal::going_out_of_service()
{
  entity* me = get_my_entity();
  me->kill_anim(0);
  me->kill_anim(qh_aim_slot);
  if (aimer)
  {
    aimer->set_active(false);
    aimer->restore_aim_nodes();
  }
  chosen_attack = current_attack = ATTACK_NONE;
  damage_link.remove();
  reacting = false;
  idle_ai_goal::going_out_of_service();
}

float quillane_hide_ai_goal::frame_advance(float dt)
{
  // Set before anything else, because the aim, attack and range code dereferences target.target
  // without testing it.
  target.target = calc_best_target();
  target.valid = 0;
  if (target.target)
  {
    update_aimer(dt);
    update_attacks(dt);
  }
  else if (!moving && !zipping(owner))
    owner->stop_movement(true);
  update_movement(dt);
  if (ai_locomotion* l = owner->get_locomotion())
    l->set_speed_modifier(owner->is_jockeying() ? 2.0f : 1.0f);
  return idle_ai_goal::frame_advance(dt);
}

entity* quillane_hide_ai_goal::calc_best_target()
{
  entity* me = get_my_entity();
  entity* kept = script_handles::find_as<entity>(best);
  // The old target is kept while it stays a living enemy in reach and off a zip line, even if
  // another comes closer. This stops the boss from switching between two enemies at similar
  // distances.
  if (kept)
  {
    const ai_interface* brain = kept->ai_ifc();
    if (brain && owner->is_enemy(brain) && kept->is_alive() && !zipping(brain) &&
        (kept->get_abs_position() - me->get_abs_position()).length() <= qh_target_reach)
      return kept;
  }
  best = 0;
  // While the boss itself zips it takes no new target, though one that passed the test above is
  // kept.
  if (zipping(owner))
    return nullptr;
  entity* nearest = nullptr;
  float nearest2 = qh_target_reach * qh_target_reach;
  for (ai_interface* other : ai_interface::get_all())
  {
    entity* e = other ? other->get_my_entity() : nullptr;
    // Only enemies that crawl can become targets. The hero is handled apart, through world_hero,
    // in the movement code.
    if (!e || other == owner || !e->is_alive() || !owner->is_enemy(other) || !crawl_locomotion(other))
      continue;
    const float d2 = (e->get_abs_position() - me->get_abs_position()).length2();
    if (d2 < nearest2)
    {
      nearest = e;
      nearest2 = d2;
    }
  }
  best = script_handles::of(nearest);
  return nearest;
}

// Counts visible, active characters on the target's side within 5 units of the boss, not of the
// target, and in its view. The target is not left out, so it can be one of them.
int quillane_hide_ai_goal::crowd_near_target() const
{
  const ai_interface* tb = target.target ? target.target->ai_ifc() : nullptr;
  if (!tb)
    return 0;
  const vector3d me = get_my_entity()->get_abs_position();
  int n = 0;
  for (ai_interface* other : ai_interface::get_all())
  {
    const entity* e = other ? other->get_my_entity() : nullptr;
    if (!e || !other->is_active() || !e->is_visible() || !(other->team & tb->team & qh_side_bits))
      continue;
    if ((e->get_abs_position() - me).length2() <= qh_crowd_radius2 && owner->get_eyes().check_ent(e, qh_eye_range))
      ++n;
  }
  return n;
}

quillane_hide_ai_goal::QuillaneAttack quillane_hide_ai_goal::request_attack()
{
  // One draw serves all the choices. With r at 0.2 and the target 3 units away, an upright boss
  // punches the ground if the crowd is 3 or more and otherwise starts a combo; on a wall it uses
  // melee. Beyond 4 units the same draw picks the laser.
  const float r = enemy_random::unit();
  const float d = target.distance_to_target(false);
  if (d > 4.0f)
    return r < 0.6f ? ATTACK_LASER : ATTACK_MELEE;
  const int crowd = crowd_near_target();
  if (upright() && crowd >= 3 && r < 0.3f)
    return ATTACK_GROUND_PUNCH;
  if (upright() && r < 0.3f)
    return ATTACK_COMBO;
  return ATTACK_MELEE;
}

// Distance from which approach closes in, taken at nine tenths. With no attack chosen, or no laser
// to ask, it falls to the last line: 10 units with a clear view, 5 without.
float quillane_hide_ai_goal::get_max_attack_range(QuillaneAttack attack)
{
  switch (attack)
  {
  case ATTACK_LASER:
    if (const gun* g = get_laser())
      return 10.0f * g->max_range;
    break;
  case ATTACK_MELEE:
    return 2.0f;
  case ATTACK_GROUND_PUNCH:
    return 4.0f;
  case ATTACK_COMBO:
    return 1.5f;
  default:
    break;
  }
  return target.has_los_to_target(false, qh_sight) ? 10.0f : 5.0f;
}

float quillane_hide_ai_goal::get_min_attack_range(QuillaneAttack attack)
{
  const gun* g = attack == ATTACK_LASER ? get_laser() : nullptr;
  return g ? g->min_range : 0.0f;
}

// Where approach stops, kept below or equal to the maximum for the melee attacks: an upright boss
// walks to 0.75 for a blow that allows 2, while on a wall it stops at 2.
float quillane_hide_ai_goal::get_desired_attack_range(QuillaneAttack attack)
{
  switch (attack)
  {
  case ATTACK_LASER:
    if (const gun* g = get_laser())
      return weapon_sweet_spot(g->min_range, g->max_range, g->ai_flags);
    break;
  case ATTACK_MELEE:
    return on_wall() ? 2.0f : 0.75f;
  case ATTACK_GROUND_PUNCH:
    return 2.0f;
  case ATTACK_COMBO:
    return 0.75f;
  default:
    break;
  }
  return target.has_los_to_target(false, qh_sight) ? 6.0f : 3.0f;
}

bool quillane_hide_ai_goal::can_execute_attack(QuillaneAttack attack)
{
  const ai_locomotion_crawl* c = crawl();
  const bool settled = !(c && c->is_transition());
  const bool steady = settled && !zipping(owner) && qh_on_ground(get_my_entity());
  const float d = target.distance_to_target(false);
  const float yaw = std::fabs(target.xz_rotation_to_target(false));
  const bool sight = target.has_los_to_target(false, qh_sight);
  switch (attack)
  {
  case ATTACK_LASER:
    // The facing test applies only to an upright boss; from a wall or ceiling the laser may fire
    // at any yaw.
    return get_laser() && aimer && settled && d >= 0.9f * get_min_attack_range(attack) &&
           d <= 1.25f * get_max_attack_range(attack) && (!upright() || yaw < qh_quarter_turn) && sight;
  case ATTACK_MELEE:
    return steady && d <= 2.5f && yaw < qh_quarter_turn && sight;
  case ATTACK_GROUND_PUNCH:
    return steady && d <= 5.0f && sight;
  case ATTACK_COMBO:
    return steady && d <= 1.875f && yaw < qh_quarter_turn && sight;
  default:
    return false;
  }
}

void quillane_hide_ai_goal::aim_at_target()
{
  // Without its aimer the laser neither aims nor fires.
  if (!aimer)
    return;
  if (target.has_los_to_target(false, qh_sight))
    aimer->set_target(target.target->get_abs_position() + aim_offset);
  else
  {
    const po& p = get_my_entity()->get_abs_po();
    // The long forward term outweighs the target's position, so without a clear view the aim
    // follows the boss's own facing instead of tracking the target through cover.
    aimer->set_target(target.target->get_abs_position() + p.get_z_facing() * 500.0f + p.get_x_facing() * 0.1f);
  }
}

void quillane_hide_ai_goal::update_aimer(float)
{
  if (!charging)
    return;
  if (aim_accuracy < 1.0f)
  {
    if (aim_jitter_timer <= 0.0f)
    {
      // The error grows as accuracy falls: 0.6 gives a spread of about 1.2 units on each axis. The
      // offset is held until the jitter timer runs out, so the aim wanders in steps and does not
      // shake each frame.
      const float spread = 3.0f * (1.0f - aim_accuracy);
      aim_offset.z = spread * enemy_random::signed_unit();
      aim_offset.y = spread * enemy_random::signed_unit();
      aim_offset.x = spread * enemy_random::signed_unit();
      aim_jitter_timer = aim_error_interval(aim_accuracy);
    }
  }
  else
    aim_offset = vector3d(0.0f, 0.0f, 0.0f);
  aim_at_target();
  if (!has_actions() && fired)
  {
    if (aimer)
      aimer->set_active(false);
    get_my_entity()->kill_anim(qh_aim_slot);
    fired = charging = false;
  }
}

void quillane_hide_ai_goal::shoot_laser()
{
  entity* me = get_my_entity();
  gun* g = aimer ? dynamic_cast<gun*>(me->find_item_by_name(stringx("QUILLANE_LASER"))) : nullptr;
  if (!g)
    return;
  entity* hit = nullptr;
  // Point and normal start as a hit on the target's position facing up, so the gun gets usable
  // values if the trace leaves them untouched.
  vector3d point = target.target->get_abs_position();
  vector3d normal(0.0f, 1.0f, 0.0f);
  owner->compute_combat_target(target.target->get_abs_position(), &hit, &point, &normal, g, 1.0f);
  g->set_target(hit, point, normal);
  me->use_item(g);
  fired = true;
}

void quillane_hide_ai_goal::start_blow()
{
  owner->set_attack_target(target.target);
  const char* name = "PUNCH";
  const bool wall = on_wall();
  // On the ground it is a tail attack or, failing the draw, the plain punch set above; on a wall
  // one of the two wall animations. The names must match the surface the boss is on.
  if (!wall && enemy_random::chance_at_most(0.4f))
    name = "TAIL_ATTACK";
  else if (wall)
    name = enemy_random::chance(0.3f) ? "PUNCH_WALL" : "SPECIAL_ATTACK_WALL";
  attack_ai_action* a = attack_ai_action::acquire(this);
  a->setup(stringx(name), qh_blow_slot, stringx("ATTACK"), false, false, true, true, false, 1.0f);
  a->damage_type = DAMAGE_MELEE;
  a->reach = 0.0f;
  a->damage_mod = 1.0f;
  // From here has_actions() holds, which stops movement, new attacks and the attack pause until
  // the blow is over.
  add_action(a);
}

void quillane_hide_ai_goal::start_attack(QuillaneAttack attack)
{
  switch (attack)
  {
  case ATTACK_LASER:
    charging = true;
    aim_at_target();
    break;
  case ATTACK_MELEE:
    start_blow();
    break;
  case ATTACK_GROUND_PUNCH:
  {
    quillane_punch_ground_attack_ai_action* p = quillane_punch_ground_attack_ai_action::acquire(this);
    // The same 5 units that can_execute_attack allows for the punch, so a target at the limit is
    // still inside the radius.
    p->radius = 5.0f;
    p->damage = 20.0f;
    add_action(p);
    break;
  }
  case ATTACK_COMBO:
  {
    combo_move_ai_action* c = combo_move_ai_action::acquire(this);
    combo_action = c;
    c->setup(COMBO_KICK, nullptr, false, true);
    add_action(c);
    c->add_move(COMBO_KICK, false);
    break;
  }
  default:
    chosen_attack = ATTACK_NONE;
    break;
  }
}

void quillane_hide_ai_goal::update_attacks(float dt)
{
  // Tested ahead of the checks below because charging would stop them. The charge starts in one
  // frame and the shot comes in a later one, once range, facing and view all allow it.
  if (charging && can_execute_attack(ATTACK_LASER))
  {
    owner->face_point(target.target->get_abs_position(), 1.0f);
    shoot_laser();
    charging = false;
    return;
  }
  if (has_actions() || charging)
    return;
  current_attack = ATTACK_NONE;
  if (attack_timer > 0.0f)
    return;
  // A choice is held until it can be carried out or its 5 seconds are used up. The time runs only
  // in frames where the attack was ready but not possible, so a melee choice gives the boss time
  // to walk up before it draws again.
  if (chosen_attack == ATTACK_NONE || give_up_timer <= 0.0f)
  {
    chosen_attack = request_attack();
    give_up_timer = 5.0f;
  }
  if (!can_execute_attack(chosen_attack))
  {
    count_down(give_up_timer, dt);
    return;
  }
  attack_timer = attack_pause;
  start_attack(chosen_attack);
  current_attack = chosen_attack;
  // Cleared after current_attack has taken it over; approach reads current_attack first, so the
  // range wanted stays the same during the attack.
  chosen_attack = ATTACK_NONE;
}

// Movement

bool quillane_hide_ai_goal::take_cover(const vector3d& threat)
{
  // On failure moving and hiding keep their values, so a boss already in hiding goes on hiding.
  vector3d point;
  // No cover point found: the boss stays where it is.
  if (!owner->find_cover_pt(threat, point))
    return false;
  owner->goto_position(point, qh_goto_radius, true, true, false);
  ai_event_line("quillane %s takes cover at %.1f %.1f %.1f", get_my_entity()->get_name().c_str(), point.x, point.y,
                point.z);
  moving = true;
  hiding = false;
  return true;
}

// Marks the end of a walk to cover or to an ambush. Attacks do not look at these flags, so a
// hidden boss still strikes at a target in reach.
void quillane_hide_ai_goal::start_hiding()
{
  hiding_timer = enemy_random::spread(hide_time, hide_variance);
  hiding = true;
  moving = false;
  ai_event_line("quillane %s hides", get_my_entity()->get_name().c_str());
}

// Bit 0 for walking, bit 1 for hiding. The code that sets one flag clears the other, so the result
// is 0, 1 or 2.
int quillane_hide_ai_goal::get_state() const { return (moving ? 1 : 0) | (hiding ? 2 : 0); }

void quillane_hide_ai_goal::back_hop()
{
  // The sideways and backward shares add up to 1. With a at 0.3 the hop goes 0.45 units to one
  // side and 1.05 back; its length lies between about 1.06 and 1.5 units.
  const float a = std::fabs(enemy_random::signed_unit());
  const float b = 1.0f - a;
  const po& p = get_my_entity()->get_abs_po();
  const float side = enemy_random::draw() % 2 == 0 ? a : -a;
  owner->jockey_to(p.get_position() + (p.get_x_facing() * side - p.get_z_facing() * b) * qh_hop_length);
  hop_timer = enemy_random::spread(3.0f, 0.5f);
}

void quillane_hide_ai_goal::update_movement(float)
{
  if (has_actions())
    return;
  if (target.target)
    move_with_target(*target.target);
  else
    move_without_target();
}

void quillane_hide_ai_goal::move_without_target()
{
  const entity* me = get_my_entity();
  // The hero is only watched here, and only while its height lies in the band; it does not become
  // the target.
  const entity* hero = world_hero();
  if (hero && in_band(hero->get_abs_position().y))
    owner->face_point(hero->get_abs_position(), 4.0f);
  const bool arrived = owner->reached_dest() || owner->is_jockeying();
  if ((!moving && !in_band(me->get_abs_position().y) && arrived) || relocation_timer <= 0.0f)
  {
    take_cover(me->get_abs_position());
    return;
  }
  if (moving && !hiding && owner->reached_dest())
  {
    start_hiding();
    return;
  }
  if (hiding && hiding_timer <= 0.0f)
  {
    relocation_timer = enemy_random::spread(relocation_time, relocation_variance);
    hiding = false;
  }
}

void quillane_hide_ai_goal::move_with_target(entity& t)
{
  const entity* me = get_my_entity();
  const vector3d at = me->get_abs_position();
  const bool path_changed = current_path_graph_changed();
  bool cover_wanted = path_changed || (!moving && relocation_timer <= 0.0f);
  bool ambush_wanted = false;
  // Getting back into the height band comes before all else, but only once the boss has stopped or
  // is jockeying, so a walk under way is not restarted each frame.
  if (!moving && !in_band(at.y) && (owner->reached_dest() || owner->is_jockeying()))
  {
    take_cover(t.get_abs_position());
    return;
  }
  const entity* hero = world_hero();
  // Enough hurt counts only once the hero is more than 15 units away and within 20 in height.
  // Until then the sum is kept and tested again. Afterwards the boss lies in wait for a hero
  // inside the band and takes cover from one outside it.
  if (hero && melee_damage_taken >= melee_damage_limit && (hero->get_abs_position() - at).length2() > 225.0f &&
      std::fabs(hero->get_abs_position().y - at.y) <= 20.0f)
  {
    melee_damage_taken = 0;
    if (in_band(hero->get_abs_position().y))
      ambush_wanted = true;
    else
      cover_wanted = true;
    moving = hiding = false;
  }
  // After a change of graph the ambush is dropped for cover, since cover_wanted is already set in
  // that case.
  if (ambush_wanted && !path_changed)
  {
    // Starts at the hero's position, which remains the destination if the search leaves the point
    // alone.
    vector3d point = hero->get_abs_position();
    owner->find_ambush_pt(qh_ambush_flags, hero->get_abs_position(), point, -1.0f, -1.0f);
    owner->goto_position(point, qh_goto_radius, true, true, false);
    ai_event_line("quillane %s lays an ambush", me->get_name().c_str());
    moving = true;
    hiding = false;
    return;
  }
  if (cover_wanted)
  {
    // Stored before the search, so one change leads to one attempt even when no cover is found.
    if (path_changed)
      remembered_graph = crawl_path_graph();
    take_cover(t.get_abs_position());
    return;
  }
  if (moving && !hiding && owner->reached_dest())
  {
    start_hiding();
    return;
  }
  if (hiding && hiding_timer <= 0.0f)
  {
    relocation_timer = enemy_random::spread(relocation_time, relocation_variance);
    hiding = false;
    return;
  }
  // The squared limit of 5 is about 2.2 units. As no attack may be chosen or running, the hop
  // fills the pause between attacks and does not carry the boss out of reach of a blow it has
  // picked.
  if (!moving && current_attack == ATTACK_NONE && chosen_attack == ATTACK_NONE &&
      target.distance_to_target_sq(false) < 5.0f && hop_timer <= 0.0f && !owner->is_jockeying() && upright())
  {
    back_hop();
    return;
  }
  if (!moving)
    approach(t);
}

void quillane_hide_ai_goal::approach(entity& t)
{
  if ((owner->reached_dest() || owner->is_jockeying()) && std::fabs(target.xz_rotation_to_target(false)) > qh_face_slack)
    owner->face_point(t.get_abs_position(), 4.0f);
  const QuillaneAttack a = current_attack != ATTACK_NONE ? current_attack : chosen_attack;
  const float d = target.distance_to_target(false);
  // For a melee choice the walk starts at 1.8 units. With no attack and a clear view it starts at
  // 9 and ends at 6. A hiding boss that is already near enough jockeys instead to a spot 3 units
  // in front of the target.
  if (d >= 0.9f * get_max_attack_range(a))
    owner->goto_position(t.get_abs_position(), get_desired_attack_range(a), true, true, false);
  else if (hiding && d <= 5.0f && upright())
    owner->jockey_to(t.get_abs_position() + t.get_abs_po().get_z_facing() * 3.0f);
}

void quillane_hide_damage_callback(signaller*, const char* user)
{
  // Undoes the cast made by the damage link, so the user pointer must be the goal that
  // going_into_service registered. The amount is added only while the goal is in service and the
  // boss lives.
  auto* goal = reinterpret_cast<quillane_hide_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  const damage_interface* d = me ? me->damage_ifc() : nullptr;
  if (goal->reacting && qh_alive(me) && d)
    goal->apply_melee_damage(d->get_last_hit().amount);
}
