/*
 * Checks how an entity's animation table is read from a text file, shared between entities and
 * drawn from at random. A table maps an animation id to weighted sets, each with a file name and
 * combat values, and reading one also puts the named animation files in an ett_manager cache.
 * Tests write a text to a disc fixture, read it through the animation interface and compare the
 * table, the cache and the reports. The last part holds a second, simpler reader, and feeds both
 * readers the same generated texts to see that they agree on all three.
 */
#include "entity/animation_interface.h"

#include "core/chunk_file.h"
#include "core/error.h"
#include "core/filespec.h"
#include "core/random.h"
#include "entity/anim/ett_manager.h"
#include "entity/entity.h"
#include "entity_fixture.h"
#include "support/disc_fixture.h"
#include "tools/anim_info_writer.h"
#include "tools/anim_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// An entity whose animation files live in a directory of its own.
class entity_in_dir : public entity
{
public:
  explicit entity_in_dir(const char* dir) : entity(entity_id("DIRECTED"), 0), dir(dir) {}
  // Reporting a directory makes the reader put dir in front of the animation paths it builds.
  bool has_dirname() const override { return true; }
  stringx get_dirname() const override { return dir; }

private:
  stringx dir;
};

std::string anim_bytes(float duration)
{
  // One node with a single key is enough, because these tests look at whether a file was cached
  // and not at its motion.
  const std::vector<unsigned char> image =
      write_anim(*parse_anim_desc("duration " + std::to_string(duration) + "\nnode -\n  position 0 0 0 0\nend\n"));
  return std::string(image.begin(), image.end());
}

class animation_table : public entity_test
{
protected:
  // The table of e read from that text, and what it reported.
  std::string read(entity& e, const std::string& name, const std::string& text, bool append = false)
  {
    // Writes the text to the disc under that name, gives e an interface on first use, and then
    // reads. The captured reports come back, so an empty string means a clean read. Without append
    // the old contents of the table are replaced.
    disc.write(name, text);
    if (!e.animation_ifc())
      e.create_animation_ifc();
    return reports_of([&] { e.animation_ifc()->read_anim_info_file(stringx(name.c_str()), append); });
  }

  // Members are destroyed in reverse order, so the cache goes before the disc it loaded from.
  disc_fixture disc{false, "[.ANI]\n\\\n[.ANMB]\n\\\n"};
  ett_manager cache;
};

anim_info_source hits()
{
  anim_info_source s;
  // The weights 1 and 3 are what the random pick test counts on. The words large_hit, knock_down
  // and death_blow are second names for flags that the first test checks as BIG_HIT,
  // KNOCK_DOWN_BACK and DEATH_ANIM.
  s.anims = {{"HIT", {{1, "hit_small", {"damage 5", "recover_time 0.5", "SMALL_HIT"}},
                      {3, "hit_big", {"damage 20", "recover_var 0.25", "large_hit", "knock_down", "death_blow"}}}},
             {"IDLE", {{1, "idle", {}}}}};
  return s;
}
} // namespace

TEST_F(animation_table, sets_keep_their_combat_data_and_every_file_goes_to_the_cache)
{
  // Upper-case names on the disc against lower-case ones in the table: the files must be found
  // whatever the case.
  for (const char* f : {"anims\\HIT_SMALL.anmb", "anims\\HIT_BIG.anmb", "anims\\IDLE.anmb"})
    disc.write(f, anim_bytes(1.0f));
  entity e(entity_id("THUG"), 0);
  EXPECT_EQ(read(e, "anims\\thug.ani", hits().text()), "");
  const animation_interface::anim_map& table = *e.animation_ifc()->get_table();
  ASSERT_EQ(table.size(), 2u);
  const auto& hit = table.at(pstring("HIT"));
  ASSERT_EQ(hit.size(), 2u);
  EXPECT_STREQ(hit[0].name, "hit_small") << "names keep their case";
  EXPECT_EQ(hit[0].damage, 5);
  EXPECT_FLOAT_EQ(hit[0].recover_time, 0.5f);
  // A value that the text does not give is left at -1, which keeps it apart from a real 0.
  EXPECT_FLOAT_EQ(hit[0].recover_var, -1.0f);
  EXPECT_EQ(hit[0].flags, animation_interface::SMALL_HIT) << "keywords are matched in any case";
  EXPECT_EQ(hit[1].flags, animation_interface::BIG_HIT | animation_interface::KNOCK_DOWN_BACK |
                              animation_interface::DEATH_ANIM);
  EXPECT_FLOAT_EQ(hit[1].weight, 3.0f);
  for (const char* name : {"HIT_SMALL", "HIT_BIG", "IDLE"})
    EXPECT_NE(cache.find(stringx(name)), nullptr) << name << ", looked up in the file's own directory";
}

