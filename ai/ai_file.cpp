// Reading a brain's AI blocks: the "ai:" sections of entity files and scene instances, the AI
// files they include and the goal packs they name.

#include "ai/ai_interface.h"

#include "ai/ai_auto_aim.h"
#include "ai/ai_combo_data.h"
#include "ai/ai_goal.h"
#include "ai/ai_links.h"
#include "ai/ai_makers.h"
#include "ai/ai_words.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/random.h"
#include "entity/conglomerate.h"
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity/item.h"
#include "world/capsule_alter_sys.h"
#include "entity/entity_factory.h"
#include "world/world_dynamics_system.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace
{
// AI files may include one another this deep; a deeper chain, or one that comes back to a
// file still being read, would otherwise be read without end.
constexpr int max_ai_file_depth = 8;
// The AI files being read, outermost first, by upper-case name.
std::vector<stringx> ai_files_being_read;

stringx ai_lower_word(chunk_file& f)
{
  stringx w = next_word(f);
  lower_word(w);
  return w;
}

stringx ai_upper_word(chunk_file& f)
{
  stringx w = next_word(f);
  upper_word(w);
  return w;
}

// Takes its text by value because upper_word changes its argument in place; the caller's string
// keeps its spelling.
stringx ai_upper(stringx text)
{
  upper_word(text);
  return text;
}

// A keyword as next_word reads it, seen where it lies in the file's buffer until the next read
// when it lies there whole, else made; compared as the word lowered (or as read) would be.
class ai_keyword
{
public:
  explicit ai_keyword(chunk_file& f) { next(f); }
  // Not copyable: the view may point into this object's own made string, and a copied view would
  // still refer to the original's.
  ai_keyword(const ai_keyword&) = delete;
  ai_keyword& operator=(const ai_keyword&) = delete;

  void next(chunk_file& f)
  {
    // The fast path leaves the view on the file's buffer, so the word must be used before anything
    // else is read from the file. An empty word counts as an end too, which stops the loops when
    // no more words come.
    if (next_word_in_place(f, &text))
      ends = text.empty() || text == "chunkend";
    else
      take(next_word(f));
  }
  // Holds a word read elsewhere.
  void take(const stringx& word)
  {
    // The word is copied first and the view set on the copy, so the keyword does not depend on the
    // caller's string staying alive.
    made = word;
    text = made.c_str();
    ends = at_chunk_end(made);
  }
  bool ends_chunk() const { return ends; }
  // Compares the spelling exactly, unlike lowered_is: in blocks that use this test, "TEAM" does
  // not match "team".
  bool is(const char* word) const { return text == word; }
  stringx as_stringx() const { return stringx(text.data(), static_cast<int>(text.size())); }
  // Whether the word lowered is the lower-case word.
  bool lowered_is(const char* lower) const
  {
    // Only the file's word is folded, so the argument must already be lower case: "Eyes:" matches
    // "eyes:", but an argument of "Eyes:" could never match. Comparing lengths first keeps a mere
    // prefix from matching and bounds the index below.
    const std::size_t length = std::strlen(lower);
    if (text.size() != length)
      return false;
    for (std::size_t i = 0; i < length; ++i)
      if (lower_ascii(text[i]) != lower[i])
        return false;
    return true;
  }

private:
  static char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  std::string_view text;
  stringx made;
  bool ends = true;
};

// The entity's name for a report, asked for only when one is made.
stringx entity_name_of(const entity* e) { return e ? e->get_name() : stringx(); }

// The entries of one grapple offset record up to its "chunkend".
void read_grapple_offset(chunk_file& f, grapple_offset_info& info)
{
  // Pairs each keyword with a pointer to the string member it fills, so another text entry needs
  // only a row here. "pos" stays outside the table because it reads a vector.
  static constexpr struct
  {
    const char* word;
    stringx grapple_offset_info::* text;
  } texts[] = {
      {"parent_node", &grapple_offset_info::node},
      {"owner_pickup_anim", &grapple_offset_info::owner_pickup_anim},
      {"owner_carry_anim", &grapple_offset_info::owner_carry_anim},
      {"owner_putdown_anim", &grapple_offset_info::owner_putdown_anim},
      {"owner_throw_anim", &grapple_offset_info::owner_throw_anim},
      {"slave_pickup_anim", &grapple_offset_info::slave_pickup_anim},
      {"slave_carry_anim", &grapple_offset_info::slave_carry_anim},
      {"slave_putdown_anim", &grapple_offset_info::slave_putdown_anim},
      {"slave_throw_anim", &grapple_offset_info::slave_throw_anim},
  };
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    // Keywords are matched without regard to case, while the node and animation names read after
    // them keep their spelling. After "pos" the word still holds "pos", which matches no row, so
    // running on into the table reads nothing more.
    lower_word(word);
    if (word == "pos")
      info.offset = read_value<vector3d>(f);
    for (const auto& t : texts)
      if (word == t.word)
        info.*(t.text) = next_word(f);
  }
}
} // namespace

