// The melee goal's defence (counters, dodges, rolls, counted damage, grenade evasion), the
// effects of grimbo's own blows, and its tuning keys.

#include "ai/ai_combo_data.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "enemies/enemy_goal.h"
#include "enemies/enemy_random.h"
#include "enemies/grimbo/grimbo_melee_ai_goal.h"
#include "entity/conglomerate.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "items/grenade.h"
#include "items/thrown_item.h"
#include "geometry/collision_tests.h"
#include "entity/world_hooks.h"

namespace
{
using M = grimbo_melee_ai_goal;

// Marks a forced response as due. apply_melee_damage tests the priority for equality with this
// value, which works because a float holds 1002 exactly.
constexpr float melee_forced_priority = 1002.0f;
constexpr unsigned int jump_attack_flag = 0x200000;
constexpr float dodge_length = 3.0f;
constexpr int dodge_query_flags = 0x2003;
constexpr float melee_grenade_margin = 6.0f;
constexpr float blur_dodge_chance = 0.4f;
constexpr int roll_slot = 9;
constexpr int laugh_slot = 10;
constexpr unsigned int laugh_flags = 0xa09;
constexpr int blast_damage_type = 6;

// Each row ties a chunk keyword and a script name to one member, and handle_chunk, set_num and
// get_num look names up here. A new plain tunable needs a row, not another branch in those three.
const tuning_key<M> melee_keys[] = {
    real_key<M>("melee_threshhold", "MELEE_THRESHHOLD", &M::melee_threshhold),
    real_key<M>("evasion_chance", "EVASION_CHANCE", &M::evasion_chance),
    real_key<M>("explosive_dodge_chance", "EXPLOSIVE_DODGE_CHANCE", &M::explosive_dodge_chance),
    real_key<M>("grab_chance", "GRAB_CHANCE", &M::grab_chance),
    real_key<M>("glider_hold_chance", "GLIDER_HOLD_CHANCE", &M::glider_hold_chance),
    real_key<M>("blur_attack_time", "BLUR_ATTACK_TIME", &M::blur_attack_time),
    real_key<M>("blur_attack_time_var", "BLUR_ATTACK_TIME_VAR", &M::blur_attack_time_var),
    real_key<M>("blur_attack_chance", "BLUR_ATTACK_CHANCE", &M::blur_attack_chance),
    real_key<M>("short_range", "SHORT_RANGE", &M::short_range),
    real_key<M>("medium_range", "MEDIUM_RANGE", &M::medium_range),
    real_key<M>("long_range", "LONG_RANGE", &M::long_range),
    real_key<M>("reload_time", "RELOAD_TIME", &M::reload_time),
    real_key<M>("laugh_chance", "LAUGH_CHANCE", &M::laugh_chance),
    real_key<M>("tunable_blur_speed_mod", "TUNABLE_BLUR_SPEED_MOD", &M::tunable_blur_speed_mod),
    real_key<M>("taunt_chance", "TAUNT_CHANCE", &M::taunt_chance),
    real_key<M>("allow_ground_zero", "ALLOW_GROUND_ZERO", &M::allow_ground_zero),
    real_key<M>("allow_blur_attack", "ALLOW_BLUR_ATTACK", &M::allow_blur_attack),
    real_key<M>("vision_taunt_chance", "VISION_TAUNT_CHANCE", &M::vision_taunt_chance),
    real_key<M>("choking_taunt_chance", "CHOKING_TAUNT_CHANCE", &M::choking_taunt_chance),
    real_key<M>("reload_time_var", "RELOAD_TIME_VAR", &M::reload_time_var),
};

// The tests run in a fixed order and the first match wins, so flags naming both r_hand and l_foot
// give the right hand. Null, for flags without a limb, makes striking_member fall back to grimbo.
const char* limb_bone(unsigned flags)
{
  if (flags & combo_move::r_hand)
    return "BIP01 R HAND";
  if (flags & combo_move::l_hand)
    return "BIP01 L HAND";
  if (flags & combo_move::r_foot)
    return "BIP01 R FOOT";
  if (flags & combo_move::l_foot)
    return "BIP01 L FOOT";
  return nullptr;
}

// The member the blow struck with; grimbo himself without a limb or without that bone.
entity* striking_member(entity& me, unsigned flags)
{
  const char* name = limb_bone(flags);
  entity* member = name && me.is_a_conglomerate() ? static_cast<conglomerate&>(me).get_member(stringx(name)) : nullptr;
  return member ? member : &me;
}

// The limb's point, scaled about grimbo's origin by his render scale.
vector3d scaled_limb_point(const entity& me, const vector3d& limb)
{
  const po& frame = me.get_abs_po();
  // The offset is split along grimbo's own axes so that each part takes its own scale, then goes
  // back to world space. A limb 2 units out along his x axis, with an x scale of 1.5, ends up 3
  // units out.
  const vector3d rel = limb - frame.get_position();
  const vector3d scale = me.get_render_scale();
  const vector3d local{dot(rel, frame.get_x_facing()) * scale.x, dot(rel, frame.get_y_facing()) * scale.y,
                       dot(rel, frame.get_z_facing()) * scale.z};
  return frame.slow_xform(local);
}
} // namespace

