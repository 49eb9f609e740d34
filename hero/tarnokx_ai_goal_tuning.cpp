// The hero goal's tuning values: the keywords of its AI-file block, the names scripts use,
// and the copy a brain makes.

#include "core/chunk_file.h"
#include "core/vector.h"
#include "hero/hero_hooks.h"
#include "hero/tarnokx_ai_goal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

namespace
{
using goal = tarnokX_ai_goal;
using field_t = std::variant<bool goal::*, int32_t goal::*, float goal::*>;

// A value by file keyword and script name; either may be absent.
struct goal_tuning_row
{
  // Null keeps a row out of the AI file: row_by_keyword skips it, so only scripts can reach that
  // value through the table.
  const char* keyword;
  const char* script;
  // The alternative held here picks the conversion in read_field, set_field and get_field. A
  // fourth type would need a branch in all three, because their last branch assumes float.
  field_t field;
};

// One row serves three paths: handle_chunk finds it by keyword, set_num and get_num by script
// name. Both searches run from the top and stop at the first match, so a repeated name further
// down would never be reached. The two names of a row need not agree: the file says
// max_web_yank_length where scripts say WEB_YANK_LENGTH. Values that need more than a plain store,
// such as the lock-on angle, are handled by name in those methods instead.
const goal_tuning_row goal_tuning_rows[] = {
    {"web_tie_enabled", "WEB_TIE_ENABLED", &goal::web_tie_enabled},
    {"web_spikes_enabled", "WEB_SPIKES_ENABLED", &goal::web_spikes_enabled},
    {"adv_web_spikes_enabled", "ADV_WEB_SPIKES_ENABLED", &goal::adv_web_spikes_enabled},
    {"web_dome_enabled", "WEB_DOME_ENABLED", &goal::web_dome_enabled},
    {"adv_web_dome_enabled", "ADV_WEB_DOME_ENABLED", &goal::adv_web_dome_enabled},
    {"impact_web_enabled", "IMPACT_WEB_ENABLED", &goal::impact_web_enabled},
    {"adv_impact_web_enabled", "ADV_IMPACT_WEB_ENABLED", &goal::adv_impact_web_enabled},
    {"web_laser_enabled", "WEB_LASER_ENABLED", &goal::web_laser_enabled},
    {"web_yank_enabled", "WEB_YANK_ENABLED", &goal::web_yank_enabled},
    {"jump_attack_enabled", "JUMP_ATTACK_ENABLED", &goal::jump_attack_enabled},
    {"swing_attack_enabled", "SWING_ATTACK_ENABLED", &goal::swing_attack_enabled},
    {nullptr, "LOCK_USE_LOS", &goal::lock_use_los},
    {nullptr, "ALLOW_PUTDOWN", &goal::allow_putdown},
    {nullptr, "ALLOW_GRENADE_OVERRIDE", &goal::allow_grenade_override},
    {nullptr, "CONSTANT_TARGETTING", &goal::constant_targetting},
    {"web_cost_mod", "WEB_COST_MOD", &goal::web_cost_mod},
    {"impact_web_cost", "IMPACT_WEB_COST", &goal::impact_web_cost},
    {"adv_impact_web_cost", "ADV_IMPACT_WEB_COST", &goal::adv_impact_web_cost},
    {"impact_web_charge_cost", "IMPACT_WEB_CHARGE_COST", &goal::impact_web_charge_cost},
    {"adv_impact_web_charge_time", "ADV_IMPACT_WEB_CHARGE_TIME", &goal::adv_impact_web_charge_time},
    {"impact_web_damage", "IMPACT_WEB_DAMAGE", &goal::impact_web_damage},
    {"adv_impact_web_damage", "ADV_IMPACT_WEB_DAMAGE", &goal::adv_impact_web_damage},
    {"web_dome_cost", "WEB_DOME_COST", &goal::web_dome_cost},
    {"adv_web_dome_cost", "ADV_WEB_DOME_COST", &goal::adv_web_dome_cost},
    {"web_spikes_cost", "WEB_SPIKES_COST", &goal::web_spikes_cost},
    {"adv_web_spikes_cost", "ADV_WEB_SPIKES_COST", &goal::adv_web_spikes_cost},
    {"web_yank_cost", "WEB_YANK_COST", &goal::web_yank_cost},
    {"web_yank_damage", "WEB_YANK_DAMAGE", &goal::web_yank_damage},
    {"max_web_yank_length", "WEB_YANK_LENGTH", &goal::web_yank_length},
    {"max_web_tieup_length", "WEB_TIEUP_LENGTH", &goal::web_tieup_length},
    {"web_tieup_cost", "WEB_TIEUP_COST", &goal::web_tieup_cost},
    {"web_shot_cost", "WEB_SHOT_COST", &goal::web_shot_cost},
    {"web_laser_cost", "WEB_LASER_COST", &goal::web_laser_cost},
    {"web_swing_cost", "WEB_SWING_COST", &goal::web_swing_cost},
    {"web_zip_cost", "WEB_ZIP_COST", &goal::web_zip_cost},
    {"web_charge_level", "WEB_CHARGE_LEVEL", &goal::web_charge_level},
    {"web_charge_rate", "WEB_CHARGE_RATE", &goal::web_charge_rate},
    {"web_spike_damage_mod", "WEB_SPIKE_DAMAGE_MOD", &goal::web_spike_damage_mod},
    {"adv_web_spike_damage_mod", "ADV_WEB_SPIKE_DAMAGE_MOD", &goal::adv_web_spike_damage_mod},
    {"web_laser_damage", "WEB_LASER_DAMAGE", &goal::web_laser_damage},
    {"web_dome_damage", "WEB_DOME_DAMAGE", &goal::web_dome_damage},
    {"adv_web_dome_damage", "ADV_WEB_DOME_DAMAGE", &goal::adv_web_dome_damage},
    {"web_dome_range", "WEB_DOME_RANGE", &goal::web_dome_range},
    {"adv_web_dome_range", "ADV_WEB_DOME_RANGE", &goal::adv_web_dome_range},
    {"web_dome_duration", "WEB_DOME_DURATION", &goal::web_dome_duration},
    {"adv_web_dome_duration", "ADV_WEB_DOME_DURATION", &goal::adv_web_dome_duration},
    {"nuke_web_damage_mod", "NUKE_WEB_DAMAGE_MOD", &goal::nuke_web_damage_mod},
    {"strength_damage_mod", "STRENGTH_DAMAGE_MOD", &goal::strength_damage_mod},
    {"nuke_web_duration", "NUKE_WEB_DURATION", &goal::nuke_web_duration},
    {"strength_duration", "STRENGTH_DURATION", &goal::strength_duration},
    {"combo_damage_mod", "COMBO_DAMAGE_MOD", &goal::combo_damage_mod},
    {"tie_speed_mod", "TIE_SPEED_MOD", &goal::tie_speed_mod},
    {"tie_breakout_speed_mod", "TIE_BREAKOUT_SPEED_MOD", &goal::tie_breakout_speed_mod},
    {"jump_attack_time", "JUMP_ATTACK_TIME", &goal::jump_attack_time},
    {"prone_invulnerable_time", "PRONE_INVULNERABLE_TIME", &goal::prone_invulnerable_time},
    {"web_laser_lockon_dist", "WEB_LASER_LOCKON_DIST", &goal::web_laser_lockon_dist},
    {nullptr, "LOCKON_STEEP_OFF_ABOVE_DIST", &goal::lockon_steep_off_above_dist},
    {nullptr, "LOCKON_STEEP_OFF_BELOW_DIST", &goal::lockon_steep_off_below_dist},
    {nullptr, "LOCKON_STEEP_OFF_PERCENT", &goal::lockon_steep_off_percent},
    {nullptr, "LOCKON_REENGAGE_TIME", &goal::lockon_reengage_time},
};

// 180 divided by pi, used when get_num reports the lock-on angle in degrees.
constexpr float radians_to_degrees = 57.2957764f;

// The packed script names, built on first use, in the order of the rows.
struct packed_names
{
  // Entry i is the packed script name of goal_tuning_rows[i]; row_by_script relies on the two
  // sharing an index.
  std::vector<pstring> rows;
  // These five names have no table row because each needs its own handling: a clamp, a cosine, or
  // a timer turned into 0 or 1.
  pstring webbing{"WEBBING"};
  pstring lockon_ang{"WEB_LASER_LOCKON_ANG"};
  pstring lockon_ang_deg{"WEB_LASER_LOCKON_ANG_DEG"};
  pstring strength_powerup{"STRENGTH_POWERUP"};
  pstring nuke_web{"NUKE_WEB"};