// Turns an upper-case team name into bits of a mask with one byte per side: GOOD in bits 8 to 15,
// NEUT in 16 to 23, EVIL in 24 to 31. The low byte is never returned, as read_teams keeps the
// numeric team id there. Zero means the name is unknown. With sides set, a bare side name stands
// for its whole byte, so "NEUT" gives 0x00FF0000.
uint32_t ai_interface::team_bits(const stringx& name, bool sides)
{
  struct side
  {
    const char* name;
    int first_bit;
  };
  static constexpr side side_names[] = {{"GOOD", 8}, {"NEUT", 16}, {"EVIL", 24}};
  // The aliases share bits with numbered teams: HERO is the bit of GOOD_8, HERO_ALLY of GOOD_7,
  // BOSS of EVIL_8 and SUB_BOSS of EVIL_7.
  static constexpr struct
  {
    const char* name;
    uint32_t bits;
  } aliases[] = {{"HERO", 0x00008000u}, {"HERO_ALLY", 0x00004000u}, {"BOSS", 0x80000000u}, {"SUB_BOSS", 0x40000000u}};
  for (const auto& a : aliases)
    if (name == a.name)
      return a.bits;
  for (const side& s : side_names)
  {
    if (sides && name == s.name)
      return 0xFFu << s.first_bit;
    // "SIDE_N" with N from 1 to 8, read in place: no text is built for each candidate.
    const int side_length = static_cast<int>(std::strlen(s.name));
    const char* text = name.c_str();
    // The length is tested first, so the two characters after the side name exist when they are
    // looked at, and "GOOD_12" is turned down. "GOOD_1" gives 1 << 8, or 0x100; "EVIL_8" gives 1
    // << 31.
    if (name.length() == side_length + 2 && std::memcmp(text, s.name, side_length) == 0 && text[side_length] == '_' &&
        text[side_length + 1] >= '1' && text[side_length + 1] <= '8')
      return 1u << (s.first_bit + text[side_length + 1] - '1');
  }
  return 0;
}

