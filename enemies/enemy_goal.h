#pragma once

#include "ai/ai_goal.h"
#include "core/chunk_file.h"
#include "core/pstring.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

class ai_interface;
class grenade;
struct po;
class signaller;
struct script_call_arg;

// The ways every enemy and boss goal shares: its tuning table, its level-script hooks, its
// damage callback and the small rules several goals apply the same way.

// How a tuning value is read from the AI file and stored.
enum class tuning_kind
{
  real,
  // An AI-file value in degrees kept in radians; scripts see the radians.
  degrees,
  whole,
  flag,
  // A keyword without a value that sets its flag.
  switch_on,
  // A keyword without a value that clears its flag.
  switch_off,
};

// One row of a goal class's tuning table: AI-file keyword (lower case), script name (upper
// case, null for none) and the field it reaches.
template <class G>
struct tuning_key
{
  const char* keyword;
  const char* script;
  tuning_kind kind;
  float G::* real = nullptr;
  int G::* whole = nullptr;
  bool G::* flag = nullptr;
};

template <class G>
constexpr tuning_key<G> real_key(const char* keyword, const char* script, float G::* field)
{
  return {keyword, script, tuning_kind::real, field, nullptr, nullptr};
}
template <class G>
constexpr tuning_key<G> degrees_key(const char* keyword, const char* script, float G::* field)
{
  return {keyword, script, tuning_kind::degrees, field, nullptr, nullptr};
}
template <class G>
constexpr tuning_key<G> whole_key(const char* keyword, const char* script, int G::* field)
{
  return {keyword, script, tuning_kind::whole, nullptr, field, nullptr};
}
template <class G>
constexpr tuning_key<G> flag_key(const char* keyword, const char* script, bool G::* field)
{
  return {keyword, script, tuning_kind::flag, nullptr, nullptr, field};
}
template <class G>
constexpr tuning_key<G> switch_key(const char* keyword, const char* script, bool G::* field)
{
  return {keyword, script, tuning_kind::switch_on, nullptr, nullptr, field};
}
template <class G>
constexpr tuning_key<G> unset_key(const char* keyword, bool G::* field)
{
  return {keyword, nullptr, tuning_kind::switch_off, nullptr, nullptr, field};
}
// The ai_goal priority modifier, as every table ends.
template <class G>
constexpr tuning_key<G> priority_mod_key()
{
  return real_key<G>("priority_mod", "PRIORITY_MOD", &G::priority_mod);
}

// The factor an AI-file "_deg" value is kept in radians by.
constexpr float tuning_degree = 0.01745329f;

// A script number as an integer field takes it: truncated toward zero, saturated at the
// int range; NaN gives 0.
int script_whole(float value);
// A script number as a flag: its truncated value is not 0 (NaN gives false).
bool script_flag(float value);
// "Unknown chunk '%s' in goal '%s' for entity %s".
void warn_unknown_chunk(const ai_goal& goal, const stringx& keyword);

// Reads the value after the keyword into the first row that has it; false when none has.
template <class G>
bool read_tuning(std::span<const tuning_key<G>> keys, G& goal, chunk_file& f, const stringx& keyword)
{
  for (const tuning_key<G>& k : keys)
  {
    if (!(keyword == k.keyword))
      continue;
    switch (k.kind)
    {
    case tuning_kind::real:
    case tuning_kind::degrees:
    {
      float read = goal.*k.real;
      serial_in(f, &read);
      if (number_taken(f, "goal's", k.keyword, read))
        goal.*k.real = k.kind == tuning_kind::degrees ? read * tuning_degree : read;
      break;
    }
    case tuning_kind::whole:
      serial_in(f, &(goal.*k.whole));
      break;
    case tuning_kind::flag:
      serial_in(f, &(goal.*k.flag));
      break;
    case tuning_kind::switch_on:
    case tuning_kind::switch_off:
      goal.*k.flag = k.kind == tuning_kind::switch_on;
      break;
    }
    return true;
  }
  return false;
}

// The first row of that script name; null for none.
template <class G>
const tuning_key<G>* find_tuning(std::span<const tuning_key<G>> keys, const pstring& name)
{
  for (const tuning_key<G>& k : keys)
    if (k.script && name == pstring(k.script))
      return &k;
  return nullptr;
}

template <class G>
bool set_tuning(std::span<const tuning_key<G>> keys, G& goal, const pstring& name, float value)
{
  const tuning_key<G>* k = find_tuning(keys, name);
  if (!k)
    return false;
  if (k->real)
    goal.*k->real = value;
  else if (k->whole)
    goal.*k->whole = script_whole(value);
  else
    goal.*k->flag = script_flag(value);
  return true;
}

