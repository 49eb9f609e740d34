/*
 * Runs the developer test goals in a live brain, 30 frames to the second, and checks what they do
 * and when. A case reads a goal block through take, places the hero or hands over a gun, and then
 * runs to just before and just after the moment the goal should act. The drive goal polls its
 * controls through global hooks that lead to file-level maps, and the zip goal's request goes to a
 * counting function, so these have to be reset between cases.
 */
#include "enemies/misc/dev_test_ai_goals.h"

#include "ai/ai_locomotion_fly.h"
#include "ai/gun_ai_actions.h"
#include "entity/anim/entity_anim.h"
#include "items/gun.h"
#include "support/fight_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
constexpr float frame = 1.0f / 30.0f;

// Controls as the drive test reads them, set by the case.
std::map<int, float> control_states;
std::map<int, float> control_deltas;
float test_state(int c) { return control_states.count(c) ? control_states[c] : 0.0f; }
float test_delta(int c) { return control_deltas.count(c) ? control_deltas[c] : 0.0f; }

// A test character at the origin facing +z and the world's hero 4 units ahead, with a brain
// that only idles.
class dev_test_goal : public fight_fixture
{
protected:
  void SetUp() override
  {
    fight_fixture::SetUp();
    tester = fighter("TESTER", {0.0f, 0.0f, 0.0f});
    the_hero = hero({0.0f, 0.0f, 4.0f});
    read_goals(the_hero, "idle:\nchunkend", "hero.txt");
    world->set_hero(0, the_hero);
    // The maps outlive a test object, so a button left pressed by an earlier drive case would
    // still be pressed here.
    control_states.clear();
    control_deltas.clear();
    g_ai_service_hooks.control_state = test_state;
    g_ai_service_hooks.control_delta = test_delta;
  }
  void TearDown() override
  {
    world->set_hero(0, nullptr);
    g_ai_service_hooks.control_state = nullptr;
    g_ai_service_hooks.control_delta = nullptr;
  }
  // Reads the block into the tester's brain and fetches the goal by name. The cast is unchecked,
  // so G must fit the block's keyword.
  template <class G>
  G* take(const std::string& block, const char* name)
  {
    EXPECT_EQ(read_goals(tester, block), "");
    return static_cast<G*>(tester->ai_ifc()->get_goal(pstring(name)));
  }
  // The fixture keeps a plain pointer for run_with_guns and deletes nothing; the gun itself goes
  // to the tester through add_item.
  gun* carry_gun(const char* id)
  {
    auto* g = new gun(entity_id(id), ITEM, 0u);
    g->set_item_id(stringx(id));
    g->safety_on = false;
    tester->add_item(g);
    guns.push_back(g);
    return g;
  }
  ai_interface& brain() const { return *tester->ai_ifc(); }
  // World frames with the carried guns' refire delays running, as a level's item pass runs them.
  void run_with_guns(int n)
  {
    for (int i = 0; i < n; ++i)
    {
      run(1, frame);
      for (gun* g : guns)
        g->frame_advance(frame);
    }
  }

  entity* tester = nullptr;
  entity* the_hero = nullptr;
  std::vector<gun*> guns;
};
} // namespace

// Votes are read by direct calls with no frame run, so timers play no part. The priority_mod of 3
// stays in the goal and does not multiply the vote: cover_test still answers 10, not 30.
TEST_F(dev_test_goal, each_keyword_makes_its_goal_with_its_vote_and_copies_fresh)
{
  const struct
  {
    const char* keyword;
    const char* name;
    float vote;
    float vote_with_threat;
  } rows[] = {
      {"cover_test:", "COVER_TEST", 10.0f, 10.0f},   {"movement_test:", "MOVEMENT_TEST", 10.0f, 10.0f},
      {"path_test:", "PATH_TEST", 10.0f, 10.0f},     {"gun_test:", "GUN_TEST", 0.0f, 1.0f},
      {"anim_test:", "ANIM_TEST", 10.0f, 10.0f},     {"drive_test:", "DRIVE_TEST", 10.0f, 10.0f},
      {"zip_test:", "ZIP_TEST", 1.0f, 1.0f},         {"crawl_test:", "CRAWL_TEST", 1.01f, 1.01f},
  };
  for (const auto& r : rows)
  {
    ai_goal* g = take<ai_goal>(std::string(r.keyword) + "\npriority_mod 3\nchunkend", r.name);
    ASSERT_NE(g, nullptr) << r.keyword;
    EXPECT_FLOAT_EQ(g->priority_mod, 3.0f) << "the base's one key";
    EXPECT_FLOAT_EQ(g->calculate_priority(frame), r.vote) << r.keyword;
    brain().set_current_threat(the_hero);
    EXPECT_FLOAT_EQ(g->calculate_priority(frame), r.vote_with_threat) << r.keyword;
    brain().set_current_threat(nullptr);
    std::unique_ptr<ai_goal> copy(g->make_copy(&brain()));
    const ai_goal& made = *copy;
    EXPECT_EQ(typeid(made), typeid(*g)) << r.keyword;
    EXPECT_FLOAT_EQ(copy->priority_mod, 1.0f) << "nothing is copied";
  }
}

