/*
 * Chooses, starts and advances the attacks a character makes with its glider's weapons and its
 * thrown items. A caller offers a mask of attacks to try_to_do_an_attack, which checks a timer,
 * rolls a chance and lets choose_attack weigh the attacks whose conditions hold. do_attack then
 * starts a throw or a glider weapon and sets the attack's cooldown. frame_advance runs the timers
 * down, starts an attack a script has ordered and advances what is active. going_into_service
 * clears this state, and constant tables tie each attack bit to its names, timers and items.
 */
#include "enemies/grimbo/grimbo_ai_goal.h"

#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "core/error.h"
#include "core/script_handle.h"
#include "enemies/enemy_random.h"
#include "entity/damage_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"
#include "entity/target_info.h"
#include "items/thrown_item.h"

#include <algorithm>

namespace
{
using G = grimbo_ai_goal;

// One attack: its bit, its name for "DO_ATTACK_NOW", the label it posts when it starts, its
// cooldown timer's index and keys.
struct attack_row
{
  // The key of the row: find_attack looks rows up by this bit, so their order in the table carries
  // no meaning.
  int32_t bit;
  const char* name;
  const char* label;
  // The index into cooldown_timer is written out because it does not follow the table order: the
  // pumpkin missile is the last row but uses timer 6. Two rows with the same index would block
  // each other.
  int cooldown_index;
  float G::* chance;
  float G::* cooldown;
};

constexpr attack_row attack_rows[] = {
    {G::ROCKET_BLADES, "ROCKET_BLADES", "Rocket blades", 0, &G::rocket_blades_chance, &G::rocket_blades_cooldown},
    {G::MACHINE_GUNS, "MACHINE_GUNS", "Machine guns", 1, &G::machine_guns_chance, &G::machine_guns_cooldown},
    {G::PROXIMITY_GRENADE, "PROXIMITY_GRENADE", "Proximity grenade", 2, &G::proximity_grenade_chance,
     &G::proximity_grenade_cooldown},
    {G::GUIDED_PUMPKIN, "GUIDED_PUMPKIN", "Guided pumpkin", 3, &G::guided_pumpkin_chance,
     &G::guided_pumpkin_cooldown},
    {G::MIRV_GRENADE, "MIRV_GRENADE", "MIRV grenade", 4, &G::mirv_grenade_chance, &G::mirv_grenade_cooldown},
    // The mine goes out under the proximity grenade's label.
    {G::PROXIMITY_MINE, "PROXIMITY_MINE", "Proximity grenade", 5, &G::proximity_mine_chance,
     &G::proximity_mine_cooldown},
    {G::FLASH_BANG, "FLASH_BANG", "Flash bang", 7, &G::flash_bang_chance, &G::flash_bang_cooldown},
    {G::SMOKE_SCREEN, "SMOKE_SCREEN", "Smoke screen", 8, &G::smoke_screen_chance, &G::smoke_screen_cooldown},
    {G::HALLUCINATION_GRENADE, "HALLUCINATION_GRENADE", "Hallucination grenade", 9, &G::hallucination_grenade_chance,
     &G::hallucination_grenade_cooldown},
    {G::NAPALM_RUN, "NAPALM_RUN", "Napalm run", 10, &G::napalm_run_chance, &G::napalm_run_cooldown},
    {G::PUMPKIN_PIE, "PUMPKIN_PIE", "Pumpkin pie", 11, &G::pumpkin_pie_chance, &G::pumpkin_pie_cooldown},
    {G::PUMPKIN_MISSILE, "PUMPKIN_MISSILE", "Pumpkin missile", 6, &G::pumpkin_missile_chance,
     &G::pumpkin_missile_cooldown},
};

// The names "DO_ATTACK_NOW" accepts, in the order they are tried.
constexpr int32_t script_attack_order[] = {
    G::PROXIMITY_GRENADE, G::MIRV_GRENADE, G::PROXIMITY_MINE, G::GUIDED_PUMPKIN,
    G::PUMPKIN_MISSILE,   G::FLASH_BANG,   G::HALLUCINATION_GRENADE, G::PUMPKIN_PIE,
    G::SMOKE_SCREEN,      G::ROCKET_BLADES, G::MACHINE_GUNS,         G::NAPALM_RUN,
};

// How long a started attack's label stays on the message board.
constexpr float attack_label_seconds = 3.0f;

// Null means the bit has no row. A mask with several bits set matches none either, because the
// comparison is for equality.
const attack_row* find_attack(int32_t bit)
{
  for (const attack_row& r : attack_rows)
    if (r.bit == bit)
      return &r;
  return nullptr;
}

// One manoeuvre: its mask and the index of its timer, with its chance and time keys.
struct manoeuvre_row
{
  int32_t mask;
  float G::* chance;
  float G::* time;
};

// A row's position here is also the index of its timer in mode_timer, so an added row needs a
// timer to go with it.
constexpr manoeuvre_row manoeuvre_rows[] = {
    {G::escape_attacks, &G::escape_attack_chance, &G::escape_attack_time},
    {G::strafe_attacks, &G::strafe_attack_chance, &G::strafe_attack_time},
    {G::strafe_slide_attacks, &G::strafe_slide_attack_chance, &G::strafe_slide_attack_time},
    {G::dog_fight_attacks, &G::dog_fight_attack_chance, &G::dog_fight_attack_time},
    {G::hover_attacks, &G::hover_attack_chance, &G::hover_attack_time},
};

// The thrown items each throw attack uses, and whether it is launched like a rocket.
struct throw_row
{
  // An attack bit listed in this table counts as a throw; do_attack sends a bit that is missing
  // here to the glider weapons.
  int32_t bit;
  G::grimbo_slot slot;
  bool rocket;
};

constexpr throw_row throw_rows[] = {
    {G::PROXIMITY_GRENADE, G::PROXIMITY_GRENADE_SLOT, false}, {G::MIRV_GRENADE, G::MIRV_GRENADE_SLOT, false},
    {G::FLASH_BANG, G::FLASH_BANG_SLOT, false},               {G::HALLUCINATION_GRENADE, G::HALLUC_GRENADE_SLOT, false},
    {G::PUMPKIN_PIE, G::PUMPKIN_PIE_SLOT, false},             {G::GUIDED_PUMPKIN, G::GUIDED_PUMPKIN_SLOT, true},
    {G::PROXIMITY_MINE, G::PROXIMITY_MINE_SLOT, true},        {G::PUMPKIN_MISSILE, G::PUMPKIN_MISSILE_SLOT, true},
};

const throw_row* find_throw(int32_t bit)
{
  for (const throw_row& r : throw_rows)
    if (r.bit == bit)
      return &r;
  return nullptr;
}

// The function-local static is built at the first call and then stays in place, so attack_taunt
// can hand out its address.
const pstring& vision_taunt()
{
  static const pstring name("VISION");
  return name;
}

const pstring& heavy_taunt()
{
  static const pstring name("HEAVY");
  return name;
}

// The named line each attack may start with; null for none.
const pstring* attack_taunt(int32_t bit)
{
  switch (bit)
  {
  case G::SMOKE_SCREEN:
  case G::FLASH_BANG:
    return &vision_taunt();
  case G::NAPALM_RUN:
  case G::MIRV_GRENADE:
  case G::PUMPKIN_MISSILE:
    return &heavy_taunt();
  default:
    return nullptr;
  }
}

// A quarter turn in radians.
constexpr float behind_turn = 1.5708f;
constexpr int napalm_sight_flags = 33;
} // namespace

