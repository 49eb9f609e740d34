// The tuning keywords of a "locomotion:" block and the named values scripts read and write,
// common to every movement mode.

#include "ai/ai_locomotion.h"

#include "core/chunk_file.h"

#include <algorithm>
#include <iterator>

namespace
{
// A keyword that reads one float into a value, or sets a switch to a fixed state.
struct loco_keyword
{
  const char* word;
  // Each row sets either value or flag and leaves the other null. handle_chunk tests flag first
  // and then uses value unchecked, so a row with neither would break it.
  float ai_locomotion::* value;
  bool ai_locomotion::* flag;
  // Means something for switch rows alone; number rows leave it false.
  bool flag_state;
};

// Pointers to members let one constant table serve each instance. Several words may lead to the
// same member, such as walk_speed and ai_walk_speed, and a switch may have one word for each
// state.
constexpr loco_keyword loco_keywords[] = {
    {"xz_movement", nullptr, &ai_locomotion::xz_movement, true},
    {"patrol_radius", &ai_locomotion::patrol_radius, nullptr, false},
    {"speed_modifier", &ai_locomotion::speed_modifier, nullptr, false},
    {"ignore_cliffs", nullptr, &ai_locomotion::ignore_cliffs, true},
    {"jockey_speed", &ai_locomotion::jockey_speed, nullptr, false},
    {"no_45_jockey_anims", nullptr, &ai_locomotion::use_45_jockey_anims, false},
    {"use_45_jockey_anims", nullptr, &ai_locomotion::use_45_jockey_anims, true},
    {"blended_jockey", nullptr, &ai_locomotion::blended_jockey, true},
    {"non_blended_jockey", nullptr, &ai_locomotion::blended_jockey, false},
    {"walk_speed", &ai_locomotion::walk_speed, nullptr, false},
    {"ai_walk_speed", &ai_locomotion::walk_speed, nullptr, false},
    {"run_speed", &ai_locomotion::run_speed, nullptr, false},
    {"ai_run_speed", &ai_locomotion::run_speed, nullptr, false},
    {"turn_rate", &ai_locomotion::max_turn_rate, nullptr, false},
    {"max_turn_rate", &ai_locomotion::max_turn_rate, nullptr, false},
    {"run_stuck_distance", &ai_locomotion::run_stuck_distance, nullptr, false},
    {"walk_stuck_distance", &ai_locomotion::walk_stuck_distance, nullptr, false},
    {"repulsion_radius", &ai_locomotion::repulsion_radius, nullptr, false},
    {"use_poly_paths", nullptr, &ai_locomotion::use_poly_paths, true},
    {"dont_use_poly_paths", nullptr, &ai_locomotion::use_poly_paths, false},
    {"no_poly_paths", nullptr, &ai_locomotion::use_poly_paths, false},
    {"path_cache", nullptr, &ai_locomotion::path_cache, true},
    {"dont_path_cache", nullptr, &ai_locomotion::path_cache, false},
    {"no_path_cache", nullptr, &ai_locomotion::path_cache, false},
    {"path_limited_movement", nullptr, &ai_locomotion::limit_to_path, true},
    {"limit_to_path", nullptr, &ai_locomotion::limit_to_path, true},
    {"path_unlimited_movement", nullptr, &ai_locomotion::limit_to_path, false},
    {"not_limit_to_path", nullptr, &ai_locomotion::limit_to_path, false},
};

struct loco_names
{
  pstring patrol_radius{"PATROL_RADIUS"};
  pstring jockey_speed{"JOCKEY_SPEED"};
  pstring speed_modifier{"SPEED_MODIFIER"};
  pstring ignore_cliffs{"IGNORE_CLIFFS"};
  pstring turn_speed_mod{"TURN_SPEED_MOD"};
};

// Built on the first call and shared from then on, so the names are not packed again for each
// lookup.
const loco_names& loco_keys()
{
  static const loco_names names;
  return names;
}
} // namespace

// An unknown keyword is passed over without an error and without reading anything. A switch word
// stands alone in the file; a number word is followed by its float, which is read straight into
// the member.
void ai_locomotion::handle_chunk(chunk_file& f, const stringx& keyword)
{
  const auto row = std::find_if(std::begin(loco_keywords), std::end(loco_keywords),
                                [&](const loco_keyword& k) { return keyword == k.word; });
  if (row == std::end(loco_keywords))
    return;
  if (row->flag)
  {
    this->*(row->flag) = row->flag_state;
    return;
  }
  serial_in(f, &(this->*(row->value)));
  // Compares the member rather than the word, so ai_run_speed raises the velocity limit as
  // run_speed does. A new word for the same member needs no change here.
  if (row->value == &ai_locomotion::run_speed)
    set_max_velocity(run_speed);
}

// False means the name is not one of these and nothing was changed, so a caller can look
// elsewhere. The speed modifier goes through its setter, unlike in handle_chunk, which writes the
// member directly. For IGNORE_CLIFFS any value but 0 switches it on.
bool ai_locomotion::set_num(const pstring& name, float value)
{
  const loco_names& k = loco_keys();
  if (name == k.patrol_radius)
    patrol_radius = value;
  else if (name == k.jockey_speed)
    jockey_speed = value;
  else if (name == k.speed_modifier)
    set_speed_modifier(value);
  else if (name == k.ignore_cliffs)
    ignore_cliffs = value != 0.0f;
  else if (name == k.turn_speed_mod)
    turn_speed_mod = value;
  else
    return false;
  return true;
}

// Leaves value untouched when it returns false. The switch reads back as 1 or 0, so an
// IGNORE_CLIFFS set to 5 comes back as 1.
bool ai_locomotion::get_num(const pstring& name, float& value) const
{
  const loco_names& k = loco_keys();
  if (name == k.patrol_radius)
    value = patrol_radius;
  else if (name == k.jockey_speed)
    value = jockey_speed;
  else if (name == k.speed_modifier)
    value = speed_modifier;
  else if (name == k.ignore_cliffs)
    value = ignore_cliffs ? 1.0f : 0.0f;
  else if (name == k.turn_speed_mod)
    value = turn_speed_mod;
  else
    return false;
  return true;
}
