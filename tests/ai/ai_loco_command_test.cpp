/*
 * Runs pooled movement commands against a character and checks how it turns, moves and animates. A
 * test takes a command from its pool with acquire, gives it a goal with setup, then calls
 * going_into_service, process until it returns true, going_out_of_service and release, in that
 * order. The two service calls receive the neighbouring command or null, which decides whether an
 * animation is handed on or stopped. The pools and the zip-line hook are process-wide, so tests
 * give their commands back and the fixture clears the hook.
 */
#include "ai/ai_loco_command.h"
#include "ai/ai_locomotion_walk.h"
#include "ai_route_fixture.h"
#include "entity/entity_placement.h"
#include "hero/zip_line_ai_action.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class ai_commands : public ai_floor
{
protected:
  // Clears the process-wide hook even when an ASSERT leaves a test early, so no later test finds
  // zip-line actions it did not install.
  ~ai_commands() override { g_ai_service_hooks.acquire_zip_line = nullptr; }

  ai_locomotion* owner_with_anims()
  {
    ai_locomotion* l = mover<ai_locomotion>("C", {0.0f, 0.0f, 0.0f});
    give_animations(disc, l->get_my_entity(),
                    {{"RUN", {{1, "run", {}}}},
                     {"WALK", {{1, "walk", {}}}},
                     {"RUN_WALL", {{1, "run_wall", {}}}},
                     {"FACING", {{1, "facing", {}}}}});
    return l;
  }
  static goto_ai_loco_command* new_goto(ai_locomotion* l, const vector3d& dest, bool run, float radius)
  {
    goto_ai_loco_command* g = goto_ai_loco_command::acquire(l);
    g->setup(dest, run, radius, true, stringx("RUN"), stringx("WALK"), stringx("RUN_WALL"), stringx("WALK_WALL"));
    return g;
  }
  static void stand_on_wall(entity* e)
  {
    // The facing becomes +y and the up axis +x, as on a wall whose normal is +x, while the
    // position stays where it was.
    e->set_rel_po(po(vector3d{0.0f, 1.0f, 0.0f}, vector3d{1.0f, 0.0f, 0.0f}, e->get_abs_position()));
    e->dirty_family(false);
  }
};
} // namespace

TEST_F(ai_commands, pools_give_back_the_same_command_and_refuse_to_free_while_brains_exist)
{
  ai_locomotion* l = mover<ai_locomotion>("C", {0.0f, 0.0f, 0.0f});
  // Counted before the first acquire. The +1 below holds only if that acquire adds a new object,
  // since taking one from this list and giving it back would leave the count as it was.
  const std::size_t free_zips = zip_ai_loco_command::free_zip_ai_loco_command.size();
  zip_ai_loco_command* z = zip_ai_loco_command::acquire(l);
  EXPECT_EQ(z->get_owner(), l);
  EXPECT_EQ(zip_ai_loco_command::used_zip_ai_loco_command.front(), z);
  z->release();
  EXPECT_EQ(zip_ai_loco_command::free_zip_ai_loco_command.size(), free_zips + 1);
  EXPECT_EQ(zip_ai_loco_command::acquire(l), z) << "the same object again";
  z->release();
  // A second release has to change nothing: an object listed twice as free could be handed to two
  // users at once.
  const std::string twice = reports_of([&] { z->release(); });
  EXPECT_NE(twice.find("Tried to release an unused ai_action"), std::string::npos) << twice;
  EXPECT_EQ(zip_ai_loco_command::free_zip_ai_loco_command.size(), free_zips + 1) << "the lists are unchanged";
  const std::size_t lists = ai_loco_command::registered_lists();
  const std::string early = reports_of([] { ai_loco_command::release_ai_caches(); });
  EXPECT_NE(early.find("Tried to release AI caches when there are AI's still about!"), std::string::npos);
  EXPECT_EQ(ai_loco_command::registered_lists(), lists) << "nothing freed";
}

