/*
 * Parses a combo text file into the moves and transitions of ai_combo_data. read_data empties the
 * tables unless appending, then gives a combo_reader the file name and the tables. The reader
 * takes words through next(), which can give one word back, and goes through the file once: the
 * animation base, the moves, then the combos. Moves come first because a transition checks that
 * the moves at both its ends have an animation. Keyword tables turn flag, arc and input words into
 * bits and kinds.
 */
#include "ai/ai_combo_data.h"

#include "ai/ai_hooks.h"
#include "ai/ai_words.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/vector.h"
#include "entity/anim/entity_track_tree.h"
#include "entity/anim/ett_manager.h"

#include <cmath>
#include <cstring>

// Members are initialised in declaration order, so target_half_arc already holds its default when
// its cosine is taken; declaring it after target_cos_half_arc would break this. The default of
// 1.5707964, a quarter turn to either side, gives a cosine of about 0.
combo_move::combo_move() : target_cos_half_arc(std::cos(target_half_arc)) {}

namespace
{
// More than any hit points a character has: a combo move's damage above it is damage to the file.
constexpr int max_move_damage = 100000;

struct move_flag_keyword
{
  const char* word;
  uint32_t bit;
  // False for a word that clears the bit. REQUIRE_HIT and NON_REQUIRE_HIT share one bit this way,
  // and the later of the two in a move wins.
  bool sets;
};

// Words stand here in upper case because they are compared with the upper-cased word from the
// file. Two words may set the same bit, as BIG_HIT and LARGE_HIT do with 0x2000.
constexpr move_flag_keyword move_flag_keywords[] = {
    {"PRONE_HIT", 0x1, true},
    {"SYNC_WOUNDED", 0x2, true},
    {"SYNC_DIST", 0x4, true},
    {"SYNC_ANG", 0x8, true},
    {"EXPLOSIVE", 0x10, true},
    {"R_HAND", 0x20, true},
    {"L_HAND", 0x40, true},
    {"R_FOOT", 0x80, true},
    {"L_FOOT", 0x100, true},
    {"TAUNT", 0x200, true},
    {"MULTI_HIT", 0x400, true},
    {"SMALL_HIT", 0x800, true},
    {"MEDIUM_HIT", 0x1000, true},
    {"BIG_HIT", 0x2000, true},
    {"LARGE_HIT", 0x2000, true},
    {"NON_SIGNAL", 0x4000, true},
    {"MAINTAIN_ENEMY_FACING", 0x8000, true},
    {"NON_ROTATE_SELF", 0x10000, true},
    {"TARGET_IGNORE_ARC", 0x20000, true},
    {"CALC_TARGET", 0x40000, true},
    {"NON_REQUIRE_TARGET", 0x80000, true},
    {"REQUIRE_TARGET", 0x80000, false},
    {"REQUIRE_HIT", 0x100000, true},
    {"NON_REQUIRE_HIT", 0x100000, false},
    {"AERIAL_ATTACK", 0x400000, true},
    {"GROUND_ATTACK", 0x400000, false},
    {"DISABLE_COLLISION", 0x800000, true},
    {"ENABLE_COLLISION", 0x800000, false},
    {"COMBO_BREAKER", 0x1000000, true},
    {"NON_COMBO_BREAKER", 0x1000000, false},
    {"FORCE_TWEEN", 0x8000000, true},
    {"FORCE_NO_TWEEN", 0x10000000, true},
};

struct arc_keyword
{
  const char* word;
  uint8_t arcs;
};

// The bits add up over the words of one move; 0xf is all four arcs, 1 + 2 + 4 + 8.
constexpr arc_keyword arc_keywords[] = {
    {"TARGET_FRONT_ARC", combo_move::arc_front}, {"TARGET_FORWARD_ARC", combo_move::arc_front},
    {"TARGET_REAR_ARC", combo_move::arc_rear},   {"TARGET_BACK_ARC", combo_move::arc_rear},
    {"TARGET_LEFT_ARC", combo_move::arc_left},   {"TARGET_RIGHT_ARC", combo_move::arc_right},
    {"TARGET_360_ARC", 0xf},
};

struct input_keyword
{
  const char* word;
  eComboMoveType kind;
};

constexpr input_keyword input_keywords[] = {
    {"BUTTON_PUNCH", COMBO_PUNCH}, {"PUNCH", COMBO_PUNCH},     {"BUTTON_KICK", COMBO_KICK}, {"KICK", COMBO_KICK},
    {"BUTTON_JUMP", COMBO_JUMP},   {"JUMP", COMBO_JUMP},       {"BUTTON_WEB", COMBO_SPECIAL},
    {"SPECIAL", COMBO_SPECIAL},
};

// Works on a copy, so callers keep the file's own spelling for their messages.
stringx upper(stringx s)
{
  upper_word(s);
  return s;
}

// The words of one combo file, with one word put back for a section header that is missing.
class combo_reader
{
public:
  combo_reader(const stringx& file_name, ai_combo_data& tables) : name(file_name), data(tables)
  {
    file.open(name, chunk_file::text_only | 1);
  }