TEST_F(animation_table, animation_root_and_the_entity_directory_decide_where_files_are_looked_for)
{
  disc.write("chars\\thug\\moves\\IDLE.anmb", anim_bytes(1.0f));
  // The path is put together from the entity's directory, the animation root and the file name:
  // chars\thug\, then moves\, then idle. The folder of the table file itself, tables\, plays no
  // part once a root is given.
  entity_in_dir e("chars\\thug\\");
  anim_info_source s{"moves\\", {{"IDLE", {{1, "idle", {}}}}}};
  read(e, "tables\\thug.ani", s.text());
  EXPECT_NE(cache.find(stringx("IDLE")), nullptr);
}

TEST_F(animation_table, copies_of_one_template_share_a_table)
{
  entity templ(entity_id("TEMPLATE"), 0), copy(entity_id("COPY"), 0);
  // Sets with an empty file name need no animation files on the disc, which keeps this test to the
  // table alone.
  read(templ, "a.ani", anim_info_source{"", {{"IDLE", {{1, "", {}}}}}}.text());
  // The copy takes the same table object, not its contents, so later changes through either entity
  // reach both.
  copy.create_animation_ifc()->copy(templ.animation_ifc());
  EXPECT_EQ(copy.animation_ifc()->get_table(), templ.animation_ifc()->get_table());
  EXPECT_EQ(copy.animation_ifc()->get_table_sharers(), 2);

  read(copy, "b.ani", anim_info_source{"", {{"WALK", {{1, "", {}}}}}}.text(), true);
  EXPECT_EQ(templ.animation_ifc()->get_table()->size(), 2u) << "appending on one shows on both";
  read(copy, "c.ani", anim_info_source{"", {{"RUN", {{1, "", {}}}}}}.text());
  EXPECT_EQ(templ.animation_ifc()->get_table()->size(), 1u) << "replacing empties both";

  {
    // The inner scope ends the third sharer's life, which must bring the count back to 2.
    entity other(entity_id("OTHER"), 0);
    other.create_animation_ifc()->copy(templ.animation_ifc());
    EXPECT_EQ(templ.animation_ifc()->get_table_sharers(), 3);
  }
  EXPECT_EQ(templ.animation_ifc()->get_table_sharers(), 2) << "a sharer that goes drops its share";
}

TEST_F(animation_table, picks_follow_the_weights_and_the_games_random_sequence)
{
  entity e(entity_id("THUG"), 0);
  read(e, "thug.ani", hits().text());
  // Weights 1 and 3 of 4: a draw below a quarter picks the first.
  tarnok::srand(5);
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i)
  {
    // This spreads a draw over the total weight of 4, and values up to 1 fall to the first set. A
    // draw of 8191 gives 0.9999 and picks hit_small; 8192 gives 1.00003 and picks hit_big.
    const float pick = 4.0f * static_cast<float>(tarnok::rand()) * 3.0518509e-5f;
    expected.push_back(pick <= 1.0f ? "hit_small.anmb" : "hit_big.anmb");
  }
  tarnok::srand(5);
  std::vector<std::string> picked;
  int damage = 0, flags = 0;
  float recover = 0.0f, variation = 0.0f;
  for (int i = 0; i < 20; ++i)
    picked.emplace_back(e.animation_ifc()
                            ->extract_random_anim_info_id_map_anim(pstring("HIT"), &damage, &recover, &variation, &flags)
                            .c_str());
  EXPECT_EQ(picked, expected);
  // The output values are overwritten by each pick, so after the loop they belong to the last one.
  EXPECT_EQ(damage, picked.back() == "hit_small.anmb" ? 5 : 20);
}

