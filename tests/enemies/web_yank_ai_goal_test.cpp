/*
 * Pulls an enemy with the web-yank goal and follows it through the vote, a short hold, the launch,
 * the flight and the landing. A test calls setup with a direction, a speed, the damage, a flag for
 * being held on the line, and the hero, then steps the world so that the goal can take over in the
 * AI's own frames. Results are read from the enemy's velocity, its hit points, the current goal
 * and the recorded style moves. Priorities decide much of it: a pull votes 1001.1, above the
 * flight of an explosion and above death.
 */
#include "enemies/reactions/web_yank_ai_goal.h"

#include "ai/brain_level.h"
#include "ai/death_ai_goal.h"
#include "ai/exploded_ai_goal.h"
#include "ai/web_yank_face.h"
#include "core/chunk_file.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Kept at namespace scope because the hook that fills it captures nothing. SetUp clears it, so no
// test counts the moves of an earlier one.
std::vector<std::pair<unsigned int, int>> style_moves;

// An enemy standing in the room with its flight animations, hit points and physics, and the
// web-yank goal the hero pulls it with; the style moves the goal adds are recorded.
class web_yank_goal : public brain_level
{
protected:
  void SetUp() override
  {
    brain_level::SetUp();
    style_moves.clear();
    g_world_hooks.style_add_move = [](unsigned int move, int amount) { style_moves.emplace_back(move, amount); };
    // The enemy stands at z = 2 and the hero at z = -2, so a pull toward the hero points along
    // negative z.
    thug = character("THUG", {0.0f, 0.0f, 2.0f}, evil_1, hero_team);
    hero = character("HERO", {0.0f, 0.0f, -2.0f}, hero_team, evil_1);
    give_damage(thug, 100);
    give_animations(thug, {{"IDLE", 1.0f},
                           {"EXPLODE_LAUNCH_FRONT", 0.2f},
                           {"EXPLODE_LAUNCH_BACK", 0.2f},
                           {"EXPLODE_FLY_FRONT", 0.2f},
                           {"EXPLODE_FLY_BACK", 0.2f},
                           {"EXPLODE_LAND_FRONT", 0.2f},
                           {"EXPLODE_LAND_BACK", 0.2f},
                           {"GET_UP_FRONT", 0.3f},
                           {"GET_UP_BACK", 0.3f}},
                    {});
    phys = give_physics(thug, true, true);
    // The AI owns the goal; the returned pointer is kept so that tests can call setup and read its
    // state directly.
    goal = static_cast<web_yank_ai_goal*>(
        thug->ai_ifc()->add_goal(std::make_unique<web_yank_ai_goal>(thug->ai_ifc())));
    frames(10, frame);
  }
  void TearDown() override { g_world_hooks.style_add_move = nullptr; }

  // Compares the type name, not the pointer, and copes with an AI that has no current goal.
  bool yanked() const
  {
    const ai_goal* g = thug->ai_ifc()->get_current_goal();
    return g && g->get_type() == pstring("WEB_YANK");
  }
  int moves_of(unsigned int move) const
  {
    int n = 0;
    for (const auto& [m, amount] : style_moves)
      n += m == move ? 1 : 0;
    return n;
  }

  entity* thug = nullptr;
  entity* hero = nullptr;
  physical_interface* phys = nullptr;
  web_yank_ai_goal* goal = nullptr;
};
} // namespace