// Sized by glider_slot_count. An id left out of the list would be a null pointer, not a build
// error, so the list has to grow with the slots.
const char* const grimbo_ai_goal::glider_slot_ids[glider_slot_count] = {"l_ac",    "r_ac",     "l_blade",
                                                                         "r_blade", "l_napalm", "r_napalm"};
const char* const grimbo_ai_goal::grimbo_slot_ids[grimbo_slot_count] = {
    "proximity_grenade", "mirv_grenade", "proximity_mine", "guided_pumpkin",
    "pumpkin_missile",   "flash_bang",   "halluc_grenade", "pumpkin_pie"};

// Loading, set_num and get_num all use this one table, so a value added here is readable from the
// AI file and open to scripts at once. The array is static, which keeps the returned span valid
// after the call. Every row is a real, even for counts such as the salvo size, so fractions are
// kept.
std::span<const tuning_key<grimbo_ai_goal>> grimbo_ai_goal::tuning()
{
  static const tuning_key<G> keys[] = {
      real_key<G>("glider_blade_salvo_num", "GLIDER_BLADE_SALVO_NUM", &G::glider_blade_salvo_num),
      real_key<G>("glider_blade_salvo_size", "GLIDER_BLADE_SALVO_SIZE", &G::glider_blade_salvo_size),
      real_key<G>("glider_blade_salvo_reload_time", "GLIDER_BLADE_SALVO_RELOAD_TIME",
                  &G::glider_blade_salvo_reload_time),
      real_key<G>("glider_blade_reload_time", "GLIDER_BLADE_RELOAD_TIME", &G::glider_blade_reload_time),
      real_key<G>("glider_blade_launch_force", "GLIDER_BLADE_LAUNCH_FORCE", &G::glider_blade_launch_force),
      real_key<G>("glider_napalm_salvo_reload_time", "GLIDER_NAPALM_SALVO_RELOAD_TIME",
                  &G::glider_napalm_salvo_reload_time),
      real_key<G>("glider_napalm_salvo_size", "GLIDER_NAPALM_SALVO_SIZE", &G::glider_napalm_salvo_size),
      real_key<G>("glider_smoke_screen_duration", "GLIDER_SMOKE_SCREEN_DURATION", &G::glider_smoke_screen_duration),
      real_key<G>("glider_machine_gun_duration", "GLIDER_MACHINE_GUN_DURATION", &G::glider_machine_gun_duration),
      real_key<G>("escape_attack_chance", "ESCAPE_ATTACK_CHANCE", &G::escape_attack_chance),
      real_key<G>("strafe_attack_chance", "STRAFE_ATTACK_CHANCE", &G::strafe_attack_chance),
      real_key<G>("strafe_slide_attack_chance", "STRAFE_SLIDE_ATTACK_CHANCE", &G::strafe_slide_attack_chance),
      real_key<G>("dog_fight_attack_chance", "DOG_FIGHT_ATTACK_CHANCE", &G::dog_fight_attack_chance),
      real_key<G>("hover_attack_chance", "HOVER_ATTACK_CHANCE", &G::hover_attack_chance),
      real_key<G>("escape_attack_time", "ESCAPE_ATTACK_TIME", &G::escape_attack_time),
      real_key<G>("strafe_attack_time", "STRAFE_ATTACK_TIME", &G::strafe_attack_time),
      real_key<G>("strafe_slide_attack_time", "STRAFE_SLIDE_ATTACK_TIME", &G::strafe_slide_attack_time),
      real_key<G>("dog_fight_attack_time", "DOG_FIGHT_ATTACK_TIME", &G::dog_fight_attack_time),
      real_key<G>("hover_attack_time", "HOVER_ATTACK_TIME", &G::hover_attack_time),
      real_key<G>("attack_time_variance", "ATTACK_TIME_VARIANCE", &G::attack_time_variance),
      real_key<G>("rocket_blades_chance", "ROCKET_BLADES_CHANCE", &G::rocket_blades_chance),
      real_key<G>("machine_guns_chance", "MACHINE_GUNS_CHANCE", &G::machine_guns_chance),
      real_key<G>("proximity_grenade_chance", "PROXIMITY_GRENADE_CHANCE", &G::proximity_grenade_chance),
      real_key<G>("guided_pumpkin_chance", "GUIDED_PUMPKIN_CHANCE", &G::guided_pumpkin_chance),
      real_key<G>("mirv_grenade_chance", "MIRV_GRENADE_CHANCE", &G::mirv_grenade_chance),
      real_key<G>("proximity_mine_chance", "PROXIMITY_MINE_CHANCE", &G::proximity_mine_chance),
      real_key<G>("flash_bang_chance", "FLASH_BANG_CHANCE", &G::flash_bang_chance),
      real_key<G>("smoke_screen_chance", "SMOKE_SCREEN_CHANCE", &G::smoke_screen_chance),
      real_key<G>("hallucination_grenade_chance", "HALLUCINATION_GRENADE_CHANCE", &G::hallucination_grenade_chance),
      real_key<G>("napalm_run_chance", "NAPALM_RUN_CHANCE", &G::napalm_run_chance),
      real_key<G>("pumpkin_pie_chance", "PUMPKIN_PIE_CHANCE", &G::pumpkin_pie_chance),
      real_key<G>("pumpkin_missile_chance", "PUMPKIN_MISSILE_CHANCE", &G::pumpkin_missile_chance),
      real_key<G>("rocket_blades_cooldown", "ROCKET_BLADES_COOLDOWN", &G::rocket_blades_cooldown),
      real_key<G>("machine_guns_cooldown", "MACHINE_GUNS_COOLDOWN", &G::machine_guns_cooldown),
      real_key<G>("proximity_grenade_cooldown", "PROXIMITY_GRENADE_COOLDOWN", &G::proximity_grenade_cooldown),
      real_key<G>("guided_pumpkin_cooldown", "GUIDED_PUMPKIN_COOLDOWN", &G::guided_pumpkin_cooldown),
      real_key<G>("mirv_grenade_cooldown", "MIRV_GRENADE_COOLDOWN", &G::mirv_grenade_cooldown),
      real_key<G>("proximity_mine_cooldown", "PROXIMITY_MINE_COOLDOWN", &G::proximity_mine_cooldown),
      real_key<G>("pumpkin_missile_cooldown", "PUMPKIN_MISSILE_COOLDOWN", &G::pumpkin_missile_cooldown),
      real_key<G>("flash_bang_cooldown", "FLASH_BANG_COOLDOWN", &G::flash_bang_cooldown),
      real_key<G>("smoke_screen_cooldown", "SMOKE_SCREEN_COOLDOWN", &G::smoke_screen_cooldown),
      real_key<G>("hallucination_grenade_cooldown", "HALLUCINATION_GRENADE_COOLDOWN",
                  &G::hallucination_grenade_cooldown),
      real_key<G>("napalm_run_cooldown", "NAPALM_RUN_COOLDOWN", &G::napalm_run_cooldown),
      real_key<G>("pumpkin_pie_cooldown", "PUMPKIN_PIE_COOLDOWN", &G::pumpkin_pie_cooldown),
      real_key<G>("ultra_close", "ULTRA_CLOSE", &G::ultra_close),
      real_key<G>("too_close", "TOO_CLOSE", &G::too_close),
      real_key<G>("kinda_close", "KINDA_CLOSE", &G::kinda_close),
      real_key<G>("kinda_middle", "KINDA_MIDDLE", &G::kinda_middle),
      real_key<G>("kinda_far", "KINDA_FAR", &G::kinda_far),
      real_key<G>("too_far", "TOO_FAR", &G::too_far),
      real_key<G>("ultra_far", "ULTRA_FAR", &G::ultra_far),
      real_key<G>("forward_facing_fudge_factor", "FORWARD_FACING_FUDGE_FACTOR", &G::forward_facing_fudge_factor),
      real_key<G>("prox_mine_dist", "PROX_MINE_DIST", &G::prox_mine_dist),
      real_key<G>("proximity_mine_thrust_duration", "PROXIMITY_MINE_THRUST_DURATION",
                  &G::proximity_mine_thrust_duration),
      real_key<G>("proximity_mine_launch_force", "PROXIMITY_MINE_LAUNCH_FORCE", &G::proximity_mine_launch_force),
      real_key<G>("taunt_time", "TAUNT_TIME", &G::taunt_time),
      real_key<G>("taunt_variance", "TAUNT_VARIANCE", &G::taunt_variance),
      real_key<G>("taunt_chance", "TAUNT_CHANCE", &G::taunt_chance),
      real_key<G>("vision_taunt_chance", "VISION_TAUNT_CHANCE", &G::vision_taunt_chance),
      real_key<G>("heavy_taunt_chance", "HEAVY_TAUNT_CHANCE", &G::heavy_taunt_chance),
  };
  return keys;
}

