// The brain's named values: what scripts and other subsystems read and write by name, and
// the routes on to its goals and its locomotion.
#include "ai/ai_interface.h"

#include "ai/ai_goal.h"
#include "ai/ai_links.h"
#include "core/error.h"
#include "entity/entity.h"

#include <utility>

namespace
{
// The names as ready-made pstring keys, so a query compares keys and doesn't build them again from
// text.
struct ai_value_names
{
  pstring active{"AI_ACTIVE"};
  pstring cosmetic{"AI_COSMETIC"};
  pstring eye_arc{"AI_EYE_ARC"};
  pstring eye_arc_y{"AI_EYE_ARC_Y"};
  pstring eye_min{"AI_EYE_MIN"};
  pstring eye_max{"AI_EYE_MAX"};
  pstring ear_arc{"AI_EAR_ARC"};
  pstring ear_min{"AI_EAR_MIN"};
  pstring ear_max{"AI_EAR_MAX"};
  pstring reached_dest{"AI_REACHED_DEST"};
  pstring has_driver{"AI_HAS_DRIVER"};
  pstring has_vehicle{"AI_HAS_VEHICLE"};
  pstring visibility_factor{"AI_VISIBILITY_FACTOR"};
  pstring target_priority{"TARGET_PRIORITY"};
  pstring crouched{"AI_CROUCHED"};
  pstring team_id{"AI_TEAM_ID"};
  pstring melee_distance{"MELEE_DISTANCE"};
  pstring mission_critical{"AI_MISSION_CRITICAL"};
  pstring team{"AI_TEAM"};
  pstring enemy_team{"AI_ENEMY_TEAM"};
  pstring add_enemy_team{"AI_ADD_ENEMY_TEAM"};
  pstring remove_enemy_team{"AI_REMOVE_ENEMY_TEAM"};
};

// One shared set, built at the first query and constant from then on. get_ifc_num keeps references
// into it.
const ai_value_names& ai_names()
{
  static const ai_value_names names;
  return names;
}

// "GOOD_1" ... "EVIL_8" for bit 8 ... bit 31.
stringx team_name_of(int bit)
{
  // Each side owns eight bits, so the quotient picks the side and the remainder the number. Bit 19
  // gives 11 / 8 = 1 and 11 % 8 + 1 = 4, so "NEUT_4". Bits below 8 hold the team id and must not
  // be passed.
  static const char* const sides[] = {"GOOD", "NEUT", "EVIL"};
  return stringx(stringx::fmtd, "%s_%d", sides[(bit - 8) / 8], (bit - 8) % 8 + 1);
}

// The plus sign goes in only when something is already there, so the list neither starts nor ends
// with one.
void append_joined(stringx& out, const stringx& name)
{
  if (out.length())
    out += "+";
  out += name;
}

// The names of the set team bits from `first` on for eight bits.
void append_team_names(stringx& out, uint32_t word, int first)
{
  for (int bit = first; bit < first + 8; ++bit)
    if (word & (1u << bit))
      append_joined(out, team_name_of(bit));
}

// Takes a mask, not a bit number, unlike team_name_of.
float flag_value(uint32_t word, uint32_t bit) { return flag_to_num((word & bit) != 0); }

// Any value but 0 sets a switch; NaN counts as 0.
bool switch_of(float value) { return value != 0.0f && value == value; }
} // namespace

// Answers a numeric query from a table made afresh on each call. The answers are all worked out
// before the first name is compared, so an entry added here must be cheap and free of side
// effects, and must cope with a missing driver or vehicle. An unknown name leaves value untouched.
bool ai_interface::get_ifc_num(const pstring& name, float& value)
{
  const ai_value_names& n = ai_names();
  const std::pair<const pstring&, float> answers[] = {
      {n.active, flag_to_num(is_active())},
      {n.cosmetic, flag_value(flags, flag_cosmetic)},
      {n.eye_arc, eyes.xz_arc},
      {n.eye_arc_y, eyes.y_arc},
      {n.eye_min, eyes.min_dist},
      {n.eye_max, eyes.max_dist},
      {n.ear_arc, ears.xz_arc},
      {n.ear_min, ears.min_dist},
      {n.ear_max, ears.max_dist},
      {n.reached_dest, flag_value(flags, flag_reached_dest)},
      {n.has_driver, flag_to_num(get_vehicle_driver() != nullptr)},
      {n.has_vehicle, flag_to_num(get_vehicle_slave() != nullptr)},
      {n.visibility_factor, visibility_factor},
      {n.target_priority, target_priority},
      {n.crouched, flag_value(flags, flag_crouched)},
      {n.team_id, static_cast<float>(team & 0xFFu)},
      {n.melee_distance, melee_distance},
      {n.mission_critical, flag_value(flags2, flags2_mission_critical)},
  };
  for (const auto& [key, answer] : answers)
    if (name == key)
    {
      value = answer;
      return true;
    }
  return false;
}

