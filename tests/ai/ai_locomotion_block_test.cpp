/*
 * Reads locomotion blocks written as text into characters and checks which mode results and how it
 * is tuned. The brain keeps, retunes or replaces its mode according to the block's type word, and
 * the mode takes the remaining keywords one by one with their values. The tests read the result
 * from the mode's public fields, or through set_num and get_num for the values that have names. In
 * the character texts the first chunkend closes the locomotion block and the second the block
 * around it.
 */
#include "ai_block_fixture.h"
#include "hero/ai_locomotion_tarnok.h"

#include <gtest/gtest.h>

namespace
{
class locomotion_block : public ai_block_fixture
{
protected:
  // Asks the newest character's brain on each call instead of keeping a pointer, since a block can
  // replace the mode.
  ai_locomotion* loco() const { return characters.back()->ai_ifc()->get_locomotion(); }
};

// A walker that records the velocity cap its tuning sets.
class capped_locomotion : public ai_locomotion
{
public:
  using ai_locomotion::ai_locomotion;
  void set_max_velocity(float v) override { cap = v; }
  float cap = -1.0f;
};
} // namespace

TEST_F(locomotion_block, a_type_keeps_retunes_or_replaces_the_mode)
{
  entity* e = read_character("locomotion: type walk walk_speed 3 turn_rate 2 chunkend chunkend");
  ai_locomotion* first = loco();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->get_type(), ai_locomotion::WALK);

  // Keywords match whatever their case, here LOCOMOTION: and Run_Speed.
  read_block(e, "LOCOMOTION: Run_Speed 9 chunkend chunkend");
  EXPECT_EQ(loco(), first) << "a block without a type retunes the mode it has";
  EXPECT_EQ(first->run_speed, 9.0f);

  read_block(e, "locomotion: TYPE Walk walk_speed 4 chunkend chunkend");
  EXPECT_EQ(loco(), first) << "the same mode is kept";
  EXPECT_EQ(first->walk_speed, 4.0f);
  EXPECT_EQ(first->max_turn_rate, 2.0f) << "with its earlier tuning";

  // From here on first must not be used: the mode it points to is replaced. A walk speed of 2
  // rather than 4 shows that no tuning came across.
  read_block(e, "locomotion: type direct chunkend chunkend");
  ASSERT_NE(loco(), nullptr);
  EXPECT_EQ(loco()->get_type(), ai_locomotion::DIRECT);
  EXPECT_EQ(loco()->walk_speed, 2.0f) << "another mode is built fresh";
}

TEST_F(locomotion_block, every_mode_word_builds_its_kind)
{
  const std::pair<const char*, int> modes[] = {{"direct", 1}, {"walk", 2},  {"winged", 3}, {"helicopter", 4},
                                               {"heli", 4},   {"crawl", 5}, {"tarnok", 6}};
  for (const auto& [word, kind] : modes)
  {
    // The hero's mode moves a body: it is refused on a character without physics.
    characters.clear();
    entity* e = character("A");
    e->create_physical_ifc();
    read_block(e, std::string("locomotion: type ") + word + " chunkend chunkend");
    ASSERT_NE(loco(), nullptr) << word;
    EXPECT_EQ(loco()->get_type(), kind) << word;
  }
  // Counts on tarnok being the last row, because the loop leaves its mode in place.
  EXPECT_NE(dynamic_cast<ai_locomotion_tarnok*>(loco()), nullptr) << "the hero's own class";
  // make_copy hands over ownership through a plain pointer, and the copy has to be of the derived
  // class, not a bare ai_locomotion.
  std::unique_ptr<ai_locomotion> copy(loco()->make_copy(characters.back()->ai_ifc()));
  EXPECT_NE(dynamic_cast<ai_locomotion_tarnok*>(copy.get()), nullptr);
}