grimbo_ai_goal::grimbo_ai_goal(ai_interface* owner_in) : idle_ai_goal(owner_in) { reset_fidget(); }

// The caller receives a goal made with new. A derived class has to override this, or its copy
// would be a plain grimbo_ai_goal.
ai_goal* grimbo_ai_goal::make_copy(ai_interface* owner_in) const
{
  auto* copy = new grimbo_ai_goal(owner_in);
  copy->copy_data(*this);
  return copy;
}

void grimbo_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  // The table is tried first and the base goal sees only keywords it lacks. A keyword found in
  // both places would therefore never reach the base.
  if (!read_tuning(tuning(), *this, f, keyword))
    idle_ai_goal::handle_chunk(f, keyword);
}

bool grimbo_ai_goal::set_num(const pstring& name, float value)
{
  return set_tuning(tuning(), *this, name, value) || idle_ai_goal::set_num(name, value);
}

bool grimbo_ai_goal::get_num(const pstring& name, float& value) const
{
  return get_tuning(tuning(), *this, name, value) || idle_ai_goal::get_num(name, value);
}

// Only records the order; frame_advance starts it later. A second order given before then replaces
// the first.
bool grimbo_ai_goal::set_str(const pstring& name, const stringx& text)
{
  static const pstring do_attack_now("DO_ATTACK_NOW");
  if (!(name == do_attack_now))
  {
    // Unlike the number properties, an unknown name here is refused without asking the base goal.
    warning("Unknown string %s, for set_str for grimbo_ai_goal", name.unpack_string());
    return false;
  }
  const pstring wanted(text.c_str());
  // Every bit in script_attack_order has a row in attack_rows, which is why the result of
  // find_attack is used without a null test. A bit added to the one needs a row in the other.
  for (int32_t bit : script_attack_order)
    if (wanted == pstring(find_attack(bit)->name))
    {
      pending_attack = bit;
      return true;
    }
  warning("Unknown attack %s, for do_attack_now for grimbo_ai_goal", text.c_str());
  // True says that the property is known, even though the attack is not. An order already waiting
  // stays as it was.
  return true;
}