  void read()
  {
    const stringx anim_base = next();
    // A word that is not the header is put back and becomes the first word of the section, so a
    // file that goes straight to 'move' still has its first move read.
    if (upper(next()) != "MOVES:")
    {
      error("Combo file: '%s' does not have 'moves:' section first after animation base!", name.c_str());
      put_back();
    }
    for (stringx word = next(); !at_chunk_end(word); word = next())
      read_move(word, anim_base);
    if (upper(next()) != "COMBOS:")
    {
      error("Combo file: '%s' does not have 'combos:' section first after 'moves:' section!", name.c_str());
      put_back();
    }
    for (stringx word = next(); !at_chunk_end(word); word = next())
      read_combo(word);
    file.ended_inside("combos:");
  }

private:
  stringx next()
  {
    if (held)
      held = false;
    else
      last = next_word(file);
    return last;
  }
  // An empty word is not held, so the following next() reads from the file again.
  void put_back() { held = last.length() != 0; }
  float number()
  {
    float value = 0.0f;
    serial_in(file, &value);
    return value;
  }
  int integer()
  {
    int value = 0;
    serial_in(file, &value);
    return value;
  }
  // A number the move's use cannot take is reported and brought within its range.
  int bounded(int value, int low, int high, const char* keyword, const char* move)
  {
    // Both ends of the range are allowed. With 0 to 100000, a value of 250000 becomes 100000 and
    // -5 becomes 0.
    if (value >= low && value <= high)
      return value;
    error("Combo file '%s': %s %d of combo move '%s' is outside %d to %d", name.c_str(), keyword, value, move, low,
          high);
    return value < low ? low : high;
  }
  // A name for a packed field; one too long for it is reported and cut.
  pstring packed(const stringx& text, const char* move)
  {
    if (text.length() > pstring::max_chars)
      warning("Combo file '%s': the name '%s' in combo move '%s' is longer than %d characters and is cut",
              name.c_str(), text.c_str(), move, pstring::max_chars);
    return pstring(text);
  }

  void read_move(const stringx& leading, const stringx& anim_base);
  bool read_move_keyword(const stringx& word, combo_move& move, const stringx& anim_base, bool& arcs_named);
  void read_combo(const stringx& leading);
  // The named move for a transition, inserted when missing; reported without an animation.
  void check_chained(const pstring& move, const char* end);

