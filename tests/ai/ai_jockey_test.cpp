/*
 * Exercises short steps in a chosen direction (jockeying) and direction-driven movement of the
 * locomotion kinds. The helpers build a mover, hand it an animation table and advance its brain; a
 * test then asks for a step or a drive and reads back the animation slot, the blend weights or the
 * position. Steps play in jockey_slot, while walking and driving use facing_slot. Some tests link
 * a second entity as driver, which has to start and stop its own prefixed animations together with
 * the mover. Animations must be given before the step or drive that should play them.
 */
#include "ai/ai_links.h"
#include "ai/ai_locomotion_direct.h"
#include "ai/ai_locomotion_walk.h"
#include "ai_route_fixture.h"
#include "core/script_handle.h"
#include "entity/anim/entity_anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr float degree = std::numbers::pi_v<float> / 180.0f;

// A unit direction the angle to the left of +z (negative: to the right).
vector3d toward(float degrees) { return {-std::sin(degrees * degree), 0.0f, std::cos(degrees * degree)}; }

// Builds one entry per jockey name plus RUN and WALK, each with a lower-case file name. With the
// prefix "VEH_" the entry "VEH_RUN" maps to "veh_run", so a test that reads the file name back can
// tell a driver's animation from the mover's own.
std::vector<anim_info_source::anim> jockey_table(const std::string& prefix = "")
{
  std::vector<anim_info_source::anim> anims;
  for (const char* name : ai_locomotion::jockey_anims)
  {
    std::string file = prefix + name;
    // std::tolower is undefined for negative values other than EOF, and char may be signed, hence
    // the step through unsigned char.
    for (char& c : file)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    anims.push_back({prefix + name, {{1, file, {}}}});
  }
  anims.push_back({prefix + "RUN", {{1, prefix == "" ? "run" : "veh_run", {}}}});
  anims.push_back({prefix + "WALK", {{1, prefix == "" ? "walk" : "veh_walk", {}}}});
  return anims;
}

class ai_jockey : public ai_floor
{
protected:
  // A base-kind mover facing +z with every jockey animation.
  ai_locomotion* jockey_mover()
  {
    ai_locomotion* l = mover<ai_locomotion>("J", {0.0f, 0.0f, 0.0f});
    give_animations(disc, l->get_my_entity(), jockey_table());
    return l;
  }
  // Makes sure the brain has a goal of its own, scored 0.5, before it advances. The lookup by name
  // keeps repeated calls from adding the goal again.
  static void frame(ai_locomotion* l, float dt)
  {
    ai_interface* ai = l->get_my_entity()->ai_ifc();
    if (!ai->get_goal(pstring("BUSY")))
      ai->add_goal(std::make_unique<scored_goal>(ai, "BUSY", 0.5f));
    ai->frame_advance(dt);
  }
};

class ai_jockey_room : public ai_jockey
{
protected:
  void SetUp() override { load(box_room_terrain()); }
};
} // namespace