TEST_F(ai_commands, a_goto_hands_its_animation_to_a_following_goto_and_a_facing_stops_it)
{
  ai_locomotion* l = owner_with_anims();
  entity* e = l->get_my_entity();
  goto_ai_loco_command* first = new_goto(l, {0.0f, 0.0f, 5.0f}, true, 1.0f);
  goto_ai_loco_command* second = new_goto(l, {0.0f, 0.0f, 9.0f}, true, 1.0f);
  first->going_into_service(nullptr);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "run");
  entity_anim_tree* t = e->get_anim_tree(ai_locomotion::facing_slot);
  // The time serves as a mark: a clip started again would not stand at 1, so reading it after the
  // hand-over tells the kept tree from a new one with the same name.
  t->set_time(1.0f);
  // The outgoing command is told its successor first and leaves the clip alone for another goto;
  // the successor then sees its predecessor and does not restart it.
  first->going_out_of_service(second);
  second->going_into_service(first);
  EXPECT_NEAR(e->get_anim_tree(ai_locomotion::facing_slot)->get_control_a().time, 1.0f, 1e-5f) << "kept running";
  facing_ai_loco_command* turn = facing_ai_loco_command::acquire(l);
  turn->setup_dir({1.0f, 0.0f, 0.0f}, 5.0f);
  second->going_out_of_service(turn);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "") << "another kind follows: stopped";
  turn->going_into_service(second);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "facing");
  for (ai_loco_command* c : {static_cast<ai_loco_command*>(first), static_cast<ai_loco_command*>(second),
                             static_cast<ai_loco_command*>(turn)})
    c->release();
}

TEST_F(ai_commands, a_goto_steers_to_its_point_finishes_there_and_switches_animation_between_surfaces)
{
  ai_locomotion* l = owner_with_anims();
  entity* e = l->get_my_entity();
  e->ai_ifc()->goto_position({3.0f, 0.0f, 3.0f}, 1.0f, true, false, false);
  goto_ai_loco_command* g = new_goto(l, {3.0f, 0.0f, 3.0f}, true, 1.0f);
  g->going_into_service(nullptr);
  EXPECT_FALSE(g->process(0.05f));
  EXPECT_LT(yaw_of(e->get_abs_po().get_facing()), 0.0f);
  EXPECT_GT(e->get_abs_po().get_facing().x, 0.0f) << "turning right, toward +x";
  // The surface changes between two frames without a new setup, so process itself must choose the
  // clip for the current up axis.
  stand_on_wall(e);
  EXPECT_FALSE(g->process(0.05f));
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "run_wall") << "the wall's run in the same frame";
  e->set_rel_po(po_identity_matrix);
  place(e, {2.9f, 0.0f, 2.9f});
  EXPECT_TRUE(g->process(0.05f)) << "arrived";
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "run");
  g->going_out_of_service(nullptr);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "");
  g->release();
}

TEST_F(ai_commands, near_its_final_destination_a_goto_turns_toward_its_point_at_the_plain_rate)
{
  struct near_case
  {
    float target_degrees;
    const char* what;
  };
  int n = 0;
  for (const near_case c : {near_case{60.0f, "to the left"}, near_case{-60.0f, "to the right"}})
  {
    ai_locomotion* l = mover<ai_locomotion>(n++ == 0 ? "N1" : "N2", {0.0f, 0.0f, 0.0f});
    entity* e = l->get_my_entity();
    // The final destination lies inside the command's radius: q = 0.25 - 0.75 is not above
    // 0, where 1 + 1/q would be negative.
    e->ai_ifc()->goto_position({0.0f, 0.0f, 0.5f}, 0.2f, true, false, false);
    // Positive yaw leads toward -x, hence the minus in front of the sine below: 60 degrees gives
    // the point (-4.33, 0, 2.5).
    const float a = c.target_degrees * 3.14159265f / 180.0f;
    // The radius squares to 0.75, so q is -0.5 and 1 + 1/q is -1. A turn scaled by that would keep
    // its size and change sides, which is why sign and size are checked apart.
    goto_ai_loco_command* g = new_goto(l, {-std::sin(a) * 5.0f, 0.0f, std::cos(a) * 5.0f}, true, 0.8660254f);
    g->going_into_service(nullptr);
    g->process(0.05f);
    const float turned = yaw_of(e->get_abs_po().get_facing());
    EXPECT_EQ(turned > 0.0f, c.target_degrees > 0.0f) << c.what;
    EXPECT_NEAR(std::fabs(turned), 0.05f * l->max_turn_rate, 1e-4f) << c.what << ": one frame at the turn rate";
    g->going_out_of_service(nullptr);
    g->release();
    e->destroy_ai_ifc();
  }
}