  // A row without a script name still pushes an empty entry. Skipping it would shift every later
  // name onto the wrong field.
  packed_names()
  {
    for (const goal_tuning_row& r : goal_tuning_rows)
      rows.push_back(r.script ? pstring(r.script) : pstring());
  }
};

const packed_names& names()
{
  // A function-local static is built on the first call and lives until the program ends, so the
  // references handed out stay valid. It also keeps the packing out of static initialisation.
  static const packed_names packed;
  return packed;
}

// Returns a pointer into the static table, or null so that the caller can try its special names
// and then the base class.
const goal_tuning_row* row_by_script(const pstring& name)
{
  const std::vector<pstring>& rows = names().rows;
  // The null test comes first so that an empty placeholder can never match an empty name passed
  // in.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (goal_tuning_rows[i].script && rows[i] == name)
      return &goal_tuning_rows[i];
  return nullptr;
}

// The comparison is exact and case-sensitive, so WEB_YANK_COST in a file does not find
// web_yank_cost.
const goal_tuning_row* row_by_keyword(const stringx& keyword)
{
  for (const goal_tuning_row& r : goal_tuning_rows)
    if (r.keyword && std::strcmp(r.keyword, keyword.c_str()) == 0)
      return &r;
  return nullptr;
}

// Reads one value from the file in the form the field's type calls for. A float goes straight into
// the member; the other two pass through a local int.
void read_field(chunk_file& f, goal& g, const field_t& field)
{
  if (auto b = std::get_if<bool goal::*>(&field))
  {
    // A switch is stored in the file as a whole number, so it is read as an int and any nonzero
    // value turns it on. Passing the bool's own address would select a different read.
    int value = 0;
    serial_in(f, &value);
    g.**b = value != 0;
  }
  else if (auto i = std::get_if<int32_t goal::*>(&field))
  {
    int value = 0;
    serial_in(f, &value);
    g.**i = value;
  }
  else
    serial_in(f, &(g.*std::get<float goal::*>(field)));
}

// Scripts deal only in floats, so whole numbers and switches are converted here. The cast drops
// the fraction: 2.9 stores 2 in an integer field, and 0.5 becomes 0 and so turns a switch off. For
// those two types the value must fit in an int32_t.
void set_field(goal& g, const field_t& field, float value)
{
  if (auto b = std::get_if<bool goal::*>(&field))
    g.**b = static_cast<int32_t>(value) != 0;
  else if (auto i = std::get_if<int32_t goal::*>(&field))
    g.**i = static_cast<int32_t>(value);
  else
    g.*std::get<float goal::*>(field) = value;
}

// The reverse of set_field: a switch reads back as 1 or 0, whatever nonzero number set it.
// Integers are exact as floats up to 16777216; beyond that they may be rounded.
float get_field(const goal& g, const field_t& field)
{
  if (auto b = std::get_if<bool goal::*>(&field))
    return g.**b ? 1.0f : 0.0f;
  if (auto i = std::get_if<int32_t goal::*>(&field))
    return static_cast<float>(g.**i);
  return g.*std::get<float goal::*>(field);
}

// The clamp must come before the cast, since converting an out-of-range float to a byte is
// undefined. 300 gives 255, -5 gives 0 and 127.9 gives 127.
uint8_t colour_byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// The colour keywords: which limb and which end of its trail.
struct trail_keyword
{
  const char* keyword;
  // First index into trail_colors: 0 right hand, 1 left hand, 2 right foot, 3 left foot. Arms and
  // legs share the number of their hand or foot.
  int limb;
  // Second index into trail_colors: 0 for the hand or foot colour, 1 for the arm or leg colour.
  int end;
};

// For example, l_leg_trail_color fills trail_colors[3][1]. Limbs must stay within 0 to 3 and ends
// within 0 to 1, the eight entries copy_data copies.
constexpr trail_keyword trail_keywords[] = {
    {"r_hand_trail_color", 0, 0}, {"l_hand_trail_color", 1, 0}, {"r_foot_trail_color", 2, 0},
    {"l_foot_trail_color", 3, 0}, {"r_arm_trail_color", 0, 1},  {"l_arm_trail_color", 1, 1},
    {"r_leg_trail_color", 2, 1},  {"l_leg_trail_color", 3, 1},
};

const trail_keyword* find_trail_keyword(const stringx& keyword)
{
  for (const trail_keyword& t : trail_keywords)
    if (std::strcmp(t.keyword, keyword.c_str()) == 0)
      return &t;
  return nullptr;
}

// The keywords that take no value, and the switch each sets.
struct flag_keyword
{
  const char* keyword;
  bool goal::*field;
  bool value;
};

// Opposite keywords write the same member, so the last one in a block wins. Both
// non_additive_trails and blended_trails clear additive_trails.
constexpr flag_keyword flag_keywords[] = {
    {"allow_grenade_override", &goal::allow_grenade_override, true},
    {"disallow_grenade_override", &goal::allow_grenade_override, false},
    {"constant_targetting", &goal::constant_targetting, true},
    {"normal_targetting", &goal::constant_targetting, false},
    {"additive_trails", &goal::additive_trails, true},
    {"non_additive_trails", &goal::additive_trails, false},
    {"blended_trails", &goal::additive_trails, false},
};

const flag_keyword* find_flag_keyword(const stringx& keyword)
{
  for (const flag_keyword& k : flag_keywords)
    if (std::strcmp(k.keyword, keyword.c_str()) == 0)
      return &k;
  return nullptr;
}

void read_head_icon(chunk_file& f, bool stealth)
{
  stringx name;
  // The name is read before the hook is tested, so the file position moves past it even when no
  // hook is installed.
  serial_in(f, &name);
  if (g_hero_hooks.load_head_icon)
    g_hero_hooks.load_head_icon(name.c_str(), stealth);
}
} // namespace

