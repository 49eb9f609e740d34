/*
 * Runs a character's reaction to a hit as a goal. calculate_priority bids 2 while a hit qualifies
 * or a reaction runs, going_into_service turns the hit into an animation name or file for
 * start_reaction, and frame_advance restarts on new hits and settles the posture once no action is
 * left. prone_result carries the knock-down from the chosen variant to that settling. The owner's
 * flag_wound_restart brings a reaction without the hit tests, and frame_advance clears it after
 * use.
 */
#include "ai/wounded_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "entity/anim/entity_anim.h"
#include "entity/animation_interface.h"
#include "entity/entity.h"
#include "entity/physical_interface.h"

namespace
{
constexpr int wound_slot = 7;

struct wounded_names
{
  pstring gun{"HANDLE_GUN_DAMAGE"};
  pstring directional{"HANDLE_DIRECTIONAL_DAMAGE"};
  pstring melee{"HANDLE_MELEE_DAMAGE"};
  pstring nonblock{"HANDLE_NONBLOCK_MELEE_DAMAGE"};
  pstring standing_only{"STANDING_ONLY"};
  pstring pain_sound_chance{"PAIN_SOUND_CHANCE"};
  pstring vo_cutoff_chance{"VO_CUTOFF_CHANCE"};
};
// The names are built on the first call and then shared by set_num and get_num, so no pstring is
// made during static initialisation or on each lookup.
const wounded_names& wounded_keys()
{
  static const wounded_names names;
  return names;
}

// The damage type each handle and ignore keyword switches.
struct wound_switch
{
  const char* handle;
  const char* ignore;
  int type;
};
constexpr wound_switch wound_switches[] = {
    {"handle_directional_damage", "ignore_directional_damage", 2},
    {"handle_melee_damage", "ignore_melee_damage", 3},
    {"handle_nonblock_melee_damage", "ignore_nonblock_melee_damage", 4},
    {"handle_gun_damage", "ignore_gun_damage", 5},
};

bool linked_to_vehicle(const ai_interface& ai) { return ai.get_vehicle_slave() || ai.get_vehicle_driver(); }
} // namespace

wounded_ai_goal::wounded_ai_goal(ai_interface* owner_in) : ai_goal(owner_in) { type_name = pstring("wounded"); }

ai_goal* wounded_ai_goal::make_copy(ai_interface* to) const
{
  auto* g = new wounded_ai_goal(to);
  g->copy_data(*this);
  return g;
}

// Copies the settings only. The running state keeps its initial values, so a copy starts with no
// reaction under way even when the source is in the middle of one.
void wounded_ai_goal::copy_data(const wounded_ai_goal& from)
{
  handle_damage = from.handle_damage;
  standing_only = from.standing_only;
  pain_sound_chance = from.pain_sound_chance;
  vo_cutoff_chance = from.vo_cutoff_chance;
}

bool wounded_ai_goal::handles(int damage_type) const
{
  return damage_type >= 0 && damage_type < damage_types && handle_damage[static_cast<std::size_t>(damage_type)];
}

// The tests run in order of rank: a one-time veto, then a reaction already running or demanded,
// then a fresh hit. A fresh hit needs hit reactions enabled, or a running combo that was itself
// hit, besides a handled type and, with standing_only, a standing body; an owner without a
// physical interface passes the standing test.
float wounded_ai_goal::calculate_priority(float)
{
  priority = 0.0f;
  if (owner->flags2 & ai_interface::flags2_no_wound)
  {
    // The veto is used up by the evaluation that sees it, so it holds back one bid and not the
    // following ones.
    owner->flags2 &= ~ai_interface::flags2_no_wound;
    return priority;
  }
  if (has_actions() || owner->get_flag(ai_interface::flag_wound_restart))
  {
    priority = 2.0f;
    return priority;
  }
  const bool allowed = owner->get_flag(ai_interface::flag_hit_reactions) ||
                       (owner->get_flag(ai_interface::flag_combo_running) && (owner->flags2 & ai_interface::flags2_combo_hit));
  const physical_interface* phys = get_my_entity() ? get_my_entity()->physical_ifc() : nullptr;
  if (allowed && owner->get_flag(ai_interface::flag_hit) && handles(owner->get_hit_info().type) &&
      (!standing_only || !phys || phys->is_effectively_standing()))
    priority = 2.0f;
  return priority;
}