entity* grimbo_ai_goal::get_glider() const { return script_handles::find_as<entity>(glider); }
void grimbo_ai_goal::set_glider(entity* e) { glider = script_handles::of(e); }
item* grimbo_ai_goal::get_glider_weapon(glider_slot s) const { return script_handles::find_as<item>(glider_weapons[s]); }
void grimbo_ai_goal::set_glider_weapon(glider_slot s, item* it) { glider_weapons[s] = script_handles::of(it); }

thrown_item* grimbo_ai_goal::get_grimbo_weapon(grimbo_slot s) const
{
  return script_handles::find_as<thrown_item>(grimbo_weapons[s]);
}

void grimbo_ai_goal::set_grimbo_weapon(grimbo_slot s, thrown_item* it) { grimbo_weapons[s] = script_handles::of(it); }

thrown_item* grimbo_ai_goal::get_pending_throw_item() const
{
  return script_handles::find_as<thrown_item>(pending_throw_item);
}

// Stores the target_info as a plain pointer, so it must stay alive while it is the target. The
// handle is taken beside it so that target_entity can tell later whether the entity is still
// there. Null clears both.
void grimbo_ai_goal::set_target(target_info* ti)
{
  target = ti;
  target_handle = ti ? script_handles::of(ti->target) : 0;
}