template <class G>
bool get_tuning(std::span<const tuning_key<G>> keys, const G& goal, const pstring& name, float& value)
{
  const tuning_key<G>* k = find_tuning(keys, name);
  if (!k)
    return false;
  if (k->real)
    value = goal.*k->real;
  else if (k->whole)
    value = static_cast<float>(goal.*k->whole);
  else
    value = goal.*k->flag ? 1.0f : 0.0f;
  return true;
}

// Copies every tuned field but the priority modifier, which is never copied between goals.
template <class G>
void copy_tuning(std::span<const tuning_key<G>> keys, G& to, const G& from)
{
  constexpr float G::* priority_field = &G::priority_mod;
  for (const tuning_key<G>& k : keys)
  {
    if (k.real && k.real != priority_field)
      to.*k.real = from.*k.real;
    else if (k.whole)
      to.*k.whole = from.*k.whole;
    else if (k.flag)
      to.*k.flag = from.*k.flag;
  }
}

// An entity argument of a hook, by script handle.
script_call_arg hook_entity(entity* e);
script_call_arg hook_num(float value);
script_call_arg hook_vector(const vector3d& value);
// Starts the level script's function of that full signature with the arguments, first run at
// the next script pass; a script without it gets nothing. Headless runs print the start.
// The thread's id, 0 for none.
uint32_t start_level_hook(const stringx& signature, std::initializer_list<script_call_arg> args);

// A plain callback on a character's DAMAGED signal, removed whichever of its holder and the
// character goes first: the character is held by script handle, and one gone takes its
// signals (and the callback) with it.
class damage_callback_link
{
public:
  using callback = void (*)(signaller*, const char*);

  damage_callback_link() = default;
  ~damage_callback_link() { remove(); }
  damage_callback_link(const damage_callback_link&) = delete;
  damage_callback_link& operator=(const damage_callback_link&) = delete;

  // Hangs the callback with its user data on the entity's DAMAGED signal (made when
  // missing), in place of one this link held.
  void add(entity* e, callback cb, void* user);
  void remove();
  bool is_set() const { return id != 0; }

private:
  uint32_t character = 0;
  uint32_t id = 0;
};

// Where in a weapon's range it is most useful: min + f x (max - min), f 0.15 for a
// short-range weapon, 0.85 for a long-range one, else 0.5.
float weapon_sweet_spot(float min_range, float max_range, uint32_t ai_flags);
// 1 at the sweet spot falling to 0 at the range's ends; a range of no width gives 1.
float range_usefulness(float dist, float min_range, float max_range, uint32_t ai_flags);
// A fresh aim error for the accuracy: each axis s x (2u - 1), s = 3 (1 - accuracy).
vector3d draw_aim_error(float accuracy);
// Seconds until the next aim error is drawn.
// A goal timer run down by dt; it stops at 0.
inline void count_down(float& timer, float dt) { timer = std::max(0.0f, timer - dt); }
inline float aim_error_interval(float accuracy) { return 0.1f + 0.5f * (accuracy < 0.0f ? -accuracy : accuracy); }

// Visits, in launch order, each live grenade within margin plus its weapon's blast radius of
// the point that moves toward it (one without physics counts as coming; with rocket_noses,
// so does a rocket whose nose points at it); keep_on is asked before each grenade and ends
// the scan when false.
void scan_approaching_grenades(const vector3d& at, float margin, const std::function<bool()>& keep_on,
                               const std::function<void(grenade&)>& visit, bool rocket_noses = false);

// The world's first hero and its brain; null when the level has none.
entity* world_hero();
ai_interface* world_hero_brain();

// The conglomerate member of that name, else the entity itself; a name the entity has no
// member of is cleared, so later calls skip the search.
entity* member_or_self(entity& e, stringx& member_name);

// Whether the brain's current goal is one of the hit reactions a boss may still dodge
// through: "EXPLODED", "WOUNDED" or "PRONE".
bool in_hit_reaction(const ai_interface& ai);
// The animation name with "CROUCH_" in front while the brain is crouched.
stringx crouched_name(const ai_interface& ai, const char* name);
// The brain's voice box queues "TAUNT"; `silence` is the chance the line is dropped (negative:
// the voice box decides).
void say_taunt(ai_interface& ai, float priority, float silence);
// A side step's offset from the character's transform: a step back and to one side, its
// side axis weighted a (0..1) and its forward axis b = 2 - a, times the step length.
vector3d side_step_offset(const po& frame, float a, bool positive_side, float length);
