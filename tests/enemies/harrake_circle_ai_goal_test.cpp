/*
 * Tests the older circling goal, which tracks its landing cycle with separate flags instead of one
 * state. The fixture puts a subclass of the goal on the boss's brain so that the cases can see
 * which actions are running. Most cases set a timer, flag or marker, advance the goal by one frame
 * and read the result. The landing case steps through the approach by hand and then lets world
 * frames carry the shield and the take-off.
 */
#include "enemies/bosses/harrake_circle_ai_goal.h"

#include "ai/ai_interface.h"
#include "ai/ai_locomotion_winged.h"
#include "enemies/bosses/harrake_ai_actions.h"
#include "entity/damage_interface.h"
#include "support/fight_fixture.h"
#include "world/marker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Thirty steps to the second; the loop limits below are counted in these.
constexpr float frame = 1.0f / 30.0f;
using circle = harrake_circle_ai_goal;

// Turns a unit value into the raw draw nearest to it: 0.24 becomes 7864 and 0.26 becomes 8519, on
// either side of a quarter of 32767.
int unit_draw(float u) { return static_cast<int>(u * 32767.0f + 0.5f); }

// The goal with its running actions in view.
class open_circle : public harrake_circle_ai_goal
{
public:
  using harrake_circle_ai_goal::harrake_circle_ai_goal;
  // Asks by type whether an action is running. The dynamic_cast also accepts actions derived from
  // A, and an empty list gives false.
  template <class A>
  bool runs() const
  {
    for (ai_action* a : actions)
      if (dynamic_cast<A*>(a))
        return true;
    return false;
  }
};

// Harrake flying on wings at the origin with full armour, the older circling goal on his
// brain and the hero, his threat, 4 m in front.
class harrake_circle : public fight_fixture
{
protected:
  // The goal is added directly and not read from text, because a text block would create the plain
  // type without runs(). The brain owns it afterwards; the cast is sound because add_goal hands
  // back the object just given to it.
  void SetUp() override
  {
    fight_fixture::SetUp();
    boss = fighter("HARRAKE", {0.0f, 0.5f, 0.0f});
    boss->ai_ifc()->set_locomotion(std::make_unique<ai_locomotion_winged>(boss->ai_ifc()));
    damage_interface* d = boss->damage_ifc();
    d->set_max_armor_points(100);
    d->set_armor_points(100);
    goal = static_cast<open_circle*>(brain().add_goal(std::make_unique<open_circle>(&brain())));
    the_hero = hero({0.0f, 0.5f, 4.0f});
    world->set_hero(0, the_hero);
    brain().set_current_threat(the_hero);
  }
  ai_interface& brain() const { return *boss->ai_ifc(); }
  // A marker in the world's regions, where the goal searches.
  marker* place_marker(const char* name, const vector3d& at)
  {
    markers.push_back(std::make_unique<marker>(entity_id(name), EFLAG_MAY_MOVE));
    place(markers.back().get(), at);
    return markers.back().get();
  }

  entity* boss = nullptr;
  entity* the_hero = nullptr;
  open_circle* goal = nullptr;
  std::vector<std::unique_ptr<marker>> markers;
};
} // namespace

TEST_F(harrake_circle, reads_its_keys_and_answers_scripts_only_by_its_own_names)
{
  entity* other = fighter("OTHER", {3.0f, 0.5f, 0.0f});
  const std::string said =
      read_goals(other, "harrake_circle:\nram_turn_rate_deg 90\nnum_feathers 4\nattack_delay 2\nmystery 3\nchunkend");
  EXPECT_NE(said.find("Unknown chunk 'mystery' in goal 'harrake_circle' for entity OTHER"), std::string::npos) << said;
  // This goal came from the text block, so it is the plain type and not the fixture's subclass.
  const auto* read = dynamic_cast<circle*>(other->ai_ifc()->get_goal(pstring("HARRAKE_CIRCLE")));
  ASSERT_NE(read, nullptr);
  EXPECT_NEAR(read->ram_turn_rate, 1.570796f, 1e-5f);
  EXPECT_EQ(read->num_feathers, 4);
  EXPECT_FLOAT_EQ(read->attack_delay, 2.0f);
  // Script values for whole-number fields lose their fraction: 4.7 becomes 4.
  EXPECT_TRUE(goal->set_num(pstring("NUM_FEATHERS"), 4.7f));
  EXPECT_EQ(goal->num_feathers, 4);
  float v = 0.0f;
  EXPECT_TRUE(goal->get_num(pstring("RAM_PERCENT"), v));
  EXPECT_FLOAT_EQ(v, 0.25f);
  // RAM_TURN_RATE_DEG is refused here although the text block above accepts it as a key: scripts
  // and blocks do not share one list of names.
  for (const char* foreign : {"RAM_TURN_RATE_DEG", "MIN_FEATHER_DIST", "PRIORITY_MOD_X"})
    EXPECT_FALSE(goal->get_num(pstring(foreign), v)) << foreign;
}