  stringx name;
  ai_combo_data& data;
  chunk_file file;
  stringx last;
  bool held = false;
};

void combo_reader::read_move(const stringx& leading, const stringx& anim_base)
{
  // The section loop has already taken the leading word. A wrong one is reported and then passed
  // over as if it were MOVE, so the word after it becomes the name.
  if (upper(leading) != "MOVE")
    error("Combo file: '%s' error in 'moves:' section", name.c_str());
  const stringx move_name = next();
  combo_move move;
  move.name = packed(move_name, move_name.c_str());
  bool arcs_named = false;
  for (stringx word = next(); !at_chunk_end(word); word = next())
    if (!read_move_keyword(upper(word), move, anim_base, arcs_named))
      error("Error reading '%s', unknown keyword '%s' in combo move '%s'", name.c_str(), word.c_str(),
            move_name.c_str());
  if (!move.has_anim())
    warning("Error reading '%s', combo move '%s' does not have an animation!", name.c_str(), move_name.c_str());
  move.target_arcs &= 0xf;
  // Naming the front, rear, left and right arcs one by one also adds up to 0xf, so it gets the
  // same flag as TARGET_360_ARC.
  if (move.target_arcs == 0xf)
    move.move_flags |= combo_move::target_ignore_arc;
  // The arc keywords change just the angle, so the cosine is taken again once all of them are
  // read.
  move.target_cos_half_arc = std::cos(move.target_half_arc);
  // A later move of the same name replaces the earlier one whole, also across appended files. A
  // move without an animation is stored too, after its warning.
  data.moves[move.name] = move;
}

// Expects the word in upper case and reads the keyword's values itself. False means an unknown
// word, whose values are still unread, so the caller's loop meets them next as keywords.
bool combo_reader::read_move_keyword(const stringx& word, combo_move& move, const stringx& anim_base,
                                     bool& arcs_named)
{
  const char* move_name = move.name.unpack_string();
  if (word == "ANIM")
  {
    const stringx anim = next();
    // The move keeps the file name with its extension but without the base; the load below takes
    // the base and the bare name.
    move.anim_file = packed(anim + entity_track_tree::extension(), move_name);
    if (ett_manager::instance)
      ett_manager::instance->load(anim_base + anim);
  }
  else if (word == "WOUNDED_ANIM")
    move.wounded_anim = packed(next(), move_name);
  else if (word == "LOCK_NAME")
    move.lock_name = packed(next(), move_name);
  else if (word == "SCRIPT")
    move.script_name = lower(next());
  else if (word == "DAMAGE")
    move.damage = bounded(integer(), 0, max_move_damage, "DAMAGE", move_name);
  else if (word == "SWEET_ANG")
    move.sweet_ang = number();
  else if (word == "SWEET_DIST")
    move.sweet_dist = number();
  else if (word == "CODE_COMBO")
    move.code_combo = integer();
  else if (word == "TAUNT_CHANCE")
    move.taunt_chance = std::fmax(0.0f, std::fmin(1.0f, number()));
  else if (word == "TARGET_ARC")
    move.target_half_arc = std::fabs(number() * 0.5f);
  else if (word == "TARGET_ARC_DEG")
    move.target_half_arc = std::fabs(number() * 0.5f * degrees_to_radians);
  else if (word == "TARGET_RANGE_ADJUST")
    move.target_range_adjust = number();
  else if (word == "DELAY")
    move.delay = number();
  else if (word == "DURATION")
    move.duration = number();
  else if (word == "PRONE_TIME")
    move.prone_time = number();
  else if (word == "PRONE_TIME_VAR")
    move.prone_time_var = number();
  else if (word == "STYLE_INFO")
  {
    // All three values are read before the hook is tested, so the reader stays in step with the
    // file when no hook is set.
    move.style_move = integer();
    const stringx text = next();
    const float points = number();
    if (g_ai_service_hooks.style_redefine_move)
      g_ai_service_hooks.style_redefine_move(static_cast<unsigned int>(move.style_move), text.c_str(), points);
  }
  else
  {
    for (const arc_keyword& k : arc_keywords)
      if (word == k.word)
      {
        // The first arc word drops the default front arc and later ones add to it. TARGET_REAR_ARC
        // with TARGET_LEFT_ARC gives 2 | 4 = 6; without the reset the front bit would stay and
        // make it 7.
        if (!arcs_named)
          move.target_arcs = 0;
        arcs_named = true;
        move.target_arcs |= k.arcs;
        if (k.arcs == 0xf)
          move.move_flags |= combo_move::target_ignore_arc;
        return true;
      }
    for (const move_flag_keyword& k : move_flag_keywords)
      if (word == k.word)
      {
        move.move_flags = k.sets ? (move.move_flags | k.bit) : (move.move_flags & ~k.bit);
        return true;
      }
    return false;
  }
  return true;
}

void combo_reader::check_chained(const pstring& move, const char* end)
{
  // The lookup inserts a default move for an unknown name, and that has no animation, so one test
  // covers both cases. A move defined in a file appended later is reported here and then
  // overwrites the inserted one.
  if (!data.moves[move].has_anim())
    warning("Error reading '%s', chaining (%s) combo move '%s' does not exist (or does not have an animation)!",
            name.c_str(), end, move.unpack_string());
}

void combo_reader::read_combo(const stringx& leading)
{
  if (upper(leading) != "COMBO")
    error("Combo file: '%s' error in 'combos:' section", name.c_str());
  const stringx from_name = next();
  // A word other than TO is reported but not put back; the next word is taken as the destination
  // either way.
  if (upper(next()) != "TO")
    error("Combo file: '%s' error in 'combos:' section", name.c_str());
  const stringx to_name = next();
  const pstring from = packed(from_name, from_name.c_str());
  combo_transition t;
  t.to = packed(to_name, to_name.c_str());
  check_chained(from, "from");
  check_chained(t.to, "to");
  for (stringx word = next(); !at_chunk_end(word); word = next())
  {
    const stringx key = upper(word);
    if (key == "BUTTON_BEGIN_TIME" || key == "LISTEN_BEGIN_TIME")
      t.button_begin_time = number();
    else if (key == "BUTTON_END_TIME" || key == "LISTEN_END_TIME")
      t.button_end_time = number();
    else if (key == "ANIMATION_TIME")
      t.animation_time = number();
    else if (key == "BUTTON" || key == "MOVE")
    {
      // An input word that is not in the table leaves the kind as it was, COMBO_PUNCH if nothing
      // set it before.
      const stringx input = upper(next());
      for (const input_keyword& k : input_keywords)
        if (input == k.word)
          t.kind = k.kind;
    }
    else
      error("MBO file error '%s' in '%s'", word.c_str(), name.c_str());
  }
  // Entries stay in file order and duplicates are kept. The order matters, as get_combo_transition
  // returns the first match; appended files add theirs behind.
  data.transitions[from].push_back(t);
}
} // namespace

void ai_combo_data::read_data(const stringx& file_name, bool append)
{
  if (!append)
  {
    // Emptied before the file is looked for, so a missing file leaves empty tables unless
    // appending.
    moves.clear();
    transitions.clear();
  }
  // Any directory in the given name is dropped here.
  const stringx found = filespec(file_name).name_and_ext();
  if (!file_manager::instance || !file_manager::instance->file_exists(found.c_str(), "", false))
    return;
  combo_reader(found, *this).read();
  // Counts the whole tables, including what earlier files put there when appending, and
  // moves.size() includes the entries check_chained inserted.
  std::size_t chains = 0;
  for (const auto& [from, list] : transitions)
    chains += list.size();
  ai_event_line("combo file %s: %zu moves, %zu transitions", found.c_str(), moves.size(), chains);
}