entity* grimbo_ai_goal::target_entity() const
{
  if (!target || target_handle == 0)
    return nullptr;
  entity* e = script_handles::find_as<entity>(target_handle);
  // The entity must still be found and still be the one the target_info points to. If the
  // target_info has moved on to another entity, the result is null until set_target is called
  // again.
  return e == target->target ? e : nullptr;
}

// The target is stored before any early return, so a waiting script order gets one to aim at even
// when this call attacks nothing.
void grimbo_ai_goal::try_to_do_an_attack(int32_t mask, target_info* ti)
{
  set_target(ti);
  // A script's order comes first: no attack is chosen here until frame_advance has started the
  // ordered one.
  if (pending_attack != 0)
    return;
  int m = 0;
  float next = 0.0f;
  // The mask must equal a row's mask exactly; a part of it does not match. For other masks m stays
  // 0 and next stays 0, so the first row's timer and chance apply and the timer is left at 0.
  const auto known = std::find_if(std::begin(manoeuvre_rows), std::end(manoeuvre_rows),
                                  [mask](const manoeuvre_row& r) { return r.mask == mask; });
  if (known != std::end(manoeuvre_rows))
  {
    m = static_cast<int>(known - std::begin(manoeuvre_rows));
    // Drawn before the timer is checked, so a call with a known mask uses up a random draw even
    // when it then returns at once. With a time of 4 and a variance of 1 the wait is between 3 and
    // 5.
    next = enemy_random::spread(this->*known->time, attack_time_variance);
  }
  // Comparing with exactly 0 works because count_down stops there.
  if (mode_timer[m] != 0.0f)
    return;
  if (enemy_random::chance(this->*manoeuvre_rows[m].chance))
    choose_attack(mask);
  // The wait starts again whether or not the roll succeeded, so a failed chance also costs the
  // full interval.
  mode_timer[m] = next;
}