// The indices go round to the right in steps of 45 degrees: 0 forward, 1 forward right, 2 right, 4
// behind, 6 left, 7 forward left. A direction is split between its two neighbours by angle: 60
// right is 15 past index 1, so the side gets 15/45 = 1/3 and the diagonal 2/3. Without diagonals
// the neighbours lie 90 apart, so 60 left gives 30/90 to forward and 60/90 to left. An unblended
// step plays the heavier one.
TEST_F(ai_jockey, the_step_direction_chooses_the_jockey_animation)
{
  struct jockey_case
  {
    float degrees;
    bool diagonals;
    const char* plays;
    int primary;
    int secondary;
    const char* what;
  };
  // Primary and secondary name the sector, not the winner: 75 right is still 1 and 2 although 2
  // plays.
  const jockey_case cases[] = {
      {0.0f, true, "jockey_f", 0, 7, "along the facing"},
      {-60.0f, true, "jockey_fr", 1, 2, "60 right: weights 2/3 diagonal, 1/3 side"},
      {-75.0f, true, "jockey_r", 1, 2, "75 right: the side's 2/3 wins"},
      {60.0f, true, "jockey_fl", 7, 6, "60 left"},
      {-170.0f, true, "jockey_b", 3, 4, "behind, a little right"},
      {60.0f, false, "jockey_l", 0, 6, "without diagonals 60 left: 1/3 forward, 2/3 left"},
      {-45.0f, false, "jockey_r", 0, 2, "an exact tie plays the secondary"},
      {-120.0f, false, "jockey_r", 2, 4, "120 right: 2/3 side"},
  };
  for (const jockey_case& c : cases)
  {
    // A new mover for each case, so that neither the diagonal flag nor a running step carries over
    // from the case before.
    ai_locomotion* l = jockey_mover();
    l->use_45_jockey_anims = c.diagonals;
    l->jockey_dir_time(toward(c.degrees), 1.0f);
    ASSERT_TRUE(l->is_jockeying()) << c.what;
    EXPECT_EQ(playing(l->get_my_entity(), ai_locomotion::jockey_slot), c.plays) << c.what;
    EXPECT_EQ(l->get_jockey_anim(), c.primary) << c.what;
    EXPECT_EQ(l->get_prev_jockey_anim(), c.secondary) << c.what;
    l->stop_jockey();
    EXPECT_EQ(playing(l->get_my_entity(), ai_locomotion::jockey_slot), "") << c.what;
    EXPECT_EQ(l->get_jockey_anim(), ai_locomotion::no_jockey_anim);
  }
}

// The weights follow from the angle within the sector: 80 right is 35 past the diagonal at 45, so
// the side weighs 35/45. 100 right has left that sector for the one between 90 and 135, where
// index 3 gets 10/45.
TEST_F(ai_jockey, a_blended_step_reweights_within_a_sector_and_starts_a_new_blend_across_one)
{
  ai_locomotion* l = jockey_mover();
  entity* e = l->get_my_entity();
  l->blended_jockey = true;
  l->jockey_dir_time(toward(-60.0f), 5.0f);
  entity_anim_tree* t = e->get_anim_tree(ai_locomotion::jockey_slot);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->is_blended());
  EXPECT_NEAR(t->get_weight_a(), 2.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(t->get_weight_b(), 1.0f / 3.0f, 1e-4f);
  // A time other than zero, so that the check after the sector change can tell a carried-over time
  // from a fresh start.
  t->set_time(1.25f);
  l->adjust_jockey_animation(toward(-80.0f), 0.0f);
  EXPECT_EQ(e->get_anim_tree(ai_locomotion::jockey_slot), t) << "the same sector: the same tree";
  EXPECT_NEAR(t->get_weight_b(), 35.0f / 45.0f, 1e-4f);
  l->adjust_jockey_animation(toward(-100.0f), 0.0f);
  entity_anim_tree* next = e->get_anim_tree(ai_locomotion::jockey_slot);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(l->get_jockey_anim(), 2);
  EXPECT_EQ(l->get_prev_jockey_anim(), 3);
  EXPECT_NEAR(next->get_control_a().time, 1.25f, 1e-4f) << "the new blend starts from the old tree's time";
  EXPECT_NEAR(next->get_weight_b(), 10.0f / 45.0f, 1e-4f);
}

TEST_F(ai_jockey, a_driver_plays_the_same_steps_under_the_vehicle_name)
{
  ai_locomotion* l = jockey_mover();
  entity* driver = character("DRIVER", {0.0f, 0.0f, 3.0f});
  give_animations(disc, driver, jockey_table("VEH_"));
  // The link is filled in by hand instead of by mounting. Its name is the prefix of the driver's
  // animations: "VEH" and a step to the forward right give "veh_jockey_fr".
  vehicle_interface* link = l->get_my_entity()->ai_ifc()->create_vehicle_ifc();
  link->name = stringx("VEH");
  link->driver = script_handles::of(driver);
  l->jockey_dir_time(toward(-60.0f), 1.0f);
  EXPECT_EQ(playing(driver, ai_locomotion::jockey_slot), "veh_jockey_fr");
  l->stop_jockey();
  EXPECT_EQ(playing(driver, ai_locomotion::jockey_slot), "") << "killed with the character's";
  // The same step once more, now blended: the driver's tree must get the mover's weights, not just
  // the heavier animation.
  l->blended_jockey = true;
  l->jockey_dir_time(toward(-60.0f), 1.0f);
  const entity_anim_tree* t = driver->get_anim_tree(ai_locomotion::jockey_slot);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->is_blended());
  EXPECT_NEAR(t->get_weight_b(), 1.0f / 3.0f, 1e-4f);
}