// Reads one AI block into this brain, up to its end word, by looking up each keyword in a table
// and running its reader. Included AI files come back through here on the same brain, so their
// entries act at the point of the include and later ones can override them.
void ai_interface::read_data(chunk_file& f)
{
  using reader = void (*)(ai_interface& ai, chunk_file& f);
  struct keyword
  {
    const char* word;
    reader read;
  };
  // The lambdas capture nothing, so they convert to plain function pointers and the table can be
  // constexpr. Words must be lower case for lowered_is. A reader has to consume exactly its own
  // operands or block, because the next word in the file is taken as a keyword.
  static constexpr keyword keywords[] = {
      {"ai_file", [](ai_interface& ai, chunk_file& f) { ai.read_ai_file(next_word(f)); }},
      {"goals:", [](ai_interface& ai, chunk_file& f) { ai.read_goals(f); }},
      {"melee_distance", [](ai_interface& ai, chunk_file& f) { ai.melee_distance = read_value<float>(f); }},
      {"aimers:", [](ai_interface& ai, chunk_file& f) { ai.read_aimers(f); }},
      {"voice:",
       [](ai_interface& ai, chunk_file& f) {
         stringx label("voice:");
         ai.voice_box.handle_chunk(f, label);
       }},
      {"teams:", [](ai_interface& ai, chunk_file& f) { ai.read_teams(f); }},
      {"weapons:", [](ai_interface& ai, chunk_file& f) { ai.read_weapons(f); }},
      {"eyes:", [](ai_interface& ai, chunk_file& f) { ai.eyes.read_data(f); }},
      {"ears:", [](ai_interface& ai, chunk_file& f) { ai.ears.read_data(f); }},
      {"threat_freq",
       [](ai_interface& ai, chunk_file& f) {
         ai.threat_period = read_value<float>(f);
         // The first countdown is the period scaled by a random draw, so brains given the same
         // period need not start in step.
         ai.threat_countdown = ai.threat_period * tarnok::random();
       }},
      {"combo_file", [](ai_interface& ai, chunk_file& f) { ai.create_combo_data()->read_data(next_word(f), false); }},
      {"cosmetic", [](ai_interface& ai, chunk_file&) { ai.set_flag(flag_cosmetic, true); }},
      {"detector", [](ai_interface& ai, chunk_file&) { ai.set_flag(flag_detector, true); }},
      {"adv_dropshadow", [](ai_interface&, chunk_file&) {}},
      {"disable_voice", [](ai_interface& ai, chunk_file&) { ai.voice_box.enabled = false; }},
      {"enable_voice", [](ai_interface& ai, chunk_file&) { ai.voice_box.enabled = true; }},
      {"disable_radio", [](ai_interface& ai, chunk_file&) { ai.radio.on = false; }},
      {"enable_radio", [](ai_interface& ai, chunk_file&) { ai.radio.on = true; }},
      {"super_col_checks", [](ai_interface& ai, chunk_file&) { ai.flags2 |= flags2_super_col_checks; }},
      {"normal_col_checks", [](ai_interface& ai, chunk_file&) { ai.flags2 &= ~flags2_super_col_checks; }},
      {"force_simple_shadow", [](ai_interface& ai, chunk_file&) { ai.flags2 |= flags2_force_simple_shadow; }},
      {"dropshadow", [](ai_interface& ai, chunk_file& f) { ai.read_drop_shadow(f); }},
      {"patrol_id",
       [](ai_interface& ai, chunk_file& f) {
         int id = 0;
         // The number is read even when there is no locomotion to take it, or it would be met as a
         // keyword. It is then dropped, so "patrol_id" has to follow the block that makes the
         // locomotion.
         serial_in(f, &id);
         if (ai.locomotion)
           ai.locomotion->patrol_id = id;
       }},
      {"vehicle:", [](ai_interface& ai, chunk_file& f) { ai.read_vehicle(f); }},
      {"grapple:", [](ai_interface& ai, chunk_file& f) { ai.read_grapple(f); }},
      {"capsule_alter:", [](ai_interface& ai, chunk_file& f) { ai.create_capsule_alter()->read_data(f); }},
  };
  ai_keyword word(f);
  while (!word.ends_chunk())
  {
    // Handled outside the table because a table reader has no way to hand back a word it has read
    // but not used.
    if (word.lowered_is("locomotion:"))
    {
      // A locomotion block it rejects leaves its next word to this level.
      stringx left;
      const bool rejected = read_locomotion(f, left);
      if (f.ended_inside("locomotion:"))
        break;
      if (rejected)
      {
        // The word handed back is already out of the file, so it goes through the loop without
        // another read; calling next here would lose it. If it is "chunkend", the loop ends.
        word.take(left);
        continue;
      }
    }
    else
    {
      const auto* k = std::find_if(std::begin(keywords), std::end(keywords),
                                   [&](const keyword& candidate) { return word.lowered_is(candidate.word); });
      // Only the unknown word itself is passed over. Operands that follow it are looked up as
      // keywords in their turn, so one misspelling can give several reports.
      if (k == std::end(keywords))
        f.report_fault(stringx("Unknown keyword '") + word.as_stringx() + "' in the AI block of entity '" +
                       entity_name_of(my_entity) + "'");
      else
      {
        k->read(*this, f);
        // The block itself may end with its file; an entry cut short by it may not.
        if (f.ended_inside(k->word))
          break;
      }
    }
    word.next(f);
  }
}