// A weighted draw over bits 0 to 11. Each usable attack stores the running sum of the weights so
// far, and the first sum above x wins. With weights 0.2 for bit 0 and 0.3 for bit 3 the entries
// are 0.2 and 0.5; a draw of u = 0.5 gives x = 0.25, which skips bit 0 and picks bit 3.
void grimbo_ai_goal::choose_attack(int32_t mask)
{
  float entry[12];
  float sum = 0.0f;
  for (int i = 0; i < 12; ++i)
  {
    const int32_t bit = 1 << i;
    const float w = (mask & bit) ? check_attack_condition(bit) : 0.0f;
    if (w > 0.0f)
    {
      sum += w;
      entry[i] = sum;
    }
    else
      entry[i] = -1.0f;
  }
  // With nothing usable the method ends before it takes a random draw.
  if (!(sum > 0.0f))
    return;
  const float x = sum * enemy_random::unit();
  for (int i = 0; i < 12; ++i)
    if (entry[i] > x)
    {
      // Null keeps the target the weights were worked out for.
      do_attack(1 << i, nullptr);
      return;
    }
}

// Returns the attack's weight for choose_attack: its tuned chance when the conditions hold,
// otherwise 0. The weights are relative, so doubling all of them changes nothing in the choice. An
// attack still cooling down or without a living target weighs 0.
float grimbo_ai_goal::check_attack_condition(int32_t attack)
{
  const attack_row* row = find_attack(attack);
  entity* aimed = target_entity();
  if (!row || !aimed || cooldown_timer[row->cooldown_index] != 0.0f)
    return 0.0f;
  const float chance = this->*row->chance;
  const float dist = target->distance_to_target(false);
  bool ok = false;
  switch (attack)
  {
  case ROCKET_BLADES:
  case MACHINE_GUNS:
    // The absolute value lets the rotation count to either side; it must be more than a quarter
    // turn.
    ok = glider_weapon_free() && std::abs(target->xz_rotation_to_self(false)) > behind_turn;
    break;
  case SMOKE_SCREEN:
    ok = glider_weapon_free() && dist < kinda_close;
    break;
  case NAPALM_RUN:
  {
    const physical_interface* p = aimed->physical_ifc();
    // A target without physics counts as standing. The sight test runs only when the tests before
    // it have passed.
    ok = glider_weapon_free() && (!p || p->is_effectively_standing()) &&
         target->has_los_to_target(false, napalm_sight_flags) && target->y_distance_to_target(false) > -3.0f;
    break;
  }
  case GUIDED_PUMPKIN:
    // The guided pumpkin is the one throw without a distance limit.
    ok = throw_free();
    break;
  case FLASH_BANG:
    ok = throw_free() && dist < kinda_close;
    break;
  case PROXIMITY_GRENADE:
  case HALLUCINATION_GRENADE:
  case PUMPKIN_PIE:
    ok = throw_free() && dist < kinda_middle;
    break;
  default:
    // Reached by the MIRV grenade, the proximity mine and the pumpkin missile, which need
    // distance. At exactly kinda_middle these qualify and the short-range throws do not.
    ok = throw_free() && dist >= kinda_middle;
    break;
  }
  return ok ? chance : 0.0f;
}