std::span<const tuning_key<grimbo_melee_ai_goal>> grimbo_melee_ai_goal::melee_tuning() { return melee_keys; }

void grimbo_melee_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (read_tuning(melee_tuning(), *this, f, keyword))
    return;
  // The keyword's presence is enough: no value is read after it. Boldness goes to 1 together with
  // the ban on hiding.
  if (keyword == "disallow_hide" || keyword == "no_hide")
  {
    hide_allowed = false;
    boldness = 1.0f;
    return;
  }
  commando_ai_goal::handle_chunk(f, keyword);
}

bool grimbo_melee_ai_goal::set_num(const pstring& name, float value)
{
  static const pstring allow_ground_zero_name("ALLOW_GROUND_ZERO");
  static const pstring allow_blur_attack_name("ALLOW_BLUR_ATTACK");
  static const pstring disallow_hide_name("DISALLOW_HIDE");
  static const pstring no_hide_name("NO_HIDE");
  // These two names also have rows in the table, so they must be caught before set_tuning for the
  // script's value to pass through script_whole first.
  if (name == allow_ground_zero_name || name == allow_blur_attack_name)
  {
    (name == allow_ground_zero_name ? allow_ground_zero : allow_blur_attack) =
        static_cast<float>(script_whole(value));
    return true;
  }
  if (set_tuning(melee_tuning(), *this, name, value))
    return true;
  if (name == disallow_hide_name || name == no_hide_name)
  {
    hide_allowed = script_flag(value);
    return true;
  }
  if (!hide_allowed)
    boldness = 1.0f;
  return commando_ai_goal::set_num(name, value);
}

bool grimbo_melee_ai_goal::get_num(const pstring& name, float& value) const
{
  static const pstring disallow_hide_name("DISALLOW_HIDE");
  static const pstring no_hide_name("NO_HIDE");
  static const pstring stuck_timer_name("STUCK_TIMER");
  // The hide names and STUCK_TIMER have no row, so they are answered after the lookup. STUCK_TIMER
  // has no case in set_num, which hands that name to the base goal.
  if (get_tuning(melee_tuning(), *this, name, value))
    return true;
  if (name == disallow_hide_name || name == no_hide_name)
    value = hide_allowed ? 1.0f : 0.0f;
  else if (name == stuck_timer_name)
    value = stuck_timer;
  else
    return commando_ai_goal::get_num(name, value);
  return true;
}

bool grimbo_melee_ai_goal::is_listening() const
{
  // Riding a vehicle silences the goal whatever the flag says. A hit reaction counts like being in
  // service, so blows that land during one are still answered.
  return !owner->get_vehicle_slave() && listening && (in_service || in_hit_reaction(*owner));
}