TEST_F(dev_test_goal, the_crawl_test_outvotes_the_zip_test_and_follows_the_hero_at_double_speed)
{
  take<ai_goal>("zip_test:\nchunkend\ncrawl_test:\nchunkend", "ZIP_TEST");
  place(the_hero, {0.0f, 0.0f, 4.5f});
  run(1, frame);
  ai_goal* crawl = brain().get_goal(pstring("CRAWL_TEST"));
  ASSERT_EQ(brain().get_current_goal(), crawl);
  EXPECT_FLOAT_EQ(brain().get_locomotion()->speed_modifier, 2.0f) << "4.5 away: it goes";
  EXPECT_NEAR(brain().get_locomotion()->get_destination().z, 4.5f, 0.01f);
  // Put back to 1 by hand, so the next check shows the goal left the speed alone when the gap is
  // 3.5 instead of 4.5.
  brain().get_locomotion()->speed_modifier = 1.0f;
  place(tester, {0.0f, 0.0f, 1.0f});
  run(1, frame);
  EXPECT_FLOAT_EQ(brain().get_locomotion()->speed_modifier, 1.0f) << "near: only faces";
}

// The direction is static, so its start is read before a movement goal runs here. One goal turns
// it 45 degrees a second; two goals make 90 degrees in 30 frames, where one alone would need 60.
TEST_F(dev_test_goal, movement_tests_share_one_direction_turning_a_quarter_every_two_seconds)
{
  EXPECT_FLOAT_EQ(movement_test_ai_goal::mdir().z, 1.0f) << "it starts along +z";
  take<movement_test_ai_goal>("movement_test:\nchunkend", "MOVEMENT_TEST");
  entity* other = fighter("OTHER", {3.0f, 0.0f, -3.0f});
  read_goals(other, "movement_test:\nchunkend", "other.txt");
  run(30, frame);
  const vector3d d = movement_test_ai_goal::mdir();
  // copysign takes the sign of d.x, so a quarter turn to either side passes.
  EXPECT_NEAR(std::atan2(d.x, d.z), std::copysign(3.1415927f / 2.0f, d.x), 0.01f)
      << "two goals, each a 1/8 turn in its second, turn the one direction a quarter";
  EXPECT_NEAR(d.length(), 1.0f, 1e-4f);
  EXPECT_TRUE(brain().is_jockeying());
  EXPECT_GT((tester->get_abs_position() - vector3d{0.0f, 0.0f, 0.0f}).length(), 0.2f) << "it stepped";
}

TEST_F(dev_test_goal, the_path_test_walks_to_the_hero_after_fifteen_seconds_and_waits_again)
{
  auto* g = take<path_test_ai_goal>("path_test:\nchunkend", "PATH_TEST");
  place(the_hero, {0.0f, 0.0f, 3.0f});
  // 449 frames are 14.97 s, one frame short of the wait; two more reach 15.03 s.
  run(449, frame);
  EXPECT_FALSE(g->going) << "waiting";
  run(2, frame);
  EXPECT_TRUE(g->going);
  EXPECT_NEAR(brain().get_locomotion()->get_destination().z, 3.0f, 0.01f);
  // Stops on the frame the walk ends, before the restarted wait_timer has run down by more than
  // the tenth allowed below.
  for (int n = 0; n < 200 && g->going; ++n)
    run(1, frame);
  EXPECT_FALSE(g->going) << "arrived";
  EXPECT_NEAR(g->wait_timer, 15.0f, 0.1f);
  EXPECT_LT((tester->get_abs_position() - the_hero->get_abs_position()).length(), 2.5f);
}