// Tries the table, the flag keywords, the trail colours and the few special keywords in turn, then
// leaves the rest to the base goal. Each branch has to consume exactly the value that belongs to
// its keyword, or the next keyword would be read from the wrong place. A flag keyword therefore
// reads nothing.
void tarnokX_ai_goal::handle_chunk(chunk_file& f, stringx& keyword)
{
  if (const goal_tuning_row* row = row_by_keyword(keyword))
    read_field(f, *this, row->field);
  else if (const flag_keyword* k = find_flag_keyword(keyword))
    this->*(k->field) = k->value;
  else if (const trail_keyword* t = find_trail_keyword(keyword))
  {
    // The file gives three floats on a 0 to 255 scale, in red, green, blue order. Alpha is not
    // among them: it is fixed at 255 here, and trail_alpha has its own keyword.
    vector3d rgb;
    serial_in(f, &rgb.x);
    serial_in(f, &rgb.y);
    serial_in(f, &rgb.z);
    trail_colors[t->limb][t->end] = color32(colour_byte(rgb.x), colour_byte(rgb.y), colour_byte(rgb.z), 255);
  }
  else if (keyword == "trail_alpha")
  {
    serial_in(f, &trail_alpha);
    trail_alpha = std::clamp(trail_alpha, 0, 255);
  }
  else if (keyword == "web_laser_lockon_ang" || keyword == "web_laser_lockon_ang_deg")
  {
    float angle = 0.0f;
    serial_in(f, &angle);
    // Only the cosine is kept. The plain keyword is in radians and the _deg one in degrees, so 60
    // after web_laser_lockon_ang_deg stores 0.5.
    web_laser_lockon_cos = std::cos(keyword == "web_laser_lockon_ang" ? angle : angle * degrees_to_radians);
  }
  else if (keyword == "head_icon" || keyword == "stealth_icon")
    read_head_icon(f, keyword == "stealth_icon");
  else
    idle_ai_goal::handle_chunk(f, keyword);
}