TEST_F(animation_table, sets_without_a_file_and_ids_without_sets)
{
  entity e(entity_id("THUG"), 0);
  // An interface that has read nothing has no table. The pick must then return an empty name, and
  // null may be passed for outputs the caller does not want.
  EXPECT_EQ(e.create_animation_ifc()->extract_random_anim_info_id_map_anim(pstring("HIT"), nullptr, nullptr, nullptr,
                                                                            nullptr),
            "")
      << "no table";
  anim_info_source s{"", {{"TAUNT", {{1, "", {"damage 3", "taunt"}}}}, {"NONE", {}}}};
  read(e, "t.ani", s.text());
  // -7 stands in no table, so it shows whether the pick wrote to the variable.
  int damage = -7, flags = 0;
  EXPECT_EQ(e.animation_ifc()->extract_random_anim_info_id_map_anim(pstring("TAUNT"), &damage, nullptr, nullptr,
                                                                     &flags),
            "");
  EXPECT_EQ(damage, 3) << "the set's values come out all the same";
  EXPECT_EQ(flags, static_cast<int>(animation_interface::TAUNT));
  damage = -7;
  EXPECT_EQ(e.animation_ifc()->extract_random_anim_info_id_map_anim(pstring("MISSING"), &damage, nullptr, nullptr,
                                                                     nullptr),
            "");
  // An unknown id leaves the caller's values as they were, so callers must set defaults
  // beforehand.
  EXPECT_EQ(damage, -7);
  // Looking up an unknown id inserts it with no sets. The size of the table can therefore grow
  // through picks alone.
  EXPECT_EQ(e.animation_ifc()->get_table()->count(pstring("MISSING")), 1u) << "an unknown id is left behind, empty";
}

TEST_F(animation_table, a_zero_weight_first_set_is_picked_only_by_a_draw_of_zero)
{
  entity e(entity_id("THUG"), 0);
  // The pick takes the first set whose running weight reaches the scaled draw. The first running
  // weight is 0 here, so just a draw of exactly 0 stops there.
  anim_info_source s{"", {{"HIT", {{0, "never", {}}, {1, "always", {}}}}}};
  read(e, "z.ani", s.text());
  auto pick = [&] {
    return e.animation_ifc()->extract_random_anim_info_id_map_anim(pstring("HIT"), nullptr, nullptr, nullptr, nullptr);
  };
  tarnok::srand(1);
  // This relies on none of the fifty draws after seed 1 being 0.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(pick(), "always.anmb");
  unsigned int seed = 0;
  // Tries seeds from 0 upwards until one gives 0 as its first draw. The test in the loop uses up
  // that draw, which is why the seed is set again before the pick.
  for (tarnok::srand(seed); tarnok::rand() != 0; tarnok::srand(++seed))
    ;
  tarnok::srand(seed);
  EXPECT_EQ(pick(), "never.anmb") << "seed " << seed << " draws 0 first";
}