// The second draw is made only while the voice is speaking. With draws spread evenly over 0 to 1,
// the default chances let a silent character cry out 35 times in 100 and a speaking one about 26
// times (0.35 * 0.75).
void wounded_ai_goal::cry_out()
{
  ai_voice_box& voice = owner->get_voice_box();
  if (tarnok::random() >= pain_sound_chance || (voice.is_speaking() && tarnok::random() >= vo_cutoff_chance))
    return;
  voice.say(VOICE_SILENCE, 999.0f, 1.0f, -1.0f);
  voice.say(pstring("PAIN"), get_my_entity()->is_hero() ? 0.1f : 0.9f, 1.0f);
}

void wounded_ai_goal::going_into_service()
{
  in_service = true;
  entity& e = *get_my_entity();
  cry_out();
  const bool linked = linked_to_vehicle(*owner);
  const bool crouched = owner->get_flag(ai_interface::flag_crouched);
  // Set when flag_wound_restart brought the goal in; without it the next frame_advance would see
  // the same flag and start the reaction a second time.
  keep_reaction = !linked && owner->get_flag(ai_interface::flag_wound_restart);
  const damage_info hit = owner->get_hit_info();
  stringx first;
  // A blast picks its name by the sign of the dot product: a blast direction along the facing
  // gives 1 and the F name, while the opposite one, or one exactly sideways (0), gives the B name.
  // A linked character hit by anything else gets no name here and falls through to the general
  // choice below.
  if (hit.type == DAMAGE_BLAST)
    first = dot(hit.direction, e.get_abs_po().get_facing()) > 0.0f ? "EXPLOSIVE_WOUNDED_F" : "EXPLOSIVE_WOUNDED_B";
  else if (!linked)
    first = crouched ? stringx("CROUCH_WOUNDED") : stringx(hit.name == pstring() ? "" : hit.name.unpack_string());
  stringx file;
  int bits = 0;
  if (first.length() && e.animation_ifc())
    file = e.animation_ifc()->extract_random_anim_info_id_map_anim(pstring(first), nullptr, nullptr, nullptr, &bits);
  uint32_t variant = static_cast<uint32_t>(bits);
  // A reaction is custom only when the hit itself names an animation that the character has, and
  // the character is neither crouched nor tied to a vehicle. Other files are dropped next, except
  // a blast's.
  custom_reaction = !linked && !crouched && !(hit.name == pstring()) && file.length();
  if (!custom_reaction && hit.type != DAMAGE_BLAST)
    file = stringx();
  // A file is used only while the body is nearly upright: the up axis must keep y above 0.9, a
  // tilt of under about 26 degrees. An emptied file leads into the general choice below.
  if (file.length() && normalized(e.get_abs_po().get_y_facing()).y <= 0.9f)
    file = stringx();
  const bool prone = owner->is_prone();
  // Without a usable name and file, or for a prone character whose hit lacks tag bit 0x1 and was
  // not a demanded restart, the reaction is chosen by posture. The variant word goes back to 0
  // because it belonged to the rejected file.
  if (!first.length() || !file.length() ||
      (prone && !(hit.tag & 0x1) && !owner->get_flag(ai_interface::flag_wound_restart)))
  {
    custom_reaction = false;
    file = stringx();
    variant = 0;
    first = owner->get_flag(ai_interface::flag_prone_front)  ? stringx("PRONE_WOUNDED_FRONT")
            : owner->get_flag(ai_interface::flag_prone_back) ? stringx("PRONE_WOUNDED_BACK")
            : (prone_result != 0 && !crouched && hit.type != DAMAGE_BLAST) ? stringx()
            : crouched                                                   ? stringx("CROUCH_WOUNDED")
                                                                         : stringx("WOUNDED");
  }
  if (!owner->get_flag(ai_interface::flag_laid_while_prone) && first.length())
    variant = start_reaction(first, file, variant, custom_reaction);
  // The old result is dropped before the new word is read: 1 is a fall on the back, 2 on the
  // front, 0 none, and the back wins when both bits are set. Crouched and linked characters stay
  // at 0.
  prone_result = 0;
  if (!crouched && !linked)
    prone_result = (variant & animation_interface::KNOCK_DOWN_BACK) ? 1 : (variant & animation_interface::KNOCK_DOWN_FRONT) ? 2 : 0;
  // The hit that brought the goal in may still be flagged on the next frame; this keeps
  // frame_advance from taking it for a new one.
  just_started = true;
  ai_radio_message m(owner, RADIO_WOUNDED, 1.0f);
  m.set_subject(&e);
  m.pos1 = e.get_abs_position();
  m.pos2 = hit.direction;
  owner->broadcast_message(AUDIENCE_ALLIES, m);
  // Only a custom reaction involves the attacker: tag bit 0x800000 makes the two bodies ignore
  // each other's collisions until going_out_of_service, and bit 0x8000 holds back the turn toward
  // the attacker.
  if (custom_reaction)
  {
    entity* attacker = hit.get_attacker();
    if ((hit.tag & 0x800000) && attacker)
      e.add_collision_ignorance(attacker);
    if (attacker && !(hit.tag & 0x8000))
      owner->apply_rotation(owner->get_xz_rotation_to_point(attacker->get_abs_position()), false);
  }
  owner->set_flag(ai_interface::flag_laid_while_prone, owner->is_prone());
  owner->flags2 |= ai_interface::flags2_wounded;
  owner->set_flag(ai_interface::flag_head_forced_off, true);
}

