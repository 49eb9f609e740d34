#include "entity/animation_interface.h"

#include "core/random.h"
#include "entity/anim/ett_manager.h"
#include "entity/entity.h"
#include "entity_fixture.h"
#include "support/disc_fixture.h"
#include "tools/anim_info_writer.h"
#include "tools/anim_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// An entity whose animation files live in a directory of its own.
class entity_in_dir : public entity
{
public:
  explicit entity_in_dir(const char* dir) : entity(entity_id("DIRECTED"), 0), dir(dir) {}
  bool has_dirname() const override { return true; }
  stringx get_dirname() const override { return dir; }

private:
  stringx dir;
};

std::string anim_bytes(float duration)
{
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
    disc.write(name, text);
    if (!e.animation_ifc())
      e.create_animation_ifc();
    return reports_of([&] { e.animation_ifc()->read_anim_info_file(stringx(name.c_str()), append); });
  }

  disc_fixture disc{false, "[.ANI]\n\\\n[.ANMB]\n\\\n"};
  ett_manager cache;
};

anim_info_source hits()
{
  anim_info_source s;
  s.anims = {{"HIT", {{1, "hit_small", {"damage 5", "recover_time 0.5", "SMALL_HIT"}},
                      {3, "hit_big", {"damage 20", "recover_var 0.25", "large_hit", "knock_down", "death_blow"}}}},
             {"IDLE", {{1, "idle", {}}}}};
  return s;
}
} // namespace

TEST_F(animation_table, sets_keep_their_combat_data_and_every_file_goes_to_the_cache)
{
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
  entity_in_dir e("chars\\thug\\");
  anim_info_source s{"moves\\", {{"IDLE", {{1, "idle", {}}}}}};
  read(e, "tables\\thug.ani", s.text());
  EXPECT_NE(cache.find(stringx("IDLE")), nullptr);
}

TEST_F(animation_table, copies_of_one_template_share_a_table)
{
  entity templ(entity_id("TEMPLATE"), 0), copy(entity_id("COPY"), 0);
  read(templ, "a.ani", anim_info_source{"", {{"IDLE", {{1, "", {}}}}}}.text());
  copy.create_animation_ifc()->copy(templ.animation_ifc());
  EXPECT_EQ(copy.animation_ifc()->get_table(), templ.animation_ifc()->get_table());
  EXPECT_EQ(copy.animation_ifc()->get_table_sharers(), 2);

  read(copy, "b.ani", anim_info_source{"", {{"WALK", {{1, "", {}}}}}}.text(), true);
  EXPECT_EQ(templ.animation_ifc()->get_table()->size(), 2u) << "appending on one shows on both";
  read(copy, "c.ani", anim_info_source{"", {{"RUN", {{1, "", {}}}}}}.text());
  EXPECT_EQ(templ.animation_ifc()->get_table()->size(), 1u) << "replacing empties both";

  {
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
  EXPECT_EQ(damage, picked.back() == "hit_small.anmb" ? 5 : 20);
}

TEST_F(animation_table, sets_without_a_file_and_ids_without_sets)
{
  entity e(entity_id("THUG"), 0);
  EXPECT_EQ(e.create_animation_ifc()->extract_random_anim_info_id_map_anim(pstring("HIT"), nullptr, nullptr, nullptr,
                                                                            nullptr),
            "")
      << "no table";
  anim_info_source s{"", {{"TAUNT", {{1, "", {"damage 3", "taunt"}}}}, {"NONE", {}}}};
  read(e, "t.ani", s.text());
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
  EXPECT_EQ(damage, -7);
  EXPECT_EQ(e.animation_ifc()->get_table()->count(pstring("MISSING")), 1u) << "an unknown id is left behind, empty";
}

TEST_F(animation_table, a_zero_weight_first_set_is_picked_only_by_a_draw_of_zero)
{
  entity e(entity_id("THUG"), 0);
  anim_info_source s{"", {{"HIT", {{0, "never", {}}, {1, "always", {}}}}}};
  read(e, "z.ani", s.text());
  auto pick = [&] {
    return e.animation_ifc()->extract_random_anim_info_id_map_anim(pstring("HIT"), nullptr, nullptr, nullptr, nullptr);
  };
  tarnok::srand(1);
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(pick(), "always.anmb");
  unsigned int seed = 0;
  for (tarnok::srand(seed); tarnok::rand() != 0; tarnok::srand(++seed))
    ;
  tarnok::srand(seed);
  EXPECT_EQ(pick(), "never.anmb") << "seed " << seed << " draws 0 first";
}

TEST_F(animation_table, reader_errors_name_the_file_and_the_section)
{
  entity e(entity_id("THUG"), 0);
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
  EXPECT_EQ(read(e, "levels\\bad.ani", text), "Bad chunk ID 'bogus' in bad!\n"
                                              "Bad chunk ID 'stray' in 'animations:' section of bad!\n"
                                              "Bad chunk ID 'oddity' in 'anim' section of bad!\n"
                                              "Bad chunk ID 'wobble' in 'anim_set:' section (hit) of bad!\n");
  EXPECT_EQ(e.animation_ifc()->get_table()->at(pstring("HIT")).size(), 1u) << "reading goes on";

  EXPECT_EQ(read(e, "levels\\cut.ani", "animations:\n  anim WALK\n    anim_set 2\n      anim_file walk\n", true), "")
      << "a file that ends early ends the reading there";
  EXPECT_EQ(e.animation_ifc()->get_table()->at(pstring("WALK")).size(), 1u);

  const auto before = e.animation_ifc()->get_table()->size();
  EXPECT_EQ(reports_of([&] { e.animation_ifc()->read_anim_info_file(stringx("levels\\absent.ani"), false); }),
            "File 'levels\\absent.ani' not found!\n");
  EXPECT_EQ(e.animation_ifc()->get_table()->size(), before) << "not even emptied";
}

TEST_F(animation_table, a_file_name_too_long_for_its_field_is_cut_with_a_warning)
{
  entity e(entity_id("THUG"), 0);
  const std::string long_name(35, 'w');
  anim_info_source s{"", {{"WALK", {{1, long_name, {}}}}}};
  EXPECT_EQ(read(e, "long.ani", s.text()),
            "long: anim_file '" + long_name + "' of 'walk' is longer than 31 characters; its name is cut\n");
  EXPECT_EQ(std::string(e.animation_ifc()->get_table()->at(pstring("WALK"))[0].name), std::string(31, 'w'));
}