TEST_F(animation_table, reader_errors_name_the_file_and_the_section)
{
  entity e(entity_id("THUG"), 0);
  // One unknown word stands at each of the four levels: the file, the animations block, an anim
  // and a set. Each is reported with the section it was found in, and the reader goes on with the
  // next word.
  const std::string text = "bogus\n"
                           "animations:\n"
                           "  stray\n"
                           "  anim HIT\n"
                           "    oddity\n"
                           "    anim_set 1\n"
                           "      anim_file hit\n"
                           "      wobble\n"
                           "    chunkend\n"
                           "  chunkend\n"
                           "chunkend\n"
                           "chunkend\n";
  // These reports give the file name without its folder, and name a set by its animation id in
  // lower case.
  EXPECT_EQ(read(e, "levels\\bad.ani", text), "Bad chunk ID 'bogus' in bad.ani!\n"
                                              "Bad chunk ID 'stray' in 'animations:' section of bad.ani!\n"
                                              "Bad chunk ID 'oddity' in 'anim' section of bad.ani!\n"
                                              "Bad chunk ID 'wobble' in 'anim_set:' section (hit) of bad.ani!\n");
  EXPECT_EQ(e.animation_ifc()->get_table()->at(pstring("HIT")).size(), 1u) << "reading goes on";

  EXPECT_EQ(read(e, "levels\\harm.ani",
                 "animations:\n  anim HURT\n    anim_set 1\n      anim_file hurt\n      damage -5\n    chunkend\n"
                 "  chunkend\nchunkend\nchunkend\n"),
            "harm.ani: 'anim_set:' section (hurt): damage below 0; it is taken as 0\n");

  // Read with append, so the sets of the table before stay. The set that was open when the text
  // ran out is still added, as the size check on WALK shows.
  EXPECT_EQ(read(e, "levels\\cut.ani", "animations:\n  anim WALK\n    anim_set 2\n      anim_file walk\n", true),
            "levels\\cut.ani: the file ends inside its animations: block (no chunkend)\n")
      << "a file that ends early ends the reading there, reported";
  EXPECT_EQ(e.animation_ifc()->get_table()->at(pstring("WALK")).size(), 1u);

  const auto before = e.animation_ifc()->get_table()->size();
  // Append is false, which would normally empty the table. The file has to be opened first, so a
  // missing one leaves the table as it was.
  EXPECT_EQ(reports_of([&] { e.animation_ifc()->read_anim_info_file(stringx("levels\\absent.ani"), false); }),
            "File 'levels\\absent.ani' not found!\n");
  EXPECT_EQ(e.animation_ifc()->get_table()->size(), before) << "not even emptied";
}

TEST_F(animation_table, a_weight_below_zero_is_reported_and_taken_as_zero)
{
  entity e(entity_id("THUG"), 0);
  const std::string reports =
      read(e, "levels\\low.ani", "animations:\n anim HIT\n  anim_set -99999999 anim_file hit chunkend\n chunkend\nchunkend\n");
  // The number is printed with six significant digits, so -99999999 appears as -1e+08.
  EXPECT_EQ(reports, "low.ani: anim_set of 'hit' has a weight of -1e+08 below 0; it is taken as 0\n");
  const animation_interface::anim_map* table = e.animation_ifc()->get_table();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->at(pstring("HIT")).front().weight, 0.0f);
}

TEST_F(animation_table, a_file_name_too_long_for_its_field_is_cut_with_a_warning)
{
  entity e(entity_id("THUG"), 0);
  // 35 characters against a limit of 31, so the last four are lost from the stored name.
  const std::string long_name(35, 'w');
  anim_info_source s{"", {{"WALK", {{1, long_name, {}}}}}};
  EXPECT_EQ(read(e, "long.ani", s.text()),
            "long.ani: anim_file '" + long_name + "' of 'walk' is longer than 31 characters; its name is cut\n");
  EXPECT_EQ(std::string(e.animation_ifc()->get_table()->at(pstring("WALK"))[0].name), std::string(31, 'w'));
}

namespace
{
// The reader as it was before it read words in place: every word made through serial_in, every
// set's path made and handed to the cache. The in-place reader is compared with it.
class reference_reader
{
public:
  // Keeps references to both arguments, so the cache and the entity must outlive the reader.
  reference_reader(ett_manager& cache_in, const entity& owner_in) : cache(cache_in), owner(owner_in) {}

  void read_file(const stringx& name)
  {
    const filespec fspec(name);
    chunk_file file;
    file.open(name, chunk_file::text_only | 1);
    ASSERT_EQ(file.get_mode(), 1);
    reported = fspec.name_and_ext();
    // Animation paths start from the table file's own folder until an animation_root line replaces
    // it. The new root is not joined to the old folder.
    stringx dir = fspec.path;
    stringx label = word(file);
    if (ends(label))
      error("Animation table %s holds no animations!", reported.c_str());
    for (; !ends(label); label = word(file))
    {
      if (label == "animation_root")
        dir = word(file);
      else if (label == "animations:")
      {
        read_chunk(file, dir);
        // At the end of the text words come back empty, just as a block's end would look to the
        // loops. This call tells the two apart, reports a block that was cut off and stops the
        // reading.
        if (file.ended_inside("animations:"))
          break;
      }
      else
        error("Bad chunk ID '%s' in %s!", label.c_str(), reported.c_str());
    }
  }