uint32_t wounded_ai_goal::start_reaction(const stringx& first, const stringx& file, uint32_t variant, bool custom)
{
  entity& e = *get_my_entity();
  // The slot is emptied before the new action is added, since a restart can arrive while the
  // previous reaction is still playing there.
  e.kill_anim(wound_slot);
  anim_ai_action* a = anim_ai_action::acquire(this);
  if (file.length())
  {
    a->setup(file, wound_slot, stringx(), false, (variant & animation_interface::REVERSE) != 0, true,
             (variant & animation_interface::FORCE_TWEEN) && !(variant & animation_interface::FORCE_NO_TWEEN), false,
             1.0f);
    a->play_direct = true;
    a->variant_bits = variant;
  }
  else
    a->setup(first, wound_slot, stringx(), false, false, true, !custom && !restarting, false, 1.0f);
  add_action(a);
  // The tree is touched only while the slot still has something playing; a custom reaction runs at
  // nine tenths of normal speed.
  if (!e.anim_finished(wound_slot))
    e.get_anim_tree(wound_slot)->set_timescale_factor(custom ? 0.9f : 1.0f);
  // Taken from the action and not from the argument: when playing by name the caller passes 0, and
  // the argument would hide a knock-down.
  return a->variant_bits;
}

float wounded_ai_goal::frame_advance(float dt)
{
  // A new hit or a demanded restart leaves and re-enters the goal within the same frame.
  // restarting is true only around the entry, where start_reaction uses it to turn off the blend
  // argument of a reaction played by name.
  if (((!just_started && owner->get_flag(ai_interface::flag_hit)) || owner->get_flag(ai_interface::flag_wound_restart)) &&
      !keep_reaction)
  {
    going_out_of_service();
    restarting = true;
    going_into_service();
    restarting = false;
  }
  just_started = false;
  ai_goal::frame_advance(dt);
  // No action left means that the reaction has ended. A knock-down lays the character prone, on
  // the front for 2 and on the back for 1; otherwise the prone flags are cleared and a prone time
  // of 0 is requested. Clearing prone_result afterwards keeps going_out_of_service from undoing
  // that request.
  if (!has_actions())
  {
    if (prone_result == 2 || prone_result == 1)
    {
      owner->lay_prone(prone_result == 2);
      owner->set_flag(ai_interface::flag_knocked_down, false);
    }
    else
    {
      owner->set_flag(ai_interface::flag_prone_front | ai_interface::flag_prone_back | ai_interface::flag_knocked_down,
                      false);
      owner->requested_prone_time = 0.0f;
      owner->set_flag(ai_interface::flag_prone_time_requested, true);
    }
    owner->flags2 &= ~ai_interface::flags2_item_explosion;
    prone_result = 0;
  }
  // Cleared at the end of the frame, after the entry and the restart test have both read it.
  // Dropping keep_reaction with it lets later hits restart the reaction again.
  if (owner->get_flag(ai_interface::flag_wound_restart))
  {
    owner->set_flag(ai_interface::flag_wound_restart, false);
    keep_reaction = false;
  }
  return priority;
}