TEST_F(web_yank_goal, a_pull_outvotes_all_holds_the_enemy_a_moment_then_throws_it_along_the_pull)
{
  EXPECT_EQ(find_web_yank(thug->ai_ifc()), goal) << "found by its name";
  EXPECT_EQ(goal->get_type(), pstring("WEB_YANK"));
  goal->setup({0.0f, 0.0f, -3.0f}, 7.0f, 30, false, hero);
  EXPECT_TRUE(style_moves.empty()) << "not at the setup";
  frames(1, frame);
  EXPECT_TRUE(yanked());
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1001.1f);
  EXPECT_GT(goal->get_launch_delay(), 0.0f) << "held before the launch";
  EXPECT_NEAR(phys->get_velocity().z, 0.0f, 1e-3f);
  EXPECT_TRUE(thug->ai_ifc()->flags2 & ai_interface::flags2_report_requested) << "marked webbed";
  // The hold of 0.15 s is 4.5 frames, so it still runs after the first frame and is over after
  // these five.
  frames(5, frame);
  EXPECT_LE(goal->get_launch_delay(), 0.0f) << "0.15 s";
  EXPECT_EQ(moves_of(43), 1) << "the launch scores the yank";
  EXPECT_LT(phys->get_velocity().z, -1.0f) << "thrown along the pull";
  EXPECT_FALSE(goal->landed_or_bounced());
  // The limit of 200 frames makes a flight that never lands fail the next check instead of hanging
  // the test.
  for (int i = 0; i < 200 && !goal->landed_or_bounced(); ++i)
    frames(1, frame);
  EXPECT_TRUE(goal->landed_or_bounced());
  EXPECT_EQ(thug->damage_ifc()->get_hit_points().current, 70) << "the first impact deals the pull's damage";
  for (int i = 0; i < 200 && yanked(); ++i)
    frames(1, frame);
  EXPECT_EQ(thug->damage_ifc()->get_hit_points().current, 70) << "once only";
  EXPECT_FALSE(yanked());
  EXPECT_TRUE(thug->are_character_collisions_active()) << "given back at the end";
}

TEST_F(web_yank_goal, a_pull_during_the_flight_relaunches_at_once_and_scores_again)
{
  goal->setup({0.0f, 0.5f, -1.0f}, 7.0f, 20, false, hero);
  // Eight frames are about 0.27 s, past the 0.15 s hold, so the enemy is already flying when the
  // second pull comes.
  frames(8, frame);
  ASSERT_TRUE(yanked());
  ASSERT_EQ(moves_of(43), 1);
  goal->setup({1.0f, 0.5f, 0.0f}, 9.0f, 20, false, hero);
  frames(1, frame);
  EXPECT_EQ(moves_of(43), 2);
  EXPECT_LE(goal->get_launch_delay(), 0.0f) << "no hold for a relaunch";
  EXPECT_GT(phys->get_velocity().x, 1.0f) << "the new direction";
}

TEST_F(web_yank_goal, an_enemy_kept_in_the_air_loses_the_goal_after_a_while_unless_the_hero_holds_it)
{
  // The hero's spin carries the enemy round at its height, frame after frame.
  const auto carried = [this](int n) {
    for (int i = 0; i < n; ++i)
    {
      // Putting the enemy back at its height and clearing its velocity before each frame keeps it
      // from landing, so only the time limit can end the flight.
      place(thug, {0.0f, 2.5f, 2.0f});
      phys->set_velocity({0.0f, 0.0f, 0.0f});
      frames(1, frame);
    }
  };
  goal->setup({0.0f, 1.0f, 0.0f}, 7.0f, 0, true, hero);
  frames(6, frame);
  ASSERT_TRUE(yanked());
  // 60 frames are 2 s, longer than the 1.5 s limit that applies once the enemy is let go.
  carried(60);
  EXPECT_TRUE(yanked()) << "held on the line the flight does not time out";
  // The same pull without the hold flag. The 2 s already spent in the air do not count: 30 more
  // frames make 1 s and the goal stays, another 20 make about 1.67 s and it ends.
  goal->setup({0.0f, 1.0f, 0.0f}, 0.5f, 0, false, hero);
  carried(30);
  EXPECT_TRUE(yanked());
  carried(20);
  EXPECT_FALSE(yanked()) << "let go, 1.5 s in the air end it";
  EXPECT_TRUE(style_moves.empty()) << "no damage, no score";
}