  // Stays null until the first set is stored. A text without sets must leave the other reader's
  // table null as well.
  std::shared_ptr<animation_interface::anim_map> table;

private:
  static stringx word(chunk_file& file)
  {
    stringx w;
    serial_in(file, &w);
    return w;
  }
  // An empty word means that the text has run out, so every loop below also ends on a cut file
  // instead of spinning.
  static bool ends(const stringx& w) { return w.length() == 0 || w == "chunkend"; }

  void read_chunk(chunk_file& file, const stringx& dir)
  {
    for (stringx label = word(file); !ends(label); label = word(file))
    {
      if (label != "anim")
      {
        error("Bad chunk ID '%s' in 'animations:' section of %s!", label.c_str(), reported.c_str());
        continue;
      }
      // The word after anim is taken as the id whatever it is, and the sets that follow are filed
      // under it.
      const pstring id(word(file));
      for (stringx set = word(file); !ends(set); set = word(file))
      {
        if (set == "anim_set")
          read_set(file, id, dir);
        else
          error("Bad chunk ID '%s' in 'anim' section of %s!", set.c_str(), reported.c_str());
      }
    }
  }

  void read_set(chunk_file& file, const pstring& id, const stringx& dir)
  {
    // Several words share a bit, such as big_hit and large_hit, or death_anim and death_blow.
    // Keywords are put in lower case before the search, so the entries here must be in lower case.
    static const std::pair<const char*, uint32_t> flag_words[] = {
        {"prone_hit", 0x1},         {"explosive", 0x10},          {"r_hand", 0x20},
        {"l_hand", 0x40},           {"r_foot", 0x80},             {"l_foot", 0x100},
        {"taunt", 0x200},           {"multi_hit", 0x400},         {"small_hit", 0x800},
        {"medium_hit", 0x1000},     {"big_hit", 0x2000},          {"large_hit", 0x2000},
        {"reverse", 0x4000000},     {"force_tween", 0x8000000},   {"force_no_tween", 0x10000000},
        {"knock_down_front", 0x20000000}, {"knock_down_back", 0x40000000}, {"knock_down", 0x40000000},
        {"death_anim", 0x80000000}, {"death_blow", 0x80000000}};
    float weight = 0.0f;
    serial_in(file, &weight);
    int damage = 0;
    float recover_time = -1.0f, recover_var = -1.0f;
    // Unsigned because the top bit, 0x80000000, does not fit a positive int; the cast to int comes
    // when the set is stored.
    uint32_t flags = 0;
    stringx file_name;
    for (;;)
    {
      stringx keyword = word(file);
      // Lower case comes before the test for the end, so that CHUNKEND closes a set too. The
      // generated texts contain it in that form.
      keyword.to_lower();
      if (ends(keyword))
        break;
      const auto flag = std::find_if(std::begin(flag_words), std::end(flag_words),
                                     [&](const auto& f) { return keyword == f.first; });
      // Words that take a value read it at once. If one were left unread, the loop would take the
      // value for a keyword and report it.
      if (keyword == "damage")
        serial_in(file, &damage);
      else if (keyword == "recover_time")
        serial_in(file, &recover_time);
      else if (keyword == "recover_var")
        serial_in(file, &recover_var);
      else if (keyword == "anim_file")
        file_name = word(file);
      else if (flag != std::end(flag_words))
        flags |= flag->second;
      else
        error("Bad chunk ID '%s' in 'anim_set:' section (%s) of %s!", keyword.c_str(), id.unpack_string(),
              reported.c_str());
    }
    // Written as a negation so that a weight that is not a number is caught as well, since a plain
    // test for below 0 would let it through.
    if (!(weight >= 0.0f))
    {
      error("%s: anim_set of '%s' has a weight of %g below 0; it is taken as 0", reported.c_str(), id.unpack_string(),
            static_cast<double>(weight));
      weight = 0.0f;
    }
    if (file_name.length() > 0)
    {
      // Only a warning: the path below still uses the whole name, and just the name kept in the
      // table entry is cut.
      if (file_name.length() > animation_interface::max_name_length)
        warning("%s: anim_file '%s' of '%s' is longer than %d characters; its name is cut", reported.c_str(),
                file_name.c_str(), id.unpack_string(), animation_interface::max_name_length);
      stringx path = dir + file_name + entity_track_tree::extension();
      // The entity's directory goes in front of everything else, including an animation_root from
      // the text.
      if (owner.has_dirname())
        path = owner.get_dirname() + path;
      cache.load(path);
    }
    // Created as late as this so that a text with no complete anim_set header leaves no table
    // behind.
    if (!table)
      table = std::make_shared<animation_interface::anim_map>();
    (*table)[id].emplace_back(weight, file_name.c_str(), damage, recover_time, recover_var, static_cast<int>(flags));
  }