void wounded_ai_goal::going_out_of_service()
{
  just_started = true;
  keep_reaction = false;
  custom_reaction = false;
  // Still nonzero only when the goal is left before the fall was settled, so the pending prone
  // request is withdrawn.
  if (prone_result != 0)
  {
    owner->requested_prone_time = 0.0f;
    owner->set_flag(ai_interface::flag_prone_time_requested, false);
    prone_result = 0;
  }
  get_my_entity()->clear_collision_ignorance();
  owner->set_flag(ai_interface::flag_head_forced_off, false);
  owner->flags2 &= ~ai_interface::flags2_wounded;
  ai_goal::going_out_of_service();
}

// Each pair of keywords sets one entry of the table: "ignore_gun_damage" makes handle_damage[5]
// false and "handle_gun_damage" makes it true. Types without a row keep their defaults, and an
// unknown keyword goes on to the base goal.
void wounded_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  for (const wound_switch& s : wound_switches)
    if (keyword == s.handle || keyword == s.ignore)
    {
      handle_damage[static_cast<std::size_t>(s.type)] = keyword == s.handle;
      return;
    }
  if (keyword == "standing_only" || keyword == "non_standing_only")
    standing_only = keyword == "standing_only";
  else if (keyword == "pain_sound_chance")
    serial_in(f, &pain_sound_chance);
  else if (keyword == "vo_cutoff_chance")
    serial_in(f, &vo_cutoff_chance);
  else
    ai_goal::handle_chunk(f, keyword);
}

// The run-time counterpart of handle_chunk, on the same fields. The switches take any value that
// does not convert to 0 as on, while the two chances are stored as given, without clamping.
bool wounded_ai_goal::set_num(const pstring& name, float value)
{
  const wounded_names& k = wounded_keys();
  const bool on = num_to_int(value) != 0;
  if (name == k.gun)
    handle_damage[5] = on;
  else if (name == k.directional)
    handle_damage[2] = on;
  else if (name == k.melee)
    handle_damage[3] = on;
  else if (name == k.nonblock)
    handle_damage[4] = on;
  else if (name == k.standing_only)
    standing_only = on;
  else if (name == k.pain_sound_chance)
    pain_sound_chance = value;
  else if (name == k.vo_cutoff_chance)
    vo_cutoff_chance = value;
  else
    return ai_goal::set_num(name, value);
  return true;
}

bool wounded_ai_goal::get_num(const pstring& name, float& value) const
{
  const wounded_names& k = wounded_keys();
  if (name == k.gun)
    value = flag_to_num(handle_damage[5]);
  else if (name == k.directional)
    value = flag_to_num(handle_damage[2]);
  else if (name == k.melee)
    value = flag_to_num(handle_damage[3]);
  else if (name == k.nonblock)
    value = flag_to_num(handle_damage[4]);
  else if (name == k.standing_only)
    value = flag_to_num(standing_only);
  else if (name == k.pain_sound_chance)
    value = pain_sound_chance;
  else if (name == k.vo_cutoff_chance)
    value = vo_cutoff_chance;
  else
    return ai_goal::get_num(name, value);
  return true;
}