TEST_F(locomotion_block, each_keyword_takes_exactly_its_values)
{
  struct row
  {
    const char* entry;
    bool (*holds)(const ai_locomotion&);
  };
  // Pairs such as no_path_cache path_cache first move a switch off the tested value, so a second
  // keyword that did nothing would fail. A speed_modifier of -1 is stored as written here, while
  // set_num ignores values at or below 0.
  const row rows[] = {
      {"xz_movement", [](const ai_locomotion& l) { return l.xz_movement; }},
      {"patrol_radius 3.5", [](const ai_locomotion& l) { return l.patrol_radius == 3.5f; }},
      {"speed_modifier -1", [](const ai_locomotion& l) { return l.speed_modifier == -1.0f; }},
      {"ignore_cliffs", [](const ai_locomotion& l) { return l.ignore_cliffs; }},
      {"jockey_speed 3.5", [](const ai_locomotion& l) { return l.jockey_speed == 3.5f; }},
      {"no_45_jockey_anims", [](const ai_locomotion& l) { return !l.use_45_jockey_anims; }},
      {"no_45_jockey_anims use_45_jockey_anims", [](const ai_locomotion& l) { return l.use_45_jockey_anims; }},
      {"blended_jockey", [](const ai_locomotion& l) { return l.blended_jockey; }},
      {"blended_jockey non_blended_jockey", [](const ai_locomotion& l) { return !l.blended_jockey; }},
      {"walk_speed 3.5", [](const ai_locomotion& l) { return l.walk_speed == 3.5f; }},
      {"ai_walk_speed 3.5", [](const ai_locomotion& l) { return l.walk_speed == 3.5f; }},
      {"run_speed 3.5", [](const ai_locomotion& l) { return l.run_speed == 3.5f; }},
      {"ai_run_speed 3.5", [](const ai_locomotion& l) { return l.run_speed == 3.5f; }},
      {"turn_rate 3.5", [](const ai_locomotion& l) { return l.max_turn_rate == 3.5f; }},
      {"max_turn_rate 3.5", [](const ai_locomotion& l) { return l.max_turn_rate == 3.5f; }},
      {"run_stuck_distance 3.5", [](const ai_locomotion& l) { return l.run_stuck_distance == 3.5f; }},
      {"walk_stuck_distance 3.5", [](const ai_locomotion& l) { return l.walk_stuck_distance == 3.5f; }},
      {"repulsion_radius 3.5", [](const ai_locomotion& l) { return l.repulsion_radius == 3.5f; }},
      {"dont_use_poly_paths", [](const ai_locomotion& l) { return !l.use_poly_paths; }},
      {"no_poly_paths use_poly_paths", [](const ai_locomotion& l) { return l.use_poly_paths; }},
      {"no_poly_paths", [](const ai_locomotion& l) { return !l.use_poly_paths; }},
      {"dont_path_cache", [](const ai_locomotion& l) { return !l.path_cache; }},
      {"no_path_cache path_cache", [](const ai_locomotion& l) { return l.path_cache; }},
      {"path_limited_movement", [](const ai_locomotion& l) { return l.limit_to_path; }},
      {"limit_to_path not_limit_to_path", [](const ai_locomotion& l) { return !l.limit_to_path; }},
      {"limit_to_path path_unlimited_movement", [](const ai_locomotion& l) { return !l.limit_to_path; }},
      // An unknown keyword reads nothing: its value is taken as the next keyword.
      {"stride walk_speed 3.5", [](const ai_locomotion& l) { return l.walk_speed == 3.5f; }},
  };
  for (const row& r : rows)
  {
    // The switch after the entry is set only when the entry left it unread.
    std::string out;
    // Each row gets a new character, so nothing carries over. The keywords after the entry catch
    // an entry that reads too much: a switch that wrongly took a value would swallow Patrol_Radius
    // and leave that field unset. An entry that reads too little fails its own check instead.
    read_character(std::string("locomotion: type walk ") + r.entry + " Patrol_Radius 3.5 IGNORE_CLIFFS chunkend "
                                                                     "chunkend",
                   &out);
    EXPECT_EQ(out, "") << r.entry;
    EXPECT_TRUE(r.holds(*loco())) << r.entry;
    EXPECT_EQ(loco()->patrol_radius, 3.5f) << r.entry;
    EXPECT_TRUE(loco()->ignore_cliffs) << r.entry;
  }
}

TEST_F(locomotion_block, run_speed_also_caps_the_velocity)
{
  ai_interface* ai = character("A")->ai_ifc();
  capped_locomotion walker(ai, ai_locomotion::WALK);
  // Only values are in the file, as handle_chunk receives the keyword from the caller: the first
  // call reads 8, the second 2.
  disc.write("speed.txt", "8 2");
  chunk_file f;
  f.open(stringx("speed.txt"), chunk_file::text_only | 1);
  walker.handle_chunk(f, stringx("run_speed"));
  EXPECT_EQ(walker.run_speed, 8.0f);
  EXPECT_EQ(walker.cap, 8.0f);
  walker.handle_chunk(f, stringx("walk_speed"));
  EXPECT_EQ(walker.cap, 8.0f) << "only the run speed caps it";
}

TEST_F(locomotion_block, the_named_values_answer_and_refuse_as_written)
{
  ai_interface* ai = character("A")->ai_ifc();
  ai_locomotion l(ai, ai_locomotion::WALK);
  struct row
  {
    const char* name;
    float set;
    float got;
  };
  // The rows share one object and run in order: -1 and 0 are accepted as calls but keep the 1.5
  // set just before. IGNORE_CLIFFS is a switch, so 0.25 reads back as 1.
  const row rows[] = {
      {"PATROL_RADIUS", 4.0f, 4.0f}, {"JOCKEY_SPEED", 5.0f, 5.0f},  {"SPEED_MODIFIER", 1.5f, 1.5f},
      {"SPEED_MODIFIER", -1.0f, 1.5f}, {"SPEED_MODIFIER", 0.0f, 1.5f}, {"IGNORE_CLIFFS", 0.25f, 1.0f},
      {"IGNORE_CLIFFS", 0.0f, 0.0f}, {"TURN_SPEED_MOD", 2.0f, 2.0f},
  };
  for (const row& r : rows)
  {
    EXPECT_TRUE(l.set_num(pstring(r.name), r.set)) << r.name << " " << r.set;
    // No row uses -9, so a get_num that returned true without writing would show.
    float v = -9.0f;
    EXPECT_TRUE(l.get_num(pstring(r.name), v)) << r.name;
    EXPECT_EQ(v, r.got) << r.name << " set to " << r.set;
  }
  EXPECT_EQ(l.get_turn_speed_mod(), 2.0f);
  float untouched = -9.0f;
  // walk_speed is a block keyword but not a named value: both calls return false, get_num leaves
  // its output alone, and the field keeps its 2.
  EXPECT_FALSE(l.set_num(pstring("WALK_SPEED"), 1.0f));
  EXPECT_FALSE(l.get_num(pstring("WALK_SPEED"), untouched));
  EXPECT_EQ(untouched, -9.0f);
  EXPECT_EQ(l.walk_speed, 2.0f);
}