TEST_F(ai_jockey, a_direct_step_moves_by_code_and_ends_on_arrival_time_out_or_at_once)
{
  auto* l = mover<ai_locomotion_direct>("D", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  l->jockey_to({0.0f, 0.0f, 3.0f});
  ASSERT_TRUE(l->is_jockeying());
  EXPECT_NEAR(e->get_abs_position().z, 0.0f, 1e-6f) << "no step in the frame it starts";
  int frames = 0;
  // The frame cap turns a step that does not end into a failed check instead of a hang.
  while (l->is_jockeying() && frames < 100)
  {
    frame(l, 0.05f);
    ++frames;
    // Each frame covers 0.05 s * 2 units/s = 0.1. The frame that ends the step is left out here
    // and covered by the looser arrival check below.
    if (l->is_jockeying())
      EXPECT_NEAR(e->get_abs_position().z, 0.1f * static_cast<float>(frames), 1e-4f) << frames;
  }
  EXPECT_FALSE(l->is_jockeying());
  EXPECT_LE(std::fabs(e->get_abs_position().z - 3.0f), 0.2f + 1e-4f);

  // 0.175 s lies between three frames (0.15 s) and four (0.20 s), so rounding in the summed time
  // can not change the frame in which the step ends.
  l->jockey_dir_time({1.0f, 0.0f, 0.0f}, 0.175f);
  for (int i = 0; i < 3; ++i)
    frame(l, 0.05f);
  EXPECT_TRUE(l->is_jockeying());
  frame(l, 0.05f);
  EXPECT_FALSE(l->is_jockeying()) << "its time is up";

  l->jockey_to(e->get_abs_position() + vector3d{0.04f, 0.0f, 0.0f});
  EXPECT_FALSE(l->is_jockeying()) << "0.04 away: there already";
  l->jockey_dir_time({1.0f, 0.0f, 0.0f}, 0.0f);
  EXPECT_FALSE(l->is_jockeying()) << "no time";
  // The destination is far enough away that the walk is still under way when the step is asked
  // for.
  e->ai_ifc()->goto_position({0.0f, 0.0f, 20.0f}, 0.5f, false, false, false);
  l->jockey_dir_time({1.0f, 0.0f, 0.0f}, 1.0f);
  EXPECT_FALSE(l->is_jockeying()) << "not while walking to a destination";
}

TEST_F(ai_jockey, a_walker_close_to_its_point_stops_steering_and_gives_up_without_progress)
{
  auto* l = mover<ai_locomotion_walk>("W", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  l->jockey_to({0.0f, 0.0f, 0.9f});
  ASSERT_TRUE(l->is_jockeying());
  int frames = 0;
  while (l->is_jockeying() && frames < 100)
  {
    frame(l, 0.1f);
    ++frames;
  }
  // Seven frames make 0.7 s, which is still allowed; the eighth makes 0.8 s and passes the limit.
  EXPECT_EQ(frames, 8) << "no progress for more than 0.75 s";
  EXPECT_NEAR(e->get_abs_position().z, 0.0f, 1e-6f) << "within 1 it is not moved any more";
}

TEST_F(ai_jockey_room, a_direct_step_into_a_wall_slides_along_it)
{
  auto* l = mover<ai_locomotion_direct>("D", {4.7f, 1.0f, 0.0f});
  entity* e = l->get_my_entity();
  // At 2 units/s the ten frames cover 1 unit, about 0.71 along each axis. Unhindered, x would
  // reach about 5.4, so staying below 5 shows the wall at work, while z must still pass 0.5.
  l->jockey_dir_time(normalized(vector3d{1.0f, 0.0f, 1.0f}), 1.0f);
  for (int i = 0; i < 10; ++i)
    frame(l, 0.05f);
  EXPECT_LT(e->get_abs_position().x, 5.0f) << "not into the wall";
  EXPECT_GT(e->get_abs_position().z, 0.5f) << "but along it";
}

TEST_F(ai_jockey, driving_starts_once_turns_toward_new_directions_and_ends_with_a_destination)
{
  auto* l = mover<ai_locomotion_walk>("W", {0.0f, 0.0f, 0.0f});
  entity* e = l->get_my_entity();
  give_animations(disc, e, jockey_table());
  ai_interface* ai = e->ai_ifc();
  ai->begin_drive(true);
  ASSERT_TRUE(l->is_driving());
  EXPECT_TRUE(l->is_in_service());
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "run");
  entity_anim_tree* running_tree = e->get_anim_tree(ai_locomotion::facing_slot);
  // The time serves as a marker: a restarted animation would lose it, so finding 0.5 again shows
  // that the repeated begin_drive(true) left the tree alone.
  running_tree->set_time(0.5f);
  ai->begin_drive(true);
  EXPECT_NEAR(e->get_anim_tree(ai_locomotion::facing_slot)->get_control_a().time, 0.5f, 1e-5f)
      << "a second start changes nothing";
  ai->begin_drive(false);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "walk") << "restarted walking";

  // Without a moving animation the code drives it.
  e->kill_anim(ai_locomotion::facing_slot);
  ai->set_drive_dir({1.0f, 0.0f, 0.0f});
  EXPECT_TRUE(l->is_facing()) << "a turn toward the new direction";
  // One second in all, enough for the quarter turn from +z to +x and for some driving after it.
  for (int i = 0; i < 20; ++i)
    frame(l, 0.05f);
  EXPECT_NEAR(e->get_abs_po().get_facing().x, 1.0f, 1e-3f);
  EXPECT_GT(e->get_abs_position().x, 0.5f) << "and it drives along it";
  EXPECT_NEAR(l->get_drive_dir().x, 1.0f, 1e-6f);

  ai->goto_position(e->get_abs_position() + vector3d{0.0f, 0.0f, 5.0f}, 0.5f, false, false, false);
  EXPECT_FALSE(l->is_driving()) << "any new destination ends the drive";
}