// Accepts fewer names than get_ifc_num: reached_dest, has_driver, has_vehicle and crouched can be
// read but not set, and give false here. Values are stored as given except that switches become
// flags and a negative visibility factor becomes 0.
bool ai_interface::set_ifc_num(const pstring& name, float value)
{
  const ai_value_names& n = ai_names();
  if (name == n.active)
    set_flag(flag_active, switch_of(value));
  else if (name == n.cosmetic)
    set_flag(flag_cosmetic, switch_of(value));
  else if (name == n.eye_arc)
    eyes.xz_arc = value;
  else if (name == n.eye_arc_y)
    eyes.y_arc = value;
  else if (name == n.eye_min)
    eyes.min_dist = value;
  else if (name == n.eye_max)
    eyes.max_dist = value;
  else if (name == n.ear_arc)
    ears.xz_arc = value;
  else if (name == n.ear_min)
    ears.min_dist = value;
  else if (name == n.ear_max)
    ears.max_dist = value;
  else if (name == n.visibility_factor)
    visibility_factor = value < 0.0f ? 0.0f : value;
  else if (name == n.target_priority)
    set_target_priority(value, true);
  else if (name == n.team_id)
    team |= num_to_unsigned(value) & 0xFFu;
  else if (name == n.melee_distance)
    melee_distance = value;
  else if (name == n.mission_critical)
    flags2 = switch_of(value) ? (flags2 | flags2_mission_critical) : (flags2 & ~flags2_mission_critical);
  else
    return false;
  return true;
}

// Answers two names, the brain's own team and its enemies; the add and remove names are for
// writing and give false here. With no side bits set, the result is true with an empty string.
bool ai_interface::get_ifc_str(const pstring& name, stringx& value)
{
  const ai_value_names& n = ai_names();
  if (name == n.team)
  {
    // Cleared first because the helpers append to what is there.
    value = stringx();
    append_team_names(value, team, 8);
    append_team_names(value, team, 16);
    append_team_names(value, team, 24);
    return true;
  }
  if (!(name == n.enemy_team))
    return false;
  value = stringx();
  static const char* const sides[] = {"GOOD", "NEUT", "EVIL"};
  for (int side = 0; side < 3; ++side)
  {
    // The side's lowest bit: 8, 16 or 24. A side with its eight bits all set is written as the
    // bare side name, otherwise bit by bit. A mask of 0xFF000300 gives "GOOD_1+GOOD_2+EVIL". The
    // brain's own team is not shortened in this way.
    const int first = 8 + 8 * side;
    if (((enemy_mask >> first) & 0xFFu) == 0xFFu)
      append_joined(value, stringx(sides[side]));
    else
      append_team_names(value, enemy_mask, first);
  }
  return true;
}

// Sets the team, or adds to or removes from the enemies. The result tells whether the name was
// known, not whether the text was: a text that gives no bits is warned about and still returns
// true, with team and enemy_mask unchanged.
bool ai_interface::set_ifc_str(const pstring& name, const stringx& value)
{
  const ai_value_names& n = ai_names();
  const bool add = name == n.add_enemy_team;
  const bool remove = name == n.remove_enemy_team;
  if (!(name == n.team) && !add && !remove)
    return false;
  const uint32_t bits = team_bits(value, !(name == n.team));
  if (!bits)
    warning("Bad team type '%s' passed into %s for entity '%s'", value.c_str(),
            add ? "AI_ADD_ENEMY_TEAM" : remove ? "AI_REMOVE_ENEMY_TEAM" : "AI_TEAM",
            my_entity ? my_entity->get_name().c_str() : "");
  if (add)
    enemy_mask |= bits;
  else if (remove)
    enemy_mask &= ~bits;
  else if (bits)
  {
    // The low byte is the team id and survives; the side bits are replaced, not added to. A team
    // of 0x00000203 given bits 0x01000000 becomes 0x01000003.
    team = (team & 0xFFu) | bits;
    note_sides_changed();
  }
  // A change of enemies takes effect in the same frame.
  if (add || remove)
    threat_assesment(threat_countdown);
  return true;
}

// False means either that the brain has no such goal or that the goal refused the name; the caller
// can't tell which. The other three goal routes answer in the same way.
bool ai_interface::set_goal_num(const pstring& goal, const pstring& name, float value)
{
  ai_goal* g = get_goal(goal);
  return g && g->set_num(name, value);
}

bool ai_interface::get_goal_num(const pstring& goal, const pstring& name, float& value) const
{
  // With no such goal, value is left as the caller had it.
  const ai_goal* g = get_goal(goal);
  return g && g->get_num(name, value);
}

bool ai_interface::set_goal_str(const pstring& goal, const pstring& name, const stringx& value)
{
  ai_goal* g = get_goal(goal);
  return g && g->set_str(name, value);
}

bool ai_interface::get_goal_str(const pstring& goal, const pstring& name, stringx& value) const
{
  const ai_goal* g = get_goal(goal);
  return g && g->get_str(name, value);
}

// A brain may have no locomotion; the name then counts as unknown.
bool ai_interface::set_loco_num(const pstring& name, float value)
{
  return locomotion && locomotion->set_num(name, value);
}

bool ai_interface::get_loco_num(const pstring& name, float& value) const
{
  return locomotion && locomotion->get_num(name, value);
}