// Reads an included AI file into this brain; the name comes without its extension. A missing file,
// one already being read, or one nested too deep is reported and left out, and the including block
// goes on.
void ai_interface::read_ai_file(const stringx& name)
{
  const stringx full = name + ".ai";
  if (!file_manager::instance || !file_manager::instance->file_exists(full, false))
  {
    error("File '%s' not found!", full.c_str());
    return;
  }
  // The key is upper case so that two spellings of one name, such as "Guard" and "GUARD", count as
  // the same file when looking for a loop.
  const stringx key = ai_upper(full);
  if (std::find(ai_files_being_read.begin(), ai_files_being_read.end(), key) != ai_files_being_read.end())
  {
    error("AI file '%s' includes itself; it is not read again", full.c_str());
    return;
  }
  // The list holds the files already open, not this one: with 8 entries in it, a ninth level is
  // refused.
  if (ai_files_being_read.size() >= max_ai_file_depth)
  {
    error("AI file '%s' is nested more than %d AI files deep; it is not read", full.c_str(), max_ai_file_depth);
    return;
  }
  chunk_file f;
  f.open(full, chunk_file::text_only | 1);
  // Listed before its contents are read, so that includes inside it can find it. The pop below
  // must be reached on the way out, or a later, unrelated include of this file would be taken for
  // a loop.
  ai_files_being_read.push_back(key);
  read_data(f);
  // The file's block ends at its first top-level chunkend; anything after it would be lost unseen.
  const stringx after = next_word(f);
  if (after.length())
    error("AI file '%s' goes on after its closing chunkend, from '%s': the rest is not read", full.c_str(),
          after.c_str());
  ai_files_being_read.pop_back();
  f.close();
}

// Reads a goal pack, whose top-level words all go straight to read_goal. The special words of a
// "goals:" block, "packages:" and "force_goal", therefore have no such meaning here.
void ai_interface::read_goal_pack(const stringx& name)
{
  const stringx full = name + ".gpk";
  if (!file_manager::instance || !file_manager::instance->file_exists(full.c_str(), "", false))
  {
    error("File '%s' not found!", full.c_str());
    return;
  }
  chunk_file f;
  f.open(full, chunk_file::text_only | 1);
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    read_goal(f, word);
    if (f.ended_inside(word.c_str()))
      break;
  }
  f.close();
}

void ai_interface::read_goal(chunk_file& f, const stringx& keyword)
{
  // Lowered in a copy for the table lookup, so a report can show the keyword as the file spells
  // it.
  stringx lower = keyword;
  lower_word(lower);
  const goal_keyword_row* row = find_goal_keyword(lower);
  if (!row)
  {
    f.report_fault(stringx("Unknown goal type '") + keyword + "' for entity '" + entity_name_of(my_entity) + "'");
    return;
  }
  // A goal the brain already has is read over instead of being made twice, so an entity's own
  // block can adjust a goal that a pack set up earlier.
  ai_goal* g = get_goal(pstring(row->lookup));
  if (!g)
    g = add_goal(row->make(this));
  g->read_data(f);
}

// Reads the brain's goals in file order, with whole packs read in at the point where "packages:"
// names them. An entry placed after a pack is applied on top of what the pack set.
void ai_interface::read_goals(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    if (word == "packages:")
    {
      for (stringx pack = next_word(f); !at_chunk_end(pack); pack = next_word(f))
        read_goal_pack(pack);
    }
    else if (word == "force_goal")
    {
      const stringx type = ai_upper_word(f);
      // Looks only among the goals present at this moment, so "force_goal" has to come after the
      // entry or pack that makes its goal. A type not found clears the forced goal, just as NONE
      // does.
      forced_goal = type == "NONE" ? nullptr : get_goal(pstring(type));
    }
    else
      read_goal(f, word);
  }
}

void ai_interface::read_aimers(chunk_file& f)
{
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
    read_aimer(f, word);
}

// The entry's keyword is ignored; the word after it is the id that tells aimers apart. An id seen
// before gets its data read into the existing aimer.
void ai_interface::read_aimer(chunk_file& f, const stringx&)
{
  const stringx id_text = next_word(f);
  if (!id_text.length())
    return;
  const pstring id(id_text);
  ai_auto_aim* a = get_aimer(id);
  if (!a)
  {
    a = add_aimer(std::make_unique<ai_auto_aim>(this, id));
    // Only a new aimer is switched off, and before its data is read, so a further entry for the
    // same id does not switch it off here.
    a->set_active(false);
  }
  a->read_data(f);
}

// Made on first use and then shared, so several "combo_file" entries read into the same data. The
// brain keeps ownership; callers get a plain pointer.
ai_combo_data* ai_interface::create_combo_data()
{
  if (!combo_data)
    combo_data = std::make_unique<ai_combo_data>();
  return combo_data.get();
}