TEST_F(ai_commands, a_pathed_goto_follows_the_navigation_path_and_then_arrives_at_the_destination)
{
  // Squares are 2 wide and start at (-4, -4). Column 2, x from 0 to 2, exists only in row 3, z
  // from 2 to 4, so the straight way from x = -3 to x = 3 at z = -3 is cut and the path must go
  // round through z of at least 2.
  world->set_polypath(grid_mesh(4, 2.0f, {-4.0f, 0.0f, -4.0f}, [](int i, int j) { return i != 2 || j == 3; }));
  auto* l = mover<ai_locomotion_walk>("P", {-3.0f, 0.0f, -3.0f});
  entity* e = l->get_my_entity();
  ASSERT_TRUE(e->ai_ifc()->goto_position({3.0f, 0.0f, -3.0f}, 0.5f, false, true, false));
  ASSERT_TRUE(l->is_on_goto_path());
  // The mode leaves service after it has planned the path, so that the command alone steers along
  // it.
  l->going_out_of_service();
  auto* g = pathed_goto_ai_loco_command::acquire(l);
  g->setup({3.0f, 0.0f, -3.0f}, false, 0.5f, true, stringx("RUN"), stringx("WALK"), stringx("RUN_WALL"),
           stringx("WALK_WALL"));
  g->going_into_service(nullptr);
  EXPECT_EQ(g->get_type(), pstring("PATH_GOTO"));
  // It walks a quarter unit a frame toward the point the command steers to, past a waypoint as
  // a walker does, and stops at the destination.
  bool done = false;
  int frames = 0;
  bool went_round = false;
  while (!done && frames++ < 200)
  {
    done = g->process(0.05f);
    EXPECT_FALSE(done && l->is_on_goto_path()) << "never finished while the path lasts";
    const vector3d to = g->get_dest() - e->get_abs_position();
    // Only the last point stops the walker exactly. At a waypoint it takes the full step, since
    // the path still lasts.
    const bool stop = !l->is_on_goto_path() && to.length() <= 0.25f;
    place(e, e->get_abs_position() + (stop ? to : normalized(to) * 0.25f));
    const vector3d p = e->get_abs_position();
    // The margin of 0.1 lets it walk along the edges at x = 0 and x = 2, where the neighbouring
    // squares still carry it.
    EXPECT_FALSE(p.x > 0.1f && p.x < 1.9f && p.z < 2.0f) << "not over the missing squares";
    went_round = went_round || (p.x > 0.1f && p.x < 1.9f && p.z >= 2.0f);
  }
  EXPECT_TRUE(went_round);
  EXPECT_TRUE(done) << "at the destination";
  EXPECT_FALSE(l->is_on_goto_path());
  g->going_out_of_service(nullptr);
  g->release();
}

TEST_F(ai_commands, a_facing_command_turns_at_its_rate_and_has_nothing_to_face_along_the_normal)
{
  ai_locomotion* l = owner_with_anims();
  entity* e = l->get_my_entity();
  facing_ai_loco_command* f = facing_ai_loco_command::acquire(l);
  // A negative rate counts by its size: 2 radians a second over 0.1 seconds is 0.2. The quarter
  // turn of 1.5708 takes seven such steps, 1.4, and a last one of about 0.17.
  f->setup_dir({1.0f, 0.0f, 0.0f}, -2.0f);
  f->going_into_service(nullptr);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "facing");
  EXPECT_FALSE(f->process(0.1f));
  EXPECT_NEAR(std::fabs(yaw_of(e->get_abs_po().get_facing())), 0.2f, 1e-4f) << "the rate's size, 0.2 a frame";
  int frames = 1;
  while (!f->process(0.1f) && frames++ < 50)
    ;
  EXPECT_NEAR(e->get_abs_po().get_facing().x, 1.0f, 1e-4f) << "the last step is exactly what was left";
  f->going_out_of_service(nullptr);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "");

  // Tilted from the up axis by atan(0.05), about 2.9 degrees, so what is left in the plane is too
  // short to give a facing.
  f->setup_dir(normalized(vector3d{0.05f, 1.0f, 0.0f}), 2.0f);
  f->going_into_service(nullptr);
  EXPECT_EQ(playing(e, ai_locomotion::facing_slot), "") << "within 5.73 degrees of the normal: no animation";
  EXPECT_TRUE(f->process(0.1f)) << "and done at once";
  f->going_out_of_service(nullptr);
  f->release();
}