TEST_F(dev_test_goal, the_gun_test_alternates_bursts_and_streams_three_seconds_after_each_volley)
{
  gun* right = carry_gun("r_gun");
  right->reload_time = 0.2f;
  right->ammo_per_clip = right->ammo_in_clip = 100;
  // Zero damage keeps the shots from wearing down the hero, whose presence as threat gives this
  // goal its vote.
  right->damage = 0;
  const auto used = [&] { return 100 - right->ammo_in_clip; };
  auto* g = take<gun_test_ai_goal>("gun_test:\nchunkend", "GUN_TEST");
  brain().set_current_threat(the_hero);
  run_with_guns(1);
  EXPECT_TRUE(right->is_targeting()) << "its targeting switched on";
  run_with_guns(88);
  EXPECT_EQ(used(), 0) << "not before 3 s";
  int frames = 0;
  // The first two frames cross the 3 s mark so that the volley has begun; without them has_actions
  // would end the loop at once.
  for (run_with_guns(2); g->has_actions(); run_with_guns(1))
    ++frames;
  EXPECT_EQ(used(), 3) << "a 3-shot burst";
  run_with_guns(88);
  EXPECT_EQ(used(), 3) << "nothing for 3 s after the burst ended";
  frames = 0;
  for (run_with_guns(3); g->has_actions(); run_with_guns(1))
    ++frames;
  EXPECT_GT(used(), 6) << "a stream at the gun's pace";
  EXPECT_GT(frames, 30) << "for a while";
  const int after_stream = used();
  run_with_guns(89);
  EXPECT_EQ(used(), after_stream);
  // 89 and 21 frames make 110: 90 for the pause, and 20 that hold three shots even at 0.2 s, or
  // six frames, apart.
  run_with_guns(21);
  EXPECT_EQ(used(), after_stream + 3) << "a burst again";

  the_hero->damage_ifc()->apply_damage(tester, 1000, DAMAGE_MELEE, ZEROVEC, YVEC, 0, pstring(), ZEROVEC);
  run_with_guns(10);
  EXPECT_FALSE(right->is_targeting()) << "off when the goal leaves service";
}

TEST_F(dev_test_goal, the_gun_test_with_neither_gun_only_idles)
{
  auto* g = take<gun_test_ai_goal>("gun_test:\nchunkend", "GUN_TEST");
  brain().set_current_threat(the_hero);
  // 200 frames are 6.7 s, time for two 3 s waits to pass without a fire action being taken.
  run(200, frame);
  EXPECT_TRUE(g->is_in_service());
  EXPECT_FALSE(g->has_actions());
  EXPECT_EQ(fire_gun_ai_action::used_count(), 0u);
}

TEST_F(dev_test_goal, the_anim_test_sweeps_two_weights_between_the_ends_and_needs_both_flights)
{
  animate(disc, tester, {{"IDLE", 1.0f}, {"FLY_ASCEND", 1.0f}, {"FLY_FORWARD", 1.0f}});
  auto* g = take<anim_test_ai_goal>("anim_test:\nchunkend", "ANIM_TEST");
  run(1, frame);
  ASSERT_NE(tester->get_anim_tree(anim_test_ai_goal::blend_slot), nullptr);
  run(149, frame);
  EXPECT_NEAR(g->blend_a, 0.5f, 0.01f);
  EXPECT_NEAR(g->blend_a + g->blend_b, 1.0f, 1e-4f);
  // 310 frames are 10.33 s. At 0.1 a second blend_a is down to 0 after 10 s, and the third of a
  // second upward gives about 0.03, inside the tolerance.
  run(160, frame);
  EXPECT_NEAR(g->blend_a, 0.05f, 0.02f) << "held at 0 after 10 s, then back up";
  EXPECT_GT(g->blend_speed_a, 0.0f);
  EXPECT_LT(g->blend_speed_b, 0.0f);

  entity* lone = fighter("LONE", {3.0f, 0.0f, 0.0f});
  animate(disc, lone, {{"IDLE", 1.0f}, {"FLY_ASCEND", 1.0f}});
  read_goals(lone, "anim_test:\nchunkend", "lone.txt");
  run(2, frame);
  EXPECT_EQ(lone->get_anim_tree(anim_test_ai_goal::blend_slot), nullptr) << "one flight missing: nothing plays";
}