TEST_F(ai_jockey, a_ground_vehicle_walks_its_driver_in_step_and_stops_it_with_itself)
{
  const struct
  {
    const char* name;
    bool walk;
    float driver_scale;
  } cases[] = {{"WALKER", true, 1.5f}, {"DIRECT", false, 1.0f}};
  for (const auto& c : cases)
  {
    // The cast gives both branches a common type, since pointers to two different derived classes
    // do not convert to each other. The cases stand 4 apart and have their own names because both
    // live in the same level.
    ai_locomotion* l = c.walk ? static_cast<ai_locomotion*>(mover<ai_locomotion_walk>(c.name, {-2, 0, 0}))
                              : mover<ai_locomotion_direct>(c.name, {2, 0, 0});
    entity* e = l->get_my_entity();
    give_animations(disc, e, jockey_table());
    const std::string rider = std::string(c.name) + "_RIDER";
    entity* driver = character(rider.c_str(), e->get_abs_position() + vector3d{0.0f, 0.0f, -3.0f});
    give_animations(disc, driver, jockey_table("VEH_"));
    vehicle_interface* link = e->ai_ifc()->create_vehicle_ifc();
    link->name = stringx("VEH");
    link->driver = script_handles::of(driver);
    // Set before the walk starts, so that the driver's animation can take it over as it begins:
    // 1.5 for the walking kind, while the direct kind leaves the driver at 1.
    l->set_speed_modifier(1.5f);
    ASSERT_TRUE(e->ai_ifc()->goto_position(e->get_abs_position() + vector3d{0, 0, 10}, 0.5f, false, false, false));
    EXPECT_EQ(playing(driver, ai_locomotion::facing_slot), "veh_walk") << c.name;
    const entity_anim_tree* t = driver->get_anim_tree(ai_locomotion::facing_slot);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_FLOAT_EQ(t->get_control_a().timescale, c.driver_scale) << c.name << ": the walk alone scales its time";
    l->going_out_of_service();
    EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "") << c.name;
    EXPECT_EQ(playing(driver, ai_locomotion::facing_slot), "") << c.name << ": killed with the vehicle's";
  }
}