// Starts the attack without checking its conditions; choose_attack has done so through the
// weights, while a script's order skips them. A null ti keeps the current target.
void grimbo_ai_goal::do_attack(int32_t attack, target_info* ti)
{
  if (ti)
    set_target(ti);
  const attack_row* row = find_attack(attack);
  if (!row)
    return;
  bool in_front = false;
  // True when the target lies in the half space ahead of the character. Without a target it stays
  // false, as there is no direction to measure.
  if (target_entity())
    in_front = dot(get_my_entity()->get_abs_po().get_z_facing(), *target->unit_vector_self_to_target(false)) > 0.0f;
  if (const pstring* line = attack_taunt(attack))
    possibly_taunt_kivora(0.0f, target, line);
  ai_post_message(attack_label_seconds, "%s", row->label);
  if (find_throw(attack))
    start_throw(attack, in_front);
  else
    start_glider_weapon(attack);
  // Set even when nothing was started, so an attack whose weapon is missing is not tried again
  // until the cooldown has run out.
  cooldown_timer[row->cooldown_index] = this->*row->cooldown;
}

// Sets up the state that frame_advance then works from. An attack needs a glider, a chance above 0
// and, except for the smoke screen, both of its launchers. The chance is tested again here because
// a script's order does not pass through the weights, so a chance of 0 turns the weapon off for
// scripts too.
void grimbo_ai_goal::start_glider_weapon(int32_t attack)
{
  const auto has = [this](glider_slot a, glider_slot b) { return get_glider_weapon(a) && get_glider_weapon(b); };
  if (!get_glider())
    return;
  switch (attack)
  {
  case ROCKET_BLADES:
    // The last test keeps a repeated order from resetting the salvos of a run already in progress.
    if (rocket_blades_chance > 0.0f && has(L_BLADE, R_BLADE) && active_weapon != WEAPON_ROCKET_BLADES)
    {
      active_weapon = WEAPON_ROCKET_BLADES;
      weapon_stage = 1;
      blade_salvos_fired = 0.0f;
      blade_salvos = glider_blade_salvo_num;
    }
    break;
  case MACHINE_GUNS:
    if (machine_guns_chance > 0.0f && has(L_AC, R_AC) && active_weapon != WEAPON_MACHINE_GUNS)
    {
      active_weapon = WEAPON_MACHINE_GUNS;
      weapon_stage = 1;
      weapon_duration = glider_machine_gun_duration;
    }
    break;
  case SMOKE_SCREEN:
    if (smoke_screen_chance > 0.0f && active_weapon != WEAPON_SMOKE_SCREEN)
    {
      active_weapon = WEAPON_SMOKE_SCREEN;
      weapon_stage = 1;
      // Copied when the run starts, so tuning changed later affects the next smoke screen.
      weapon_duration = glider_smoke_screen_duration;
    }
    break;
  case NAPALM_RUN:
    if (napalm_run_chance > 0.0f && has(L_NAPALM, R_NAPALM) && active_weapon != WEAPON_NAPALM_RUN)
    {
      active_weapon = WEAPON_NAPALM_RUN;
      weapon_stage = 1;
      shots_fired = 0.0f;
      // Cleared so that a wait left over from an earlier weapon does not carry into this run.
      salvo_timer = 0.0f;
      napalm_shots = glider_napalm_salvo_size;
      napalm_left_next = true;
    }
    break;
  default:
    break;
  }
}

// A throw without its item, or without a target to throw at, throws nothing; the cooldown is
// set all the same, as for a glider weapon without launchers.
void grimbo_ai_goal::start_throw(int32_t attack, bool in_front)
{
  // Not tested for null: the attack must be one of throw_rows, which do_attack has made sure of.
  const throw_row* row = find_throw(attack);
  thrown_item* it = get_grimbo_weapon(row->slot);
  entity* aimed = target_entity();
  if (!it || !aimed)
    return;
  if (row->rocket)
    throw_grimbo_rocket(it, in_front);
  else
    throw_grimbo_grenade(it, aimed->get_abs_position(), in_front);
}