// Reads a locomotion block, choosing the mover when the block opens with "type". Returns false
// when the block was consumed to its end. Returns true when no locomotion came of it, with the
// word already read but not used in left, for read_data to carry on from. A block without "type"
// is accepted if an earlier one made a locomotion.
bool ai_interface::read_locomotion(chunk_file& f, stringx& left)
{
  stringx word = next_word(f);
  lower_word(word);
  if (word == "type")
  {
    const stringx mode = ai_lower_word(f);
    if (const locomotion_mode_row* row = find_locomotion_mode(mode))
    {
      // Every step of the hero locomotion moves the hero's physics.
      if (row->kind == ai_locomotion::HERO && (!my_entity || !my_entity->physical_ifc()))
      {
        f.report_fault(stringx("entity '") + entity_name_of(my_entity) + "' has no physics component, which locomotion '" +
                       mode + "' needs; it gets no locomotion");
        // Any earlier locomotion goes too, so the brain ends with none. The rest of the block is
        // then skipped to its end, and false is returned because no word is left over for the
        // caller.
        locomotion.reset();
        while (!at_chunk_end(next_word(f)))
          continue;
        return false;
      }
      // A locomotion of the same kind is kept, with its settings, and the rest of the block is
      // read into it. Only a different kind replaces it.
      if (!locomotion || locomotion->get_type() != row->kind)
        locomotion = row->make(this);
    }
    else
      f.report_fault(stringx("Unknown locomotion type '") + mode + "' for entity '" + entity_name_of(my_entity) + "'");
    // Fetches the word after the type in both cases, so the loop below and the rejected path each
    // start from a word not yet handled. After an unknown type, a locomotion from an earlier block
    // stays and reads the rest.
    word = next_word(f);
  }
  else if (!locomotion)
    f.report_fault(stringx("Need to specify a type of locomotion for entity '") + entity_name_of(my_entity) + "'");
  if (!locomotion)
  {
    left = word;
    return true;
  }
  for (; !at_chunk_end(word); word = next_word(f))
  {
    lower_word(word);
    locomotion->handle_chunk(f, word);
  }
  return false;
}

// Reads the brain's own team and its enemies into two masks laid out as team_bits describes, with
// the low byte of each kept apart from the side bits.
void ai_interface::read_teams(chunk_file& f)
{
  for (ai_keyword word(f); !word.ends_chunk(); word.next(f))
  {
    if (word.is("team"))
    {
      const stringx name = next_word(f);
      // Clears the side bits but keeps the id byte, so the last "team" entry wins and "team" and
      // "team_id" may come in either order. GOOD_1 with id 3 on a clear mask gives 0x103. An
      // unknown name leaves the brain with no side bits.
      team &= 0xFFu;
      // A bare side is not accepted as the brain's own team: "GOOD" is reported as unknown here,
      // though it is valid in an "enemy:" list.
      const uint32_t bits = team_bits(name, false);
      team |= bits;
      if (!bits)
        f.report_fault(stringx("Unknown team '") + name + "' for entity '" + entity_name_of(my_entity) + "'");
    }
    else if (word.is("team_id"))
    {
      unsigned int id = 0;
      serial_in(f, &id);
      team |= id & 0xFFu;
    }
    else if (word.is("enemy:"))
    {
      // Each "enemy:" list replaces the side bits of the one before, while names within a list add
      // up: "EVIL" and "NEUT_1" together give 0xFF010000.
      enemy_mask &= 0xFFu;
      for (stringx name = next_word(f); !at_chunk_end(name); name = next_word(f))
      {
        const uint32_t bits = team_bits(name, true);
        enemy_mask |= bits;
        if (!bits)
          f.report_fault(stringx("Unknown team '") + name + "' for entity '" + entity_name_of(my_entity) + "'");
      }
    }
  }
  // Called once both masks are final, so nothing reacts to a half-read block.
  note_sides_changed();
}

void ai_interface::read_weapons(chunk_file& f)
{
  for (ai_keyword word(f); !word.ends_chunk(); word.next(f))
    if (word.is("weapon:"))
      read_weapon(f);
}