TEST_F(harrake_circle, votes_1002_for_its_landing_cycle_only_while_alive)
{
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1.2f);
  // The threat stays null for the rest of the case, so the votes of 1002 below show that the
  // landing cycle needs no threat, unlike ordinary circling.
  brain().set_current_threat(nullptr);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f);
  boss->damage_ifc()->set_armor_points(0);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1002.0f) << "armour gone";
  boss->damage_ifc()->set_armor_points(100);
  // Armour is full again, so this vote rests on the shielding flag alone. The flag is still set
  // when the hit points go, which shows that death outranks it.
  goal->shielding = true;
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 1002.0f);
  boss->damage_ifc()->set_hit_points(0);
  EXPECT_FLOAT_EQ(goal->calculate_priority(frame), 0.0f) << "a dead boss is left to the death goal";
}

TEST_F(harrake_circle, markers_are_found_by_name_part_in_the_regions_around_nearest_first)
{
  place_marker("OLD_HARRAKE_PREP_FAR", {-4.0f, 3.0f, 0.0f});
  place_marker("XHARRAKE_PREPX", {2.0f, 3.0f, 0.0f});
  // At 1 m this body is closer than either prep marker and its name matches, so only its type can
  // keep it out.
  add_body("HARRAKE_PREP_BODY", {1.0f, 0.5f, 0.0f}, 0.3f, 1.0f);
  // Seen from above this marker is the nearer one, about 1.4 against 4.2, but it hangs 15.4 over
  // the boss. The lower marker has to win.
  place_marker("HARRAKE_LAND_HIGH", {1.0f, 3.9f + 12.0f, 1.0f});
  place_marker("HARRAKE_LAND_LOW", {3.0f, 2.0f, 3.0f});
  ASSERT_TRUE(goal->find_landing_spot(circle::NODE_PREP));
  EXPECT_FLOAT_EQ(goal->landing_spot.x, 2.0f) << "the nearest marker; a body of that name is no marker";
  EXPECT_FLOAT_EQ(circle::my_pos().z, boss->get_abs_position().z);
  ASSERT_TRUE(goal->find_landing_spot(circle::NODE_LAND));
  EXPECT_FLOAT_EQ(goal->landing_spot.x, 3.0f);
  EXPECT_NEAR(goal->landing_spot.y, 2.055f, 0.01f) << "on the floor below the marker";
  // No face marker exists yet, so the search fails; placing one makes the same call succeed
  // without entering service again, since the world is searched on each call.
  EXPECT_FALSE(goal->find_landing_spot(circle::NODE_FACE));
  place_marker("HARRAKE_FACE_A", {0.0f, 1.0f, -3.0f});
  ASSERT_TRUE(goal->find_landing_spot(circle::NODE_FACE));
  EXPECT_FLOAT_EQ(goal->landing_spot.z, -3.0f);
  EXPECT_TRUE(goal->find_landing_spot(7)) << "any other kind is a landing marker";
  EXPECT_FLOAT_EQ(goal->landing_spot.x, 3.0f);
}

TEST_F(harrake_circle, a_high_threat_is_always_rammed_and_a_level_one_by_the_ram_chance)
{
  struct choice
  {
    const char* what;
    float hero_height;
    float u;
    bool ram;
  };
  // The default ram chance is 0.25, so 0.24 and 0.26 fall on either side of it. In the last row
  // the hero is 12 above the boss, and a draw of 0.9 would refuse the ram if the chance were
  // asked.
  const choice cases[] = {
      {"level, within the ram chance", 0.5f, 0.24f, true},
      {"level, beyond the ram chance", 0.5f, 0.26f, false},
      {"more than ram_height above", 12.5f, 0.9f, true},
  };
  goal->going_into_service();
  for (const choice& c : cases)
  {
    // The attack of the previous row must go and the timer must be due, or no new attack would be
    // chosen.
    goal->dump_actions();
    goal->attack_timer = 0.0f;
    place(the_hero, {0.0f, c.hero_height, 4.0f});
    enemy_random::queue({unit_draw(c.u)});
    goal->frame_advance(frame);
    // A row that decides by height may leave its draw unused, and the next row must not receive
    // it.
    enemy_random::clear_queue();
    EXPECT_EQ(goal->runs<harrake_air_ram_ai_action>(), c.ram) << c.what;
    EXPECT_EQ(goal->runs<harrake_feather_ai_action>(), !c.ram) << c.what;
    // The wait before the next attack is the same whichever attack was chosen.
    EXPECT_FLOAT_EQ(goal->attack_timer, 1.5f) << c.what;
  }
}