void grimbo_melee_ai_goal::apply_melee_damage(unsigned int amount)
{
  // Once the forced response is due the count stands still, so blows taken meanwhile do not add to
  // it.
  if (priority != melee_forced_priority)
    damage_taken += static_cast<float>(amount);
}

void grimbo_melee_ai_goal::counter_attack(entity* attacker, grimbo_counter_attack_ai_action::eCounterAttackMove move)
{
  // Running actions are dropped before the counter is added, so it does not have to share grimbo
  // with an attack already under way.
  dump_actions();
  auto* counter = grimbo_counter_attack_ai_action::acquire(this);
  counter->set_target(attacker);
  counter->move = move;
  counter->damage = 20;
  counter->released = false;
  add_action(counter);
  counter_locked = true;
}

bool grimbo_melee_ai_goal::side_clear(int side)
{
  const po& frame = get_my_entity()->get_abs_po();
  // The step runs along grimbo's x axis, turned round for side 1, which grimbo_melee_roll plays as
  // ROLL_L. The two must agree on the side, or he would test one way and roll the other.
  vector3d step = frame.get_x_facing() * dodge_length;
  if (side == 1)
    step = -step;
  dodge_line.start = frame.get_position();
  dodge_line.end = dodge_line.start + step;
  return !dodge_line.check_collision(dodge_query_flags, false);
}

void grimbo_melee_ai_goal::evade()
{
  // A dodge never interrupts a running action; the call then changes nothing, and listening stays
  // as it was.
  if (has_actions())
    return;
  // A hit between frames may come after the target has left the world.
  point_at_threat();
  // From here is_listening() is false, so neither the damage callback nor the grenade scan starts
  // a second dodge on top of this one.
  listening = false;
  int side = enemy_random::choice(2);
  if (side_clear(side))
  {
    grimbo_melee_roll(side);
    return;
  }
  // Reached when the first side is blocked. The damage count restarts here, while a clear first
  // roll has already returned with the count kept.
  damage_taken = 0.0f;
  // allow_blur_attack defaults to 0, so without tuning the blur is skipped and the other side is
  // tried next. If that is blocked too, he attacks at close range.
  if (allow_blur_attack != 0.0f && enemy_random::chance_at_most(blur_dodge_chance))
  {
    grimbo_blur_attack();
    return;
  }
  side = 1 - side;
  if (side_clear(side))
    grimbo_melee_roll(side);
  else
    grimbo_melee_close_range();
}

void grimbo_melee_ai_goal::grimbo_melee_roll(int side)
{
  auto* roll = anim_ai_action::acquire(this);
  roll->setup(stringx(side != 0 ? "ROLL_L" : "ROLL_R"), roll_slot, stringx(), false, false, false, true, false, 1.0f);
  roll->stay_in_world = true;
  add_action(roll);
}

void grimbo_melee_ai_goal::check_grenade_evasion(float)
{
  if (!is_listening())
    return;
  const entity* me = get_my_entity();
  const ai_interface* ridden = owner->get_vehicle_slave();
  const entity* vehicle = ridden ? ridden->get_my_entity() : nullptr;
  // The scan gets is_listening as its go-on test, and evade() turns that false once it acts.
  // Grenades without a weapon record, or thrown by grimbo or by his vehicle, are passed over.
  scan_approaching_grenades(
      me->get_abs_position(), melee_grenade_margin, [this] { return is_listening(); },
      [&](grenade& g) {
        const thrown_item* weapon = g.get_weapon();
        if (!weapon)
          return;
        const entity* from = weapon->get_owner();
        if (from == me || (vehicle && from == vehicle))
          return;
        evade();
      });
}

void grimbo_melee_ai_goal::laugh()
{
  if (const entity* t = owner->get_current_threat().get_entity())
    owner->face_point(t->get_abs_position(), 3.0f);
  owner->play_animation("LAUGH", laugh_slot, laugh_flags, nullptr, true);
  owner->get_voice_box().say(pstring("LAUGH"), 1.0f, 1.0f);
}