TEST_F(dev_test_goal, the_drive_test_holds_the_hero_off_while_in_service_and_works_its_buttons)
{
  brain().set_locomotion(std::make_unique<ai_locomotion_fly>(&brain()));
  auto* g = take<drive_test_ai_goal>("drive_test:\nchunkend", "DRIVE_TEST");
  run(1, frame);
  ASSERT_TRUE(g->is_in_service());
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 1);
  control_deltas[191] = 1.0f;
  run(1, frame);
  EXPECT_TRUE(brain().is_driving()) << "the drive button";
  // A delta marks the frame of the press, so it returns to 0 before the next frame and the button
  // counts once.
  control_deltas[191] = 0.0f;
  control_deltas[188] = 1.0f;
  run(1, frame);
  EXPECT_TRUE(brain().newtonian_physics_engaged()) << "the physics button flips it";
  control_deltas[188] = 0.0f;
  // Negative on this axis is the forward push. The value sits exactly on the limit, so the goal's
  // comparison must include equality.
  control_states[194] = -0.25f;
  run(1, frame);
  EXPECT_NE(g->forward_thruster, 0u) << "a push of exactly a quarter counts";
  EXPECT_EQ(g->back_thruster, 0u);
  control_states[194] = 0.0f;
  control_deltas[188] = 1.0f;
  run(1, frame);
  EXPECT_FALSE(brain().newtonian_physics_engaged()) << "pressed again, it is off";
  control_deltas[188] = 0.0f;
  control_deltas[184] = 1.0f;
  run(1, frame);
  EXPECT_FALSE(brain().is_driving()) << "the end button";

  g->going_out_of_service();
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0);
  g->going_out_of_service();
  EXPECT_EQ(the_hero->ai_ifc()->get_disable_count(), 0) << "never below 0";
}

TEST_F(dev_test_goal, the_drive_test_tilts_its_drive_up_and_down_with_the_stick_s_vertical_axis)
{
  brain().set_locomotion(std::make_unique<ai_locomotion_fly>(&brain()));
  take<drive_test_ai_goal>("drive_test:\nchunkend", "DRIVE_TEST");
  control_deltas[191] = 1.0f;
  run(1, frame);
  control_deltas[191] = 0.0f;
  ASSERT_TRUE(brain().is_driving());
  const struct
  {
    // Value of control 194. The expected direction is (0, 2v, 1) made unit: 0.5 gives (0, 1, 1)
    // over root 2, and -1 gives (0, -2, 1) over root 5, or -0.8944 and 0.4472.
    float v;
    vector3d dir;
  } rows[] = {
      {0.0f, {0.0f, 0.0f, 1.0f}},
      {0.5f, {0.0f, 0.70710677f, 0.70710677f}},
      {-1.0f, {0.0f, -0.89442719f, 0.44721360f}},
  };
  for (const auto& r : rows)
  {
    control_states[194] = r.v;
    run(1, frame);
    const vector3d d = brain().get_locomotion()->get_drive_dir();
    EXPECT_NEAR(d.x, r.dir.x, 1e-4f) << r.v;
    EXPECT_NEAR(d.y, r.dir.y, 1e-4f) << "forward plus twice the axis upward, made unit: " << r.v;
    EXPECT_NEAR(d.z, r.dir.z, 1e-4f) << r.v;
  }
}

namespace
{
// count_zip is installed as a plain function pointer and can capture nothing, so its results are
// kept at file level.
int zip_calls = 0;
float zip_hit_height = 0.0f;
ai_action* count_zip(ai_goal*, const zip_line_setup& s)
{
  ++zip_calls;
  zip_hit_height = s.line.hit_point.y;
  EXPECT_FLOAT_EQ(s.zip_speed, 25.0f);
  EXPECT_FLOAT_EQ(s.line_speed, 15.0f);
  EXPECT_EQ(s.zipper, nullptr);
  return nullptr;
}
} // namespace

TEST_F(dev_test_goal, the_zip_test_zips_up_to_the_ceiling_after_five_seconds_then_every_three)
{
  zip_calls = 0;
  auto* saved = g_ai_service_hooks.acquire_zip_line;
  g_ai_service_hooks.acquire_zip_line = count_zip;
  take<zip_test_ai_goal>("zip_test:\nchunkend", "ZIP_TEST");
  // 148 frames are 4.93 s and 151 are 5.03 s, on either side of the first request. Another 92 end
  // at 8.1 s, just past the second at 8 s, although the first one got a null action.
  run(148, frame);
  EXPECT_EQ(zip_calls, 0);
  run(3, frame);
  EXPECT_EQ(zip_calls, 1);
  EXPECT_NEAR(zip_hit_height, 4.0f, 0.05f) << "the room's ceiling";
  run(92, frame);
  EXPECT_EQ(zip_calls, 2);
  g_ai_service_hooks.acquire_zip_line = saved;
}

TEST_F(dev_test_goal, the_cover_test_stays_without_a_cover_point)
{
  take<cover_test_ai_goal>("cover_test:\nchunkend", "COVER_TEST");
  brain().set_reached_dest(true);
  the_hero->ai_ifc()->set_current_threat(tester);
  ASSERT_FALSE(brain().get_attackers().empty());
  run(30, frame);
  // The tester began at the origin, so its distance from there is how far it strayed in one
  // second.
  EXPECT_LT(tester->get_abs_position().length(), 0.01f);
}
