#include "game/game.h"
#include "script/script.h"
#include "script/script_library_class.h"
#include "script/script_manager.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char villain_search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n[.ENX]\n\\\n"
                                    "[.SX]\n\\\n[.SXB]\n\\\n";

const char villain_script[] = "object _rooms global\nstatic 4\nfunction _rooms()\nret\nend\n";

// One hero of the rooms level: his entity's name, the goals his brain reads, and what the
// game's two villain queries answer while he plays and after the level.
struct villain_case
{
  const char* hero;
  const char* goals;
  bool grimbo;
  bool brel_grimbo;
};

// The rooms level in the game's own world, loaded with the case's hero; the level counts as
// loaded.
class villain_queries : public level_fixture, public testing::WithParamInterface<villain_case>
{
protected:
  villain_queries() : level_fixture(villain_search_paths)
  {
    write_rooms_level(types, villain_script, "levels\\rooms");
    disc.write("levels\\rooms.scn", "rooms\nrooms.terx\nscript_file: rooms.sx\nentities:\n"
                                    "entity HERO_START levels\\start pos -2 0 0 chunkend\nchunkend\n");
    disc.write("levels\\rooms.sin", "chunkend\n");
    const std::string hero = GetParam().hero;
    disc.write("characters\\" + hero + "\\" + hero + ".ent", "ENTITY\n");
    disc.write("characters\\" + hero + "\\" + hero + ".enx",
               std::string("ai:\ngoals:\n") + GetParam().goals + "chunkend\nchunkend\n");
    g_game_ptr = &the_game;
    loading = reports_of([&] {
      the_game.get_world()->load_scene(stringx("levels\\rooms"), stringx(hero.c_str()));
      the_game.load_this_level2();
    });
  }
  ~villain_queries() override
  {
    g_game_ptr = nullptr;
    slc_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
    g_scene_name[0] = '\0';
  }

  slc_manager types;
  game the_game;
  std::string loading;
};

const villain_case villain_cases[] = {
    {"walker", "", false, false},
    {"villain", "player_grimbo:\nchunkend\n", true, false},
    {"brelvillain", "player_grimbo:\nusing_brel\nchunkend\n", false, true},
};
} // namespace

// In a level the queries ask the hero's goal, grimbo and his other costume each answering
// one; after the level they keep what they last answered.
TEST_P(villain_queries, in_a_level_they_ask_the_heros_goal_and_keep_the_answer_after_it)
{
  ASSERT_TRUE(the_game.is_level_loaded()) << loading;
  ASSERT_NE(the_game.get_world()->get_hero_ptr(0), nullptr) << loading;
  EXPECT_EQ(the_game.in_grimbo_mode(), GetParam().grimbo);
  EXPECT_EQ(the_game.in_brel_grimbo_mode(), GetParam().brel_grimbo);
  the_game.unload_current_level();
  ASSERT_FALSE(the_game.is_level_loaded());
  EXPECT_EQ(the_game.in_grimbo_mode(), GetParam().grimbo) << "remembered";
  EXPECT_EQ(the_game.in_brel_grimbo_mode(), GetParam().brel_grimbo) << "remembered";
}

INSTANTIATE_TEST_SUITE_P(heroes, villain_queries, testing::ValuesIn(villain_cases),
                         [](const testing::TestParamInfo<villain_case>& info) { return std::string(info.param.hero); });