// Returns true once this goal has taken the name; otherwise the answer is the base goal's.
// STRENGTH_POWERUP and NUKE_WEB are not matched here, so setting them is also left to the base.
bool tarnokX_ai_goal::set_num(const pstring& name, float value)
{
  const packed_names& k = names();
  // Table values are stored without a range check, unlike WEBBING below, which is held between
  // min_webbing and max_webbing.
  if (const goal_tuning_row* row = row_by_script(name))
    set_field(*this, row->field, value);
  else if (name == k.webbing)
    webbing = std::max(std::min(value, max_webbing), min_webbing);
  else if (name == k.lockon_ang)
    web_laser_lockon_cos = std::cos(value);
  else if (name == k.lockon_ang_deg)
    web_laser_lockon_cos = std::cos(value * degrees_to_radians);
  else
    return idle_ai_goal::set_num(name, value);
  return true;
}

// Mirrors set_num and adds two names that report whether a powerup timer is still running, as 1 or
// 0. When no name matches, value is passed on untouched to the base goal.
bool tarnokX_ai_goal::get_num(const pstring& name, float& value) const
{
  const packed_names& k = names();
  if (const goal_tuning_row* row = row_by_script(name))
    value = get_field(*this, row->field);
  else if (name == k.webbing)
    value = webbing;
  else if (name == k.lockon_ang)
    value = std::acos(web_laser_lockon_cos);
  else if (name == k.lockon_ang_deg)
    value = std::acos(web_laser_lockon_cos) * radians_to_degrees;
  else if (name == k.strength_powerup)
    value = strength_timer > 0.0f ? 1.0f : 0.0f;
  else if (name == k.nuke_web)
    value = nuke_web_timer > 0.0f ? 1.0f : 0.0f;
  else
    return idle_ai_goal::get_num(name, value);
  return true;
}