  ett_manager& cache;
  const entity& owner;
  stringx reported;
};

// File names of sets: plain, in other cases, in folders, with a dot, too long for the field, with
// a character a packed name has no code for, and one that makes a path too long to join.
const std::vector<std::string>& set_files()
{
  // The same list serves the generator and the final cache comparison, so a name added here is
  // both written into texts and looked up.
  static const std::vector<std::string> files = {
      "walk", "Walk", "RUN", "moves\\jump", "deep\\moves\\Jump", "a.b", "hit_small", std::string(33, 'q'),
      "odd*name", std::string(1010, 'z')};
  return files;
}

// A random animation-info text: its words in random case, quoted or bare, among comments, bad
// words, long words and padding that moves them across the reader's buffer ends.
std::string random_table_text(std::mt19937& random)
{
  // Uses the remainder of the raw generator output. The standard fixes the sequence of mt19937 but
  // not the results of its distributions, so this keeps the numbers independent of the library.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const auto cased = [&](std::string w) {
    for (char& c : w)
      if (pick(3) == 0)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
  };
  std::string text;
  const auto put = [&](const std::string& w) {
    static const char* const gaps[] = {" ", "\n", "\t", "  \n  ", "\n// a note\n", " /* note */ "};
    // One word in eight is quoted, and a gap follows each one. The gap may be a line comment or a
    // block comment, which both readers have to skip.
    text += pick(8) == 0 ? "\"" + w + "\"" : w;
    text += gaps[pick(6)];
  };
  // Up to 2047 dashes in a leading comment shift all later words, so that over the rounds
  // different words fall on a buffer end.
  text += "// " + std::string(static_cast<std::size_t>(pick(2048)), '-') + "\n";
  // One root in four has 1021 characters, which makes the joined paths too long.
  if (pick(3) == 0)
    put("animation_root"), put(pick(4) == 0 ? std::string(1020, 'r') + "\\" : "moves\\");
  if (pick(5) == 0)
    put("stray");
  put("animations:");
  const char* const ids[] = {"HIT", "idle", "Walk_Fast", "RUN"};
  const char* const keywords[] = {"damage",      "recover_time",   "recover_var", "anim_file",  "SMALL_HIT",
                                  "knock_down",  "death_blow",     "taunt",       "force_tween", "wobble",
                                  "r_hand",      "knock_down_front", "REVERSE",   "prone_hit",  "l_foot"};
  for (int a = pick(6); a >= 0; --a)
  {
    // After a bad word the id and the sets are read one level too high, as further bad words, and
    // the first chunkend closes the wrong block. Both readers must lose their place in the same
    // way.
    put(pick(7) == 0 ? "oddity" : "anim");
    put(pick(9) == 0 ? std::string(45, 'i') : ids[pick(4)]);
    for (int s = pick(4); s >= 0; --s)
    {
      put(pick(9) == 0 ? "set" : "anim_set");
      put(std::to_string(pick(5)) + "." + std::to_string(pick(10)));
      for (int k = pick(6); k >= 0; --k)
      {
        const std::string keyword = pick(10) == 0 ? std::string(40, 'k') : keywords[pick(15)];
        put(cased(keyword));
        // Compares the keyword before its case was changed, so a value follows it however it was
        // written.
        if (keyword == "damage")
          put(std::to_string(pick(100)));
        else if (keyword == "recover_time" || keyword == "recover_var")
          put("0." + std::to_string(pick(100)));
        else if (keyword == "anim_file")
          put(set_files()[static_cast<std::size_t>(pick(static_cast<int>(set_files().size())))]);
      }
      put(pick(3) == 0 ? "CHUNKEND" : "chunkend");
    }
    put("chunkend");
  }
  // One text in six lacks the word that should close the animations block, to exercise the report
  // for a file that ends early.
  if (pick(6) != 0)
    put("chunkend");
  return text;
}