// Works in two ways. With a named line it rolls that line's chance at once and leaves the timer
// alone. Without one it runs the timer down by dt and may taunt a hero that has just been hit.
void grimbo_ai_goal::possibly_taunt_kivora(float dt, target_info* ti, const pstring* taunt)
{
  ai_voice_box& voice = owner->get_voice_box();
  if (taunt)
  {
    // A name other than these two gets a chance of 0 and is never spoken.
    const float chance = *taunt == vision_taunt() ? vision_taunt_chance
                         : *taunt == heavy_taunt() ? heavy_taunt_chance
                                                   : 0.0f;
    // The chance is rolled only when the voice is silent, so a busy voice uses no random draw.
    if (!voice.is_speaking() && enemy_random::chance(chance))
      voice.say(*taunt, 0.9f, 1.0f);
    return;
  }
  count_down(taunt_timer, dt);
  const entity* hero = ti ? ti->target : nullptr;
  // A ti without an entity, or one whose entity is not a hero, ends here, but the timer has
  // already run down.
  if (taunt_timer != 0.0f || !hero || !hero->is_hero() || voice.is_speaking() || !hero->has_damage_ifc() ||
      !hero->damage_ifc()->get_last_frame_hit().valid)
    return;
  // A failed roll leaves the timer at 0, so the next call with a fresh hit rolls again; only a
  // spoken taunt starts the wait.
  if (!enemy_random::chance(taunt_chance))
    return;
  taunt_timer = enemy_random::spread(taunt_time, taunt_variance);
  voice.say(VOICE_TAUNT, 1.0f, 1.0f, 0.0f);
}

// The order matters: timers first, then a waiting order, then the weapons, so an attack started
// here can take its first step in the same frame.
float grimbo_ai_goal::frame_advance(float dt)
{
  count_down(weapon_timer, dt);
  count_down(salvo_timer, dt);
  for (float& t : mode_timer)
    count_down(t, dt);
  for (float& t : cooldown_timer)
    count_down(t, dt);
  // A script's order waits for free weapons and for a first target to aim at.
  if (pending_attack != 0 && throw_free() && glider_weapon_free() && target_entity())
  {
    // The order is cleared after the attack has started. Until the conditions above hold it stays
    // and is tried again each frame.
    do_attack(pending_attack, nullptr);
    pending_attack = 0;
  }
  // Handled apart from active_weapon, so a throw and a glider weapon can both advance in one
  // frame.
  if (throw_kind != 0)
    frame_advance_throw_grenade(dt);
  switch (active_weapon)
  {
  case WEAPON_MACHINE_GUNS:
    frame_advance_machine_guns(dt);
    break;
  case WEAPON_ROCKET_BLADES:
    frame_advance_rocket_blades(dt);
    break;
  case WEAPON_SMOKE_SCREEN:
    frame_advance_smoke_screen(dt);
    break;
  case WEAPON_NAPALM_RUN:
    frame_advance_napalm_run(dt);
    break;
  default:
    break;
  }
  return idle_ai_goal::frame_advance(dt);
}

// Starts the goal from a clean state after the base has done its part. The stored target and the
// taunt timer are not touched here.
void grimbo_ai_goal::going_into_service()
{
  idle_ai_goal::going_into_service();
  blade_salvos = blade_salvos_fired = shots_fired = weapon_duration = 0.0f;
  draw_action_id = 0;
  weapon_timer = salvo_timer = 0.0f;
  std::fill(std::begin(mode_timer), std::end(mode_timer), 0.0f);
  // With all cooldowns at 0, no attack is held back by one used in an earlier spell of service.
  std::fill(std::begin(cooldown_timer), std::end(cooldown_timer), 0.0f);
  active_weapon = NO_WEAPON;
  // This also drops a script's order given before the goal came into service.
  weapon_stage = throw_kind = pending_attack = 0;
  // Read once on entry, so a change of vehicle during service is not seen here.
  on_grimbo_glider = owner->get_vehicle_name() == stringx("GRIMBO_GLIDER");
}