TEST_F(ai_commands, a_zip_carries_the_character_to_its_landing_with_an_action_of_the_disable_goal_before_any_vote)
{
  ai_locomotion* l = mover<ai_locomotion>("Z", {0.0f, 2.0f, 0.0f});
  entity* e = l->get_my_entity();
  g_ai_service_hooks.acquire_zip_line = nullptr;
  zip_ai_loco_command* z = zip_ai_loco_command::acquire(l);
  line_info line;
  line.start = {0.0f, 2.0f, 0.0f};
  line.end = {0.0f, -1.0f, 6.0f};
  // Fills hit_point and hit_normal, which the landing check uses. With the floor at height 0 the
  // line meets it two thirds of the way, at (0, 0, 4), so the character should end at (0, 0.5, 4).
  ASSERT_TRUE(line.check_collision(0x2003, false));
  z->setup(line, stringx(), nullptr, nullptr, 10.0f, 15.0f, true);
  z->going_into_service(nullptr);
  EXPECT_EQ(z->get_action(), nullptr) << "no zip-line actions installed";
  EXPECT_TRUE(z->process(0.05f)) << "nothing to wait for";
  z->going_out_of_service(nullptr);

  install_zip_line_hook();
  ASSERT_EQ(e->ai_ifc()->get_current_goal(), nullptr) << "no vote yet";
  z->setup(line, stringx(), nullptr, nullptr, 10.0f, 15.0f, true);
  z->going_into_service(nullptr);
  ASSERT_NE(z->get_action(), nullptr);
  EXPECT_EQ(z->get_action()->get_owner(), e->ai_ifc()->get_disable_goal()) << "the disable goal's, not none";
  EXPECT_FALSE(z->interruptable());
  int frames = 0;
  while (!z->process(0.05f) && frames++ < 100)
    ;
  EXPECT_NEAR((e->get_abs_position() - (line.hit_point + line.hit_normal * 0.5f)).length(), 0.0f, 1e-4f)
      << "carried to half a unit off the floor it hit";
  EXPECT_LT(frames, 20) << "the web tip out, then the flight";
  z->going_out_of_service(nullptr);
  EXPECT_NEAR(e->get_abs_po().get_y_facing().y, 1.0f, 1e-4f) << "without physics to stand it, set upright";
  EXPECT_EQ(z->get_action(), nullptr);
  z->release();

  zip_ai_loco_command* bare = zip_ai_loco_command::acquire(l);
  bare->setup(vector3d{0.0f, 30.0f, 0.0f}, stringx(), nullptr, nullptr, 10.0f, 15.0f, true);
  const std::string said = reports_of([&] { bare->going_into_service(nullptr); });
  EXPECT_NE(said.find("Zipping to a location w/o a collision target!"), std::string::npos) << said;
  bare->going_out_of_service(nullptr);
  bare->release();
}

TEST_F(ai_commands, a_zip_hands_its_line_speed_to_the_action_as_the_web_tip_s_acceleration)
{
  install_zip_line_hook();
  constexpr float dt = 0.05f;
  ai_locomotion* l = mover<ai_locomotion>("Z", {0.0f, 2.0f, 0.0f});
  for (const float line_speed : {0.0f, 12.0f, 15.0f, 60.0f})
  {
    entity_set_abs_po(l->get_my_entity(), po(vector3d{0.0f, 0.0f, 1.0f}, vector3d{0.0f, 1.0f, 0.0f}, vector3d{0.0f, 2.0f, 0.0f}));
    zip_ai_loco_command* z = zip_ai_loco_command::acquire(l);
    line_info line;
    line.start = {0.0f, 2.0f, 0.0f};
    // With the floor at height 0 this far end makes the flight about 26.7 long, so even at 60 the
    // tip covers only 1.15 units in one frame and is still on its way out.
    line.end = {0.0f, -1.0f, 40.0f};
    ASSERT_TRUE(line.check_collision(0x2003, false));
    z->setup(line, stringx(), nullptr, nullptr, 10.0f, line_speed, true);
    z->going_into_service(nullptr);
    auto* a = static_cast<zip_line_ai_action*>(z->get_action());
    ASSERT_NE(a, nullptr);
    z->process(dt);
    ASSERT_EQ(a->get_state(), zip_line_ai_action::ZIP_LAUNCHING) << line_speed;
    const float length = (line.hit_point - line.start).length();
    // The speed grows before the move: at 12 it is 20 + 0.6 = 20.6 after the frame, so the tip
    // gains 1.03 units. Moving first would give 1.00 for each line speed and hide the difference.
    EXPECT_NEAR(a->get_launch_progress(), (20.0f + line_speed * dt) * dt / length, 1e-6f)
        << "the tip starts at 20 and gains the line speed each second: " << line_speed;
    z->going_out_of_service(nullptr);
    z->release();
  }
}