bool same_tables(const animation_interface::anim_map& a, const animation_interface::anim_map& b)
{
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           // The sizes are compared first because memcmp runs over the length of x. It compares
           // whole entries as bytes, including what lies behind the end of a short name, so both
           // readers must fill that part alike.
           return x.first == y.first && x.second.size() == y.second.size() &&
                  std::memcmp(x.second.data(), y.second.data(),
                              x.second.size() * sizeof(animation_interface::anim_info)) == 0;
         });
}
} // namespace

TEST_F(animation_table, words_read_in_place_make_the_table_reports_and_cache_of_the_word_by_word_read)
{
  ett_manager reference_cache;
  // The reader under test takes no cache argument and goes through this pointer, while the
  // reference reader is given its own. Keeping them apart is what makes the cache comparison
  // meaningful.
  ett_manager::instance = &cache;
  for (const char* f : {"WALK.anmb", "RUN.anmb", "moves\\JUMP.anmb", "moves\\A.B.anmb", "chars\\HIT_SMALL.anmb",
                        "chars\\moves\\WALK.anmb"})
    disc.write(f, anim_bytes(1.0f));
  // A file the cache holds, then named where its path is too long to join, which is reported.
  const std::string set_of_walk = "animations:\n anim A\n  anim_set 1 anim_file walk chunkend\n chunkend\nchunkend\n";
  // The second text names the same walk under a root of 1021 characters. By then the cache holds
  // walk from the first round, so a reader that skipped making the path could miss the report.
  const std::vector<std::string> fixed = {set_of_walk,
                                          "animation_root " + std::string(1020, 'r') + "\\\n" + set_of_walk};
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(45);
  for (int round = 0; round < 42; ++round)
  {
    const std::string text = round < 2 ? fixed[static_cast<std::size_t>(round)] : random_table_text(random);
    const std::string file = "t" + std::to_string(round) + ".ani";
    entity plain(entity_id("THUG"), 0);
    entity_in_dir in_dir("chars\\");
    // Odd rounds use the entity with a directory and even rounds the plain one, so both ways of
    // building a path are covered.
    entity& e = round % 2 ? static_cast<entity&>(in_dir) : plain;
    const std::string reports = read(e, file, text);
    // The file manager keeps one image of a file, which the first cache fixed up: the reference
    // cache reads the disc afresh. Nothing here uses the first cache's trees.
    disc.manager().release_all_memory_images();
    reference_reader reference(reference_cache, e);
    const std::string reference_reports = reports_of([&] { reference.read_file(stringx(file.c_str())); });
    EXPECT_EQ(reports, reference_reports) << text;
    const animation_interface::anim_map* table = e.animation_ifc()->get_table();
    // Asserts that both tables exist or neither does, so that the comparison below may dereference
    // the two after testing one.
    ASSERT_EQ(table != nullptr, reference.table != nullptr) << text;
    if (table)
      EXPECT_TRUE(same_tables(*table, *reference.table)) << text;
    // Clears the images that the reference cache has fixed up, so the next round's first reader
    // starts from the disc again.
    disc.manager().release_all_memory_images();
    for (const std::string& f : set_files())
    {
      const stringx asked((f + entity_track_tree::extension()).c_str());
      // The caches are not emptied between rounds, so this compares everything gathered so far. A
      // difference that arises in one round shows up in that round, with its text.
      EXPECT_EQ(cache.find(asked) != nullptr, reference_cache.find(asked) != nullptr) << f << " in\n" << text;
    }
  }
}