// Copies member by member and does not walk the table, so a new table row has no effect here.
// Running state such as webbing and the two powerup timers is not copied by this list.
void tarnokX_ai_goal::copy_data(const tarnokX_ai_goal& o)
{
  web_spikes_enabled = o.web_spikes_enabled;
  web_yank_enabled = o.web_yank_enabled;
  adv_web_spikes_enabled = o.adv_web_spikes_enabled;
  web_dome_enabled = o.web_dome_enabled;
  web_tie_enabled = o.web_tie_enabled;
  adv_web_dome_enabled = o.adv_web_dome_enabled;
  impact_web_enabled = o.impact_web_enabled;
  adv_impact_web_enabled = o.adv_impact_web_enabled;
  web_laser_enabled = o.web_laser_enabled;
  jump_attack_enabled = o.jump_attack_enabled;
  swing_attack_enabled = o.swing_attack_enabled;
  lock_use_los = o.lock_use_los;
  impact_web_damage = o.impact_web_damage;
  adv_impact_web_damage = o.adv_impact_web_damage;
  web_tieup_length = o.web_tieup_length;
  web_yank_length = o.web_yank_length;
  web_cost_mod = o.web_cost_mod;
  impact_web_cost = o.impact_web_cost;
  adv_impact_web_cost = o.adv_impact_web_cost;
  impact_web_charge_cost = o.impact_web_charge_cost;
  adv_impact_web_charge_time = o.adv_impact_web_charge_time;
  web_dome_cost = o.web_dome_cost;
  adv_web_dome_cost = o.adv_web_dome_cost;
  web_spikes_cost = o.web_spikes_cost;
  adv_web_spikes_cost = o.adv_web_spikes_cost;
  web_yank_cost = o.web_yank_cost;
  web_yank_damage = o.web_yank_damage;
  web_tieup_cost = o.web_tieup_cost;
  web_shot_cost = o.web_shot_cost;
  web_laser_cost = o.web_laser_cost;
  web_swing_cost = o.web_swing_cost;
  web_zip_cost = o.web_zip_cost;
  web_charge_level = o.web_charge_level;
  web_charge_rate = o.web_charge_rate;
  web_spike_damage_mod = o.web_spike_damage_mod;
  adv_web_spike_damage_mod = o.adv_web_spike_damage_mod;
  web_laser_damage = o.web_laser_damage;
  web_dome_damage = o.web_dome_damage;
  adv_web_dome_damage = o.adv_web_dome_damage;
  web_dome_range = o.web_dome_range;
  adv_web_dome_range = o.adv_web_dome_range;
  web_dome_duration = o.web_dome_duration;
  adv_web_dome_duration = o.adv_web_dome_duration;
  nuke_web_damage_mod = o.nuke_web_damage_mod;
  strength_damage_mod = o.strength_damage_mod;
  nuke_web_duration = o.nuke_web_duration;
  strength_duration = o.strength_duration;
  web_laser_lockon_dist = o.web_laser_lockon_dist;
  // The cosine is copied as it stands, with no trip through the angle.
  web_laser_lockon_cos = o.web_laser_lockon_cos;
  constant_targetting = o.constant_targetting;
  additive_trails = o.additive_trails;
  trail_alpha = o.trail_alpha;
  // Treats the colours as one run of eight: four limbs with two ends each. The count must change
  // along with the array's dimensions.
  std::copy(&o.trail_colors[0][0], &o.trail_colors[0][0] + 8, &trail_colors[0][0]);
  allow_grenade_override = o.allow_grenade_override;
  combo_damage_mod = o.combo_damage_mod;
  tie_speed_mod = o.tie_speed_mod;
  tie_breakout_speed_mod = o.tie_breakout_speed_mod;
  prone_invulnerable_time = o.prone_invulnerable_time;
  // The base goal copies its own share; without this call its values would keep what they had.
  idle_ai_goal::copy_data(o);
}