TEST_F(web_yank_goal, the_attach_node_and_the_wall_limit_come_from_the_ai_file)
{
  // The node name is quoted because it contains a space and must be read as one value.
  disc.write("yank.txt", "attach_node \"BIP01 SPINE\"\nlimit_to_walls\nchunkend\n");
  chunk_file f;
  f.open(stringx("yank.txt"), chunk_file::text_only | 1);
  goal->read_data(f);
  EXPECT_EQ(goal->attach_node, stringx("BIP01 SPINE"));
  EXPECT_TRUE(goal->limit_to_walls);
  EXPECT_EQ(goal->get_attach_node(), thug) << "no conglomerate: the character itself";
  std::unique_ptr<ai_goal> copy(goal->make_copy(thug->ai_ifc()));
  EXPECT_TRUE(static_cast<web_yank_ai_goal*>(copy.get())->limit_to_walls);
  // No world frame follows, so the character still stands as before and calculate_priority is
  // asked directly.
  goal->setup({0.0f, 0.0f, 0.0f}, 7.0f, 0, false, nullptr);
  ASSERT_TRUE(phys->is_effectively_standing());
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "an upright standing character ends it";
}

TEST_F(web_yank_goal, a_pull_outvotes_an_explosions_flight_and_the_death_goal)
{
  ai_interface* ai = thug->ai_ifc();
  auto* blown = static_cast<exploded_ai_goal*>(ai->add_goal(std::make_unique<exploded_ai_goal>(ai)));
  ai->add_goal(std::make_unique<death_ai_goal>(ai));
  ai->set_flag(ai_interface::flag_knockdowns, true);
  hit(thug, hero, 10, DAMAGE_BLAST, {0.0f, 0.0f, 1.0f});
  frames(1, frame);
  ASSERT_EQ(ai->get_current_goal(), blown) << "the blast throws it";
  goal->setup({0.0f, 0.0f, -1.0f}, 7.0f, 0, false, hero);
  frames(1, frame);
  EXPECT_TRUE(yanked()) << "1001.1 beats the flight's 1001";

  // With no hit points left the death goal votes too, so the pull is set up again to compete with
  // it.
  thug->damage_ifc()->set_hit_points(0);
  goal->setup({0.0f, 0.0f, -1.0f}, 7.0f, 0, false, hero);
  frames(1, frame);
  EXPECT_TRUE(yanked()) << "and the death goal's 1000";
}

// A goal whose flight's wall impact can be staged.
class staged_yank : public web_yank_ai_goal
{
public:
  using web_yank_ai_goal::web_yank_ai_goal;
  using exploded_ai_goal::bounces;
};

TEST_F(web_yank_goal, a_yank_limited_to_walls_rests_on_the_wall_it_strikes_until_it_stands_upright)
{
  ai_interface* ai = thug->ai_ifc();
  // A second yank goal on the same enemy, of the type whose bounce count the test can write.
  auto* wall = static_cast<staged_yank*>(ai->add_goal(std::make_unique<staged_yank>(ai)));
  // The fixture's own yank goal gets a modifier of 0 so that it does not compete with the staged
  // one.
  goal->set_num(pstring("PRIORITY_MOD"), 0.0f);
  wall->limit_to_walls = true;
  // A crawler on a wall, lying on its side.
  const auto tilt = [this] {
    // A quarter turn about z at the present position: only the orientation changes.
    po on_side;
    on_side.set_rotate_z(1.5707964f);
    on_side.set_position(thug->get_abs_position());
    entity_set_abs_po(thug, on_side);
  };
  // The enemy has to lie on its side before the pull, since a wall-limited yank ends on a
  // character that stands upright.
  tilt();
  wall->setup({0.0f, 0.5f, -1.0f}, 7.0f, 0, false, hero);
  frames(6, frame);
  ASSERT_EQ(ai->get_current_goal(), wall);
  ASSERT_FALSE(wall->wall_stop);

  // The flight strikes a wall with the character still off upright.
  tilt();
  // One bounce is written by hand in place of a real impact; the next frame has to turn it into a
  // wall stop.
  wall->bounces = 1;
  frames(1, frame);
  ASSERT_TRUE(wall->wall_stop) << "struck a wall off upright";
  // 60 frames are 2 s, past the 1.5 s after which a flight in the air would end.
  frames(60, frame);
  EXPECT_EQ(ai->get_current_goal(), wall) << "rests there past the flight's time limit";
  EXPECT_FLOAT_EQ(wall->calculate_priority(frame), 1.0f) << "a vote others can beat";

  wall->setup({0.0f, 0.5f, 1.0f}, 7.0f, 0, false, hero);
  frames(1, frame);
  EXPECT_FALSE(wall->wall_stop) << "a new pull takes it off the wall";
}
