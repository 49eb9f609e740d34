/*
 * Gives each skeleton node name a short number and turns numbers back into names. names holds the
 * names with the id as index, while ids maps names, aliases included, to ids; init builds both and
 * purge drops both, so lookups need to fall between the two. An unknown name asked for is
 * registered on the spot with the next number.
 */
#include "entity/anim_id_manager.h"

#include "core/error.h"

#include <cstdint>

anim_id_manager* anim_id_manager::instance = nullptr;

namespace
{
// Position is the id, WAIST 0 to JAW 21, and the alias table relies on these numbers.
const char* const standard_names[] = {
    "WAIST",          "RIGHT_UPPER_LEG", "RIGHT_LOWER_LEG", "RIGHT_FOOT",     "RIGHT_TOE",       "LEFT_UPPER_LEG",
    "LEFT_LOWER_LEG", "LEFT_FOOT",       "LEFT_TOE",        "ABDOMEN",        "CHEST",           "RIGHT_SHOULDER",
    "RIGHT_UPPER_ARM", "RIGHT_LOWER_ARM", "RIGHT_HAND",     "LEFT_SHOULDER",  "LEFT_UPPER_ARM",  "LEFT_LOWER_ARM",
    "LEFT_HAND",      "NECK",            "HEAD",            "JAW",
};

const struct
{
  const char* name;
  short id;
} aliases[] = {
    {"PELVIS", 0},      {"R_THIGH", 1},     {"R_CALF", 2},     {"R_FOOT", 3},      {"R_TOE0", 4},
    {"L_THIGH", 5},     {"L_CALF", 6},      {"L_FOOT", 7},     {"L_TOE0", 8},      {"SPINE1", 9},
    {"SPINE2", 10},     {"R_CLAVICLE", 11}, {"R_UPPERARM", 12}, {"R_FOREARM", 13}, {"R_HAND", 14},
    {"L_CLAVICLE", 15}, {"L_UPPERARM", 16}, {"L_FOREARM", 17}, {"L_HAND", 18},     {"NECK", 19},
    {"HEAD", 20},
};
} // namespace

anim_id_manager::anim_id_manager() : no_id_name("NO_ID") {}

anim_id_manager::~anim_id_manager() = default;

void anim_id_manager::init()
{
  names = std::make_unique<std::vector<stringx>>();
  ids = std::make_unique<std::map<stringx, short>>();
  for (const char* name : standard_names)
    anim_id(name);
  // Aliases go into ids alone, so R_THIGH gives 1 and get_name(1) gives RIGHT_UPPER_LEG. NECK and
  // HEAD are there already and emplace leaves them.
  for (const auto& a : aliases)
    ids->emplace(stringx(a.name), a.id);
}

void anim_id_manager::purge()
{
  names.reset();
  ids.reset();
}

short anim_id_manager::anim_id(const char* name) { return anim_id(stringx(name)); }

short anim_id_manager::anim_id(const stringx& name)
{
  if (!ids)
  {
    error(stringx("Animation node name '") + name + "' asked for outside a loaded level.");
    return no_id;
  }
  const auto found = ids->find(name);
  if (found != ids->end())
    return found->second;
  // At 32768 names the next index would no longer fit a short.
  if (names->size() > static_cast<size_t>(INT16_MAX))
  {
    error(stringx("Too many animation node names; '") + name + "' gets no id.");
    return no_id;
  }
  names->push_back(name);
  const short id = static_cast<short>(names->size() - 1);
  ids->emplace(name, id);
  return id;
}

stringx anim_id_manager::get_name(short id) const
{
  if (!names || id < 0 || static_cast<size_t>(id) >= names->size())
    return no_id_name;
  return (*names)[static_cast<size_t>(id)];
}