void grimbo_melee_ai_goal::set_hit_info(entity* victim, int, int type, unsigned flags)
{
  if (!victim)
    return;
  entity* me = get_my_entity();
  const vector3d limb = striking_member(*me, flags)->get_abs_position();
  const vector3d victim_at = victim->get_abs_position();
  vector3d dir = victim_at - limb;
  const float length = dir.length();
  // When limb and victim share nearly the same point the direction has no usable length, so
  // grimbo's facing stands in and the division by a tiny number is avoided.
  dir = length > 0.0001f ? dir * (1.0f / length) : me->get_abs_po().get_z_facing();
  vector3d point = scaled_limb_point(*me, limb);
  vector3d hit_point;
  vector3d normal;
  // The segment runs from 10 units before the victim's origin, on the limb's side, to that origin.
  // A hit puts the effect 0.01 off the surface along its normal; a miss leaves it at the scaled
  // limb point.
  if (collide_segment_entity(victim_at - dir * 10.0f, victim_at, victim, &hit_point, &normal, 0.0f, true))
    point = hit_point + normal * 0.01f;
  // A small_hit or medium_hit flag overrules the rest: a blow flagged explosive and small_hit
  // still gets the small effect, and no chance of a laugh.
  const bool big = (type == blast_damage_type || (flags & (combo_move::explosive | combo_move::big_hit)) != 0) &&
                   (flags & (combo_move::small_hit | combo_move::medium_hit)) == 0;
  const entity* camera = g_world_hooks.current_view_camera ? g_world_hooks.current_view_camera(0) : nullptr;
  const vector3d facing = camera ? -camera->get_abs_po().get_z_facing() : -dir;
  (big ? large_hit_fx : small_hit_fx)
      .spawn(false, point, facing, nullptr, victim, nullptr, vector3d{0.0f, 0.0f, 0.0f}, true, true);
  ai_voice_box& voice = owner->get_voice_box();
  if (big && enemy_random::chance(laugh_chance) && !voice.is_speaking())
    laugh();
  // A blow flagged taunt speaks without a roll and even over a running line; a big hit must win
  // the roll and find the voice free.
  if ((flags & combo_move::taunt) ||
      (big && enemy_random::chance_at_most(taunt_chance) && !voice.is_speaking()))
    voice.say(VOICE_TAUNT, 0.9f, 1.0f, -1.0f);
}

void grimbo_melee_damage_callback(signaller*, const char* user)
{
  // The user pointer is the goal itself passed as text, so the callback must be registered with a
  // grimbo_melee_ai_goal and nothing else.
  auto* goal = reinterpret_cast<grimbo_melee_ai_goal*>(const_cast<char*>(user));
  entity* me = goal->get_my_entity();
  if (!me || !me->has_damage_ifc())
    return;
  damage_info& record = me->damage_ifc()->edit_last_hit();
  // The copy is taken before record is edited. Zeroing record.amount changes the stored hit, while
  // hit.amount keeps the blow's original size for the count at the end.
  const damage_info hit = record;
  if (!goal->is_listening())
    return;
  const bool alive = me->is_alive();
  entity* attacker = hit.get_attacker();
  const auto flags = static_cast<unsigned int>(hit.tag);
  // A jump attack is countered when it comes from a living exchange without a weapon and with the
  // right hand or foot. The code then falls through, so the cancelled blow still counts toward the
  // forced response, unlike a dodged one, which returns first.
  if (alive && attacker && !hit.get_weapon() && (flags & jump_attack_flag) &&
      (flags & (combo_move::r_hand | combo_move::r_foot)))
  {
    // The counter punch answers both the flying punch and the flying kick.
    record.amount = 0;
    goal->counter_attack(attacker, grimbo_counter_attack_ai_action::COUNTER_PUNCH);
  }
  else if (alive && enemy_random::chance_at_most(goal->evasion_chance))
  {
    record.amount = 0;
    goal->evade();
    return;
  }
  // A negative amount must become 0 before the cast: as a 32-bit unsigned number, -5 would count
  // as 4294967291.
  goal->apply_melee_damage(static_cast<unsigned int>(hit.amount > 0 ? hit.amount : 0));
}