// Makes the named item, hands it to the entity and applies the options in its block. The item
// joins the entity before the options are read, so drawing and holstering act on a weapon that
// already has its owner.
void ai_interface::read_weapon(chunk_file& f)
{
  const stringx file = next_word(f);
  if (!file.length() || !my_entity)
    return;
  const filespec parts(file);
  const stringx name = ai_upper(parts.name);
  // The maker finds a file by its name's own folder, so the folder goes with the name: alone,
  // the name would be searched for and could find another level's file of that name.
  entity* made = g_entity_maker ? g_entity_maker->create_entity_or_subclass(parts.path + name,
                                                                             entity_id::make_unique_id(),
                                                                             po_identity_matrix, parts.path, 0x81, nullptr)
                                : nullptr;
  // The order of the tests matters: the null check comes before the flavor is asked for, and the
  // flavor check before the handheld one. The cast to handheld_item further down relies on both
  // having passed.
  const char* refusal = !made || made->get_flavor() != ITEM ? "is not an item"
                        : !made->is_a_handheld_item()        ? "is not an handheld item"
                                                             : nullptr;
  if (refusal)
  {
    error("AI weapon: entity %s %s", name.c_str(), refusal);
    // Made but refused: the world lists it, so it leaves through the world.
    if (made)
      g_entity_maker->destroy_entity(made);
    return;
  }
  auto* weapon = static_cast<handheld_item*>(made);
  weapon->set_created_entity_default_active_status();
  weapon->set_handheld_flag(handheld_item::BRAIN_WEAPON | handheld_item::COMMON_BRAIN_WEAPON, true);
  my_entity->add_item(weapon);
  if (g_world_ptr)
    g_world_ptr->guarantee_active(weapon);
  // Drawn is the default; a HOLSTERED option in the block overrides it.
  weapon->draw(true);
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    upper_word(word);
    if (word == "DRAWN")
      weapon->draw(true);
    else if (word == "HOLSTERED")
      weapon->holster(true);
    else if (word == "DISABLE_FIRE_SOUND" || word == "ENABLE_FIRE_SOUND")
      weapon->set_handheld_flag(handheld_item::FIRE_SOUND_OFF, word == "DISABLE_FIRE_SOUND");
    else if (word == "ORIENTATION:")
      weapon->read_orientation_chunk(f);
    else if (word == "AI_INFO:")
      weapon->read_ai_info_chunk(f);
    else if (word == "ID")
      weapon->set_item_id(next_word(f));
    else if (word == "COUNT")
    {
      int count = 0;
      serial_in(f, &count);
      // A count of 0 is read but changes nothing, and items that are not thrown ignore the count.
      if (count != 0 && weapon->is_a_thrown_item())
        weapon->set_count(count);
    }
  }
  // Applied once more, so that the item ends placed as its drawn flag says.
  if (weapon->is_drawn())
  {
    // Each branch passes through the opposite state and comes back. The second call must be the
    // one that matches the branch, since it decides how the weapon is left.
    weapon->holster(true);
    weapon->draw(true);
  }
  else
  {
    weapon->draw(true);
    weapon->holster(true);
  }
}

void ai_interface::read_drop_shadow(chunk_file& f)
{
  // Both operands are read before the entity is checked, so an entity that can have no such shadow
  // still leaves the file at the next keyword.
  const stringx member = ai_upper_word(f);
  const float size = read_value<float>(f);
  if (!my_entity || !my_entity->is_a_conglomerate())
    return;
  // SELF means the entity itself; other names are looked up among the conglomerate's members, and
  // one that is not found adds no shadow and gives no report.
  entity* node = member == "SELF" ? my_entity : static_cast<conglomerate*>(my_entity)->get_member(member);
  if (node)
    add_drop_shadow(node, size);
}

// Finds the brain to link with for both mounting and carrying; the vehicle flag picks the ability
// tested and the wording of the report. Each test relies on the one before it, from entity to
// brain to ability. The partner must be in the world when the block is read, or the link is
// reported and null returned.
ai_interface* ai_interface::link_partner(const stringx& name, bool vehicle) const
{
  entity* partner = g_world_ptr ? g_world_ptr->get_entity(name) : nullptr;
  if (!partner)
    error(vehicle ? "No vehicle found! '%s'" : "No Slave found! '%s'", name.c_str());
  else if (!partner->ai_ifc())
    error(vehicle ? "Vehicle '%s' has no AI" : "Slave '%s' has no AI", name.c_str());
  else if (vehicle ? !partner->ai_ifc()->can_be_mounted() : !partner->ai_ifc()->can_be_carried())
    error(vehicle ? "Vehicle '%s' can not be mounted" : "Slave '%s' can not be carried", name.c_str());
  else
    return partner->ai_ifc();
  return nullptr;
}