TEST_F(harrake_circle, armour_gone_runs_the_landing_cycle_and_back_into_flight)
{
  animate(disc, boss, {{"IDLE", 1.0f}, {"LAND", 0.2f}, {"TAKEOFF", 0.2f}, {"START_SHIELD", 0.1f},
                       {"SHIELD_LOOP", 1.0f}, {"END_SHIELD", 0.1f}});
  place_marker("HARRAKE_PREP_000", {0.0f, 3.0f, 0.0f});
  place_marker("HARRAKE_LAND_000", {0.0f, 2.0f, 3.0f});
  goal->going_into_service();
  goal->shield_time = 0.5f;
  boss->damage_ifc()->set_armor_points(0);
  goal->frame_advance(frame);
  ASSERT_TRUE(goal->going_to_prep);
  EXPECT_TRUE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_FALSE(brain().get_flag(ai_interface::flag_hit_reactions));

  // Each leg takes two frames. Arrival first starts the jockeying, and only when the boss stands
  // on landing_spot does the next frame move on, which is why place() comes between them. The prep
  // leg ends in going_to_land and the landing leg in landed.
  brain().set_reached_dest(true);
  goal->frame_advance(frame);
  EXPECT_TRUE(goal->jockeying);
  place(boss, goal->landing_spot);
  goal->frame_advance(frame);
  ASSERT_TRUE(goal->going_to_land);
  // landing_spot has been overwritten with the landing marker's spot, so the place() below needs
  // no new search.
  EXPECT_NEAR(goal->landing_spot.y, 2.055f, 0.01f);
  brain().set_reached_dest(true);
  goal->frame_advance(frame);
  place(boss, goal->landing_spot);
  goal->frame_advance(frame);
  ASSERT_TRUE(goal->landed);

  // Dropped so that finding it raised later ties it to the time between landing and take-off.
  boss->clear_signal_raised(21);
  // At most 10 seconds of frames; shield_time is only half a second, so reaching the limit means
  // the cycle is stuck.
  for (int i = 0; i < 300 && !goal->taking_off; ++i)
    frames(1);
  ASSERT_TRUE(goal->taking_off);
  EXPECT_EQ(boss->damage_ifc()->get_armor_points().current, 100) << "refilled at take-off";
  EXPECT_TRUE(boss->signal_raised(21));
  EXPECT_TRUE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  for (int i = 0; i < 300 && goal->taking_off; ++i)
    frames(1);
  EXPECT_FALSE(goal->taking_off);
  EXPECT_FALSE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
  EXPECT_TRUE(brain().get_flag(ai_interface::flag_hit_reactions));
}

TEST_F(harrake_circle, without_markers_an_armourless_boss_just_hangs_in_the_air)
{
  goal->going_into_service();
  boss->damage_ifc()->set_armor_points(0);
  goal->frame_advance(frame);
  // Invulnerability comes with the flight to the prep point, so a boss that finds none stays open
  // to damage.
  EXPECT_FALSE(goal->going_to_prep);
  EXPECT_FALSE(goal->has_actions()) << "no attack";
  EXPECT_FALSE(boss->get_ext_flag(EXFLAG_INVULNERABLE));
}

TEST_F(harrake_circle, it_flies_back_toward_a_threat_only_beyond_its_leash)
{
  goal->going_into_service();
  // Holds back attacks so that nothing but the leash can act on these frames.
  goal->attack_timer = 10.0f;
  goal->max_dist = 5.0f;
  // Used as a telltale: a new destination clears the flag. The hero is 4 m away, so a leash of 5
  // leaves it set and a leash of 3 clears it.
  brain().set_reached_dest(true);
  goal->frame_advance(frame);
  EXPECT_TRUE(brain().reached_dest()) << "4 m away, inside the leash";
  goal->max_dist = 3.0f;
  goal->frame_advance(frame);
  EXPECT_FALSE(brain().reached_dest()) << "on its way back";
}