void ai_interface::mount_named(const stringx& name)
{
  ai_interface* v = link_partner(name, true);
  if (!v)
    return;
  // The current vehicle is left only once the new one has passed its checks, so a bad name does
  // not unseat the rider.
  dismount_vehicle();
  mount_vehicle(v);
}

void ai_interface::carry_named(const stringx& name)
{
  ai_interface* slave = link_partner(name, false);
  if (!slave)
    return;
  if (ai_interface* old = get_grapple_slave())
  {
    // The old slave hears PUT_DOWN while it is still linked, then is released.
    old->my_entity->raise_signal(entity::PUT_DOWN);
    release_grapple_slave(true, true);
  }
  // Taking the slave can still be refused after link_partner accepted it, so PICKED_UP is raised
  // only on success. By then a previous slave has already been put down.
  if (set_grapple_slave(slave, true))
    slave->my_entity->raise_signal(entity::PICKED_UP);
  else
    error("Slave '%s' can not be carried", name.c_str());
}

// Turns the carried entity in place, about x, then y, then z. Each pass starts from the pose the
// last one stored, so the turns build on one another and the order of the axes matters. With
// nobody carried it does nothing, so "carry" has to come before "hack_rotate_deg" in a block that
// uses both.
void ai_interface::turn_slave(const vector3d& degrees)
{
  ai_interface* slave = get_grapple_slave();
  if (!slave)
    return;
  entity* s = slave->my_entity;
  constexpr float to_radians = 0.01745329238474369f;
  for (int axis = 0; axis < 3; ++axis)
  {
    po turn;
    const float angle = (axis == 0 ? degrees.x : axis == 1 ? degrees.y : degrees.z) * to_radians;
    if (axis == 0)
      turn.set_rotate_x(angle);
    else if (axis == 1)
      turn.set_rotate_y(angle);
    else
      turn.set_rotate_z(angle);
    po p = s->get_abs_po();
    const vector3d at = p.get_position();
    // The position is taken out while the turn is applied and put back after, so the rotation
    // cannot swing the entity around the world's origin.
    p.set_position(vector3d{0.0f, 0.0f, 0.0f});
    p.add_increment(&turn);
    p.fixup();
    p.set_position(at);
    entity_set_abs_po(s, p);
  }
}

// Reads the vehicle link. The link is created even for an empty block, and "mount" acts at once,
// while the block is still being read.
void ai_interface::read_vehicle(chunk_file& f)
{
  vehicle_interface* link = create_vehicle_ifc();
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    lower_word(word);
    if (word == "mount")
      mount_named(ai_upper_word(f));
    else if (word == "name")
      link->name = ai_upper_word(f);
    else if (word == "offset:")
    {
      const stringx key = ai_upper_word(f);
      // A fresh record for each "offset:" block, so nothing carries over from the one before;
      // entries left out keep their defaults.
      vehicle_offset_info info;
      for (stringx kw = next_word(f); !at_chunk_end(kw); kw = next_word(f))
      {
        lower_word(kw);
        if (kw == "pos")
          info.offset = read_value<vector3d>(f);
        else if (kw == "node")
          info.node = next_word(f);
      }
      // Set even when the block gives neither position nor node, so an empty offset block still
      // counts as defined.
      info.defined = true;
      link->insert_vehicle_offset(key, info);
    }
  }
}

void ai_interface::read_grapple(chunk_file& f)
{
  grapple_interface* link = create_grapple_ifc();
  for (stringx word = next_word(f); !at_chunk_end(word); word = next_word(f))
  {
    lower_word(word);
    if (word == "carry")
      carry_named(ai_upper_word(f));
    else if (word == "hack_rotate_deg")
      turn_slave(read_value<vector3d>(f));
    else if (word == "name")
      link->name = ai_upper_word(f);
    else if (word == "offset:")
    {
      // The key is read before the record because it stands between "offset:" and the entries;
      // read_grapple_offset then consumes the inner end word, so this loop stops only at the outer
      // one.
      const stringx key = ai_upper_word(f);
      grapple_offset_info info;
      read_grapple_offset(f, info);
      link->insert_grapple_offset(key, info);
    }
  }
}
