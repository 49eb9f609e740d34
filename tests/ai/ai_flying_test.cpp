/*
 * Drives a flying character's locomotion one step at a time inside a closed hall and compares the
 * result with values worked out by hand. The tests build the level first, then a flyer in it,
 * since the flyer needs the world around it. They then call the step under test directly with a
 * chosen frame time, so there is no game loop and the frames are exact. Some tests write last_pos
 * before a step, because the locomotion judges how the flyer moved from that point. Tests that
 * build several flyers or halls in a loop tear the brains down between rounds.
 */
#include "ai/ai_locomotion_fly.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"
#include "flying_fixture.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

namespace
{
constexpr float pi = std::numbers::pi_v<float>;

using flyer_t = open_flyer<ai_locomotion_fly>;

// Extends the hall with a path graph for flyers, which a test adds once the world exists.
class flying : public flying_hall
{
protected:
  // An AUX_FLY_PATH graph of the nodes joined in a chain, kept by the world.
  void aux_fly_path(const std::vector<vector3d>& nodes)
  {
    // The graph goes through a text chunk file, so it takes the same reading path as level data.
    // Each node line holds a position, and each edge line joins two nodes by their index in the
    // list.
    std::string text;
    for (const vector3d& n : nodes)
      text += "node " + std::to_string(n.x) + " " + std::to_string(n.y) + " " + std::to_string(n.z) + " 0\n";
    // Starting at 1 links every node to the one before it: three nodes give the edges 0-1 and 1-2,
    // and a single node or none gives no edge.
    for (std::size_t i = 1; i < nodes.size(); ++i)
      text += "edge " + std::to_string(i - 1) + " " + std::to_string(i) + " 1 0\n";
    disc.write("aux.txt", text + "chunkend\n");
    auto aux = std::make_unique<path_graph>();
    chunk_file f;
    f.open(stringx("aux.txt"), chunk_file::text_only | 1);
    stringx label("AUX_FLY_PATH");
    aux->read_data(f, label);
    // The world takes ownership here, so aux is empty afterwards.
    world->keep_path_graph(std::move(aux));
  }
};

// The y part of this axis is 1 for a level body and shrinks with the cosine of any tilt, which
// lets one number check bank and pitch together.
vector3d up_axis(const entity* e) { return e->get_abs_po().get_y_facing(); }
} // namespace

TEST_F(flying, the_orientation_step_turns_bank_and_pitch_toward_their_targets_and_keeps_the_heading)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 1.0f});
  entity* e = l->get_my_entity();
  l->target_bank = 0.5f;
  l->target_pitch = -0.3f;
  // A turn rate of pi/6 a second gives about 0.0524 a frame. The pitch reaches 0.3 in frame 6
  // (0.314, clamped) and the bank reaches 0.5 in frame 10 (0.524, clamped), so the remaining
  // frames of the 12 check that both hold without overshooting.
  const float bank_step = pi / 6.0f * 0.1f;
  for (int frame = 1; frame <= 12; ++frame)
  {
    // Moving level along its facing: the horizontal share is whole.
    l->last_pos = e->get_abs_position() - normalized(vector3d{1.0f, 0.0f, 1.0f}) * 0.1f;
    l->process_movement(0.1f);
    EXPECT_NEAR(l->get_bank(), std::min(0.5f, bank_step * static_cast<float>(frame)), 1e-5f) << frame;
    EXPECT_NEAR(l->get_pitch(), -std::min(0.3f, bank_step * static_cast<float>(frame)), 1e-5f) << frame;
  }
  const vector3d facing = e->get_abs_po().get_facing();
  EXPECT_NEAR(yaw_of(facing), yaw_of({1.0f, 0.0f, 1.0f}), 1e-3f) << "the heading is kept";
  EXPECT_NEAR(facing.y, std::sin(-0.3f), 2e-3f) << "the nose pitched down";
  // The two tilts multiply: cos 0.5 * cos 0.3 is about 0.878 * 0.955 = 0.838.
  EXPECT_NEAR(up_axis(e).y, std::cos(0.5f) * std::cos(0.3f), 2e-3f) << "banked and pitched";

  // These flags only decide whether the angles are applied to the body. The bank and pitch values
  // themselves keep moving, as the checks below show.
  l->code_banking = false;
  l->code_pitching = false;
  // A last position equal to the current one means no movement, so no share of the bank target is
  // left and the bank falls back by one step, from 0.5 to about 0.448.
  l->last_pos = e->get_abs_position();
  l->process_movement(0.1f);
  EXPECT_NEAR(up_axis(e).y, 1.0f, 1e-5f) << "without code banking and pitching the body stays level";
  EXPECT_NEAR(l->get_bank(), 0.5f - bank_step, 1e-5f) << "standing still, the bank target fades";
  EXPECT_NEAR(l->get_pitch(), -0.3f, 1e-5f) << "the pitch follows its target unless based on forward motion";
  // With the pitch scaled by forward motion as well, a flyer standing still has a pitch target of
  // zero, and the nose comes up by one step.
  l->pitch_base_forward = true;
  l->process_movement(0.1f);
  EXPECT_NEAR(l->get_pitch(), -0.3f + bank_step, 1e-5f);

  l->going_out_of_service();
  EXPECT_EQ(l->get_target_bank(), 0.0f);
  EXPECT_EQ(l->get_target_pitch(), 0.0f);
}

TEST_F(flying, a_flyer_within_its_stuck_distance_for_three_quarters_of_a_second_is_stuck)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  entity* e = l->get_my_entity();
  int frames = 0;
  // The call that reports stuck ends the loop before the counter is raised, so frames counts only
  // the calls that returned false. Seven calls make 0.7 seconds, still under 0.75, and the eighth
  // makes 0.8. The limit of 20 ends the loop if the flyer never gets stuck.
  do
    l->last_pos = e->get_abs_position() - vector3d{0.0f, 0.0f, 0.2f};
  while (!l->process_movement(0.1f) && ++frames < 20);
  EXPECT_EQ(frames, 7) << "0.2 a frame is within the walking 0.25";
  l->last_pos = e->get_abs_position() - vector3d{0.0f, 0.0f, 0.3f};
  EXPECT_FALSE(l->process_movement(0.1f));
  EXPECT_EQ(l->get_fly_stuck_time(), 0.0f) << "a longer step starts the count again";
}

TEST_F(flying, thrusters_add_speed_for_their_time_and_go_when_it_runs_out)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  // A high cap keeps the speed limit out of the sums below.
  l->set_max_velocity(100.0f);
  EXPECT_EQ(l->add_thruster({1.0f, 0.0f, 0.0f}, 4.0f, 0.5f), 0u) << "off: no thruster";
  l->engage_newtonian_physics(true);
  EXPECT_TRUE(l->newtonian_physics_engaged());
  EXPECT_TRUE(l->is_driving()) << "switching on starts driving";
  const unsigned int id = l->add_thruster({2.0f, 0.0f, 0.0f}, 4.0f, 0.5f);
  EXPECT_NE(id, 0u);
  // A force of 4 adds 0.8 in each full frame of 0.2. The thruster lives 0.5 seconds, so the third
  // frame has only 0.1 left and adds 0.4: 2.0 in all, not 2.4. It is removed in that same frame.
  const float speeds[] = {0.8f, 1.6f, 2.0f};
  for (int frame = 0; frame < 3; ++frame)
  {
    l->process_thrusters(0.2f);
    EXPECT_NEAR(l->get_velocity(), speeds[frame], 1e-5f) << frame;
    EXPECT_EQ(l->thruster_exists(id), frame < 2) << frame;
  }
  EXPECT_NEAR(l->get_velocity_vec().x, 2.0f, 1e-5f) << "along the direction made a unit";
}

TEST_F(flying, thruster_ids_are_new_for_a_reused_thruster_and_for_an_unknown_one_and_never_0)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  l->engage_newtonian_physics(true);
  const unsigned int a = l->add_thruster({0.0f, 0.0f, 1.0f}, 1.0f, 5.0f);
  // The two directions have a dot product of about 0.99995, above the 0.999 limit, so the existing
  // thruster takes the new force and a new id instead of a second one being added. Whoever held
  // the old id loses hold of it.
  const unsigned int b = l->add_thruster({0.01f, 0.0f, 1.0f}, 2.0f, 5.0f);
  EXPECT_NE(b, a) << "within the 0.999 dot: reused under a new id";
  EXPECT_FALSE(l->thruster_exists(a));
  ASSERT_EQ(l->get_thrusters().size(), 1u);
  EXPECT_EQ(l->get_thrusters()[0].force, 2.0f);
  // This direction is nearly at right angles to the first, so it gets a thruster of its own.
  const unsigned int c = l->add_thruster({1.0f, 0.0f, 0.0f}, 1.0f, 5.0f);
  EXPECT_EQ(l->get_thrusters().size(), 2u);
  EXPECT_EQ(l->set_thruster(c, {0.0f, 3.0f, 0.0f}, 3.0f, 1.0f), c) << "an existing id is kept";
  EXPECT_NEAR(l->get_thrusters()[1].dir.y, 1.0f, 1e-6f);
  l->kill_thruster(c);
  const unsigned int d = l->set_thruster(c, {0.0f, -1.0f, 0.0f}, 1.0f, 1.0f);
  EXPECT_NE(d, c) << "an id no thruster has gets a new one";
  EXPECT_TRUE(l->thruster_exists(d));
  // The counter is static and shared by all flyers. Since 0 is what add_thruster returns when it
  // adds nothing, an id of 0 could not be told from a refusal.
  ai_locomotion_fly::thruster::id_counter = UINT_MAX;
  EXPECT_EQ(l->add_thruster({-1.0f, 0.0f, 0.0f}, 1.0f, 1.0f), 1u) << "the counter skips 0 as it wraps";
  l->kill_thrusters();
  EXPECT_TRUE(l->get_thrusters().empty());
}

TEST_F(flying, brakes_stop_the_flyer_in_their_time_and_let_go_once_it_stands)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  l->set_max_velocity(100.0f);
  // Newtonian physics is still off here, so the push is ignored and there is no speed to brake.
  l->thrust({1.0f, 0.0f, 0.0f}, 10.0f);
  l->engage_brakes(2.0f);
  EXPECT_EQ(l->get_velocity(), 0.0f) << "off: neither pushes nor brakes";
  l->engage_newtonian_physics(true);
  l->thrust({1.0f, 0.0f, 0.0f}, 10.0f);
  l->add_thruster({0.0f, 1.0f, 0.0f}, 1.0f, 9.0f);
  l->engage_brakes(2.0f);
  EXPECT_TRUE(l->get_thrusters().empty()) << "braking ends the thrust";
  // The rate is fixed when the brakes engage: a speed of 10 over 2 seconds gives 5 a second, or
  // 0.5 a frame of 0.1, hence the 20 frames below.
  EXPECT_EQ(l->get_brake_rate(), 5.0f);
  int frames = 0;
  while (l->brakes_engaged() && frames < 40)
  {
    l->process_thrusters(0.1f);
    ++frames;
  }
  EXPECT_EQ(frames, 20);
  EXPECT_EQ(l->get_velocity(), 0.0f);
  l->thrust({1.0f, 0.0f, 0.0f}, 10.0f);
  l->engage_brakes(2.0f);
  l->thrust({0.0f, 0.0f, 1.0f}, 1.0f);
  EXPECT_FALSE(l->brakes_engaged()) << "a push lets the brakes go";
  // A braking time of zero stops the flyer immediately, so no rate has to be worked out from it.
  l->engage_brakes(0.0f);
  EXPECT_EQ(l->get_velocity(), 0.0f) << "at once";
  EXPECT_EQ(l->get_velocity_vec().length(), 0.0f);
  EXPECT_FALSE(l->brakes_engaged());

  l->thrust({0.0f, 0.0f, 1.0f}, 10.0f);
  // The sign of the limit is dropped, and a flyer already faster is cut down at once: 10 becomes 4
  // along the same direction.
  l->set_max_velocity(-4.0f);
  EXPECT_EQ(l->get_max_velocity(), 4.0f);
  EXPECT_NEAR(l->get_velocity(), 4.0f, 1e-6f) << "capped at once";
  EXPECT_NEAR(l->get_velocity_vec().z, 4.0f, 1e-6f);
  l->engage_newtonian_physics(false);
  EXPECT_NEAR(l->get_velocity(), 4.0f, 1e-6f) << "the velocity survives the switch";
  l->kill_velocity();
  EXPECT_EQ(l->get_velocity(), 0.0f);
}

TEST_F(flying, the_speed_ramp_accelerates_and_coasts_at_its_rates_and_a_frame_without_time_keeps_the_velocity)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  entity* e = l->get_my_entity();
  l->accel = 10.0f;
  // A move of 0.6 in 0.1 seconds asks for a speed of 6. At an acceleration of 10 the speed rises
  // by 1 a frame, so frame 6 reaches it and frame 7 holds it.
  const vector3d wanted{0.0f, 0.0f, 0.6f};
  for (int frame = 1; frame <= 7; ++frame)
  {
    l->adjust_movement(wanted, 0.1f);
    EXPECT_NEAR(l->get_move_velocity().length(), std::min(6.0f, static_cast<float>(frame)), 1e-4f) << frame;
  }
  // Each frame moves the flyer by its speed times 0.1, which adds up to 2.7 over the seven frames.
  EXPECT_NEAR(e->get_abs_position().z, 0.1f + 0.2f + 0.3f + 0.4f + 0.5f + 0.6f + 0.6f, 1e-4f);
  l->adjust_movement(wanted, 0.0f);
  EXPECT_NEAR(l->get_move_velocity().length(), 6.0f, 1e-4f) << "no time: the velocity is kept, not divided";
  l->decel = 10.0f;
  const float z = e->get_abs_position().z;
  // The speed drops from 6 to 5, and the flyer still covers 5 * 0.1 = 0.5 although no movement was
  // asked for.
  l->adjust_movement({0.0f, 0.0f, 0.0f}, 0.1f);
  EXPECT_NEAR(l->get_move_velocity().length(), 5.0f, 1e-4f) << "slowing down";
  EXPECT_NEAR(e->get_abs_position().z, z + 0.5f, 1e-4f) << "coasting along the last direction";
  l->decel = -1.0f;
  l->adjust_movement({0.0f, 0.0f, 0.0f}, 0.1f);
  EXPECT_EQ(l->get_move_velocity().length(), 0.0f) << "without a decel rate the stop is immediate";
}

TEST_F(flying, a_move_into_a_wall_slides_along_it_and_one_that_hits_after_five_slides_is_dropped)
{
  hall({{{5.0f, -1.0f, -20.0f}, {6.0f, 59.0f, 20.0f}}});
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {4.5f, 10.0f, 0.0f});
  entity* e = l->get_my_entity();
  l->adjust_movement({1.0f, 0.0f, 1.0f}, 0.1f);
  EXPECT_NEAR(e->get_abs_position().x, 5.5f, 1e-4f) << "a capsule leaves its collisions to the world";
  // Back to the start, with the recorded movement cleared, so that the frame delta read at the end
  // covers the second move alone.
  place(e, {4.5f, 10.0f, 0.0f});
  e->invalidate_frame_delta();
  l->force_col_checks = true;
  l->flying_avoid_rad = 0.0f;
  l->adjust_movement({1.0f, 0.0f, 1.0f}, 0.1f);
  const vector3d p = e->get_abs_position();
  // The wall's face is at x = 5 and its normal points along -x. The x part of the move is removed
  // and 0.1 along the normal is added: 4.5 - 0.1 = 4.4.
  EXPECT_NEAR(p.x, 4.4f, 1e-4f) << "the part into the wall goes, and 0.1 away from it is added";
  EXPECT_NEAR(p.z, 1.0f, 1e-4f) << "the part along it is kept";
  EXPECT_NEAR(e->get_frame_delta().get_position().z, 1.0f, 1e-4f) << "recorded as the frame's movement";
}

TEST_F(flying, a_flyer_boxed_in_pushes_off_both_sides_and_drops_a_move_that_still_hits_after_five_slides)
{
  // The room is only 2 across and the flyer hangs in its middle, so an avoidance radius of 5
  // reaches beyond every side. The move is dropped whole: neither the position nor the velocity
  // may keep a part of it.
  load(hall_terrain({-1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 1.0f}, {}));
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 1.0f, 0.0f});
  entity* e = l->get_my_entity();
  l->force_col_checks = true;
  l->flying_avoid_rad = 5.0f;
  l->adjust_movement({0.2f, 0.0f, 0.0f}, 0.1f);
  EXPECT_NEAR((e->get_abs_position() - vector3d{0.0f, 1.0f, 0.0f}).length(), 0.0f, 1e-6f);
  EXPECT_EQ(l->get_move_velocity().length(), 0.0f);
}

TEST_F(flying, a_blocked_destination_is_reached_over_the_flying_path_graph)
{
  // The wall is 30 high and crosses the straight line at height 10. The graph added below runs at
  // height 40, clear above it.
  hall({{{-1.0f, -1.0f, -20.0f}, {1.0f, 30.0f, 20.0f}}});
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {-10.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  // Setting the destination succeeds even when the line is blocked and there is no route; only
  // is_on_goto_path tells the two cases apart.
  ASSERT_TRUE(l->set_destination({10.0f, 10.0f, 0.0f}, 1.0f, false, false, false));
  EXPECT_FALSE(l->is_on_goto_path()) << "no flying path graph in the level";
  aux_fly_path({{-10.0f, 40.0f, 0.0f}, {10.0f, 40.0f, 0.0f}});
  ASSERT_TRUE(l->set_destination({10.0f, 10.0f, 0.0f}, 1.0f, false, false, false));
  EXPECT_TRUE(l->is_on_goto_path());
  EXPECT_EQ(l->get_cur_path().way_points.size(), 2u);
  EXPECT_FALSE(l->is_avoiding());
  // This point is on the flyer's own side of the wall, and choosing it also drops the route from
  // the call before.
  ASSERT_TRUE(l->set_destination({-10.0f, 10.0f, 10.0f}, 1.0f, false, false, false));
  EXPECT_FALSE(l->is_on_goto_path()) << "a clear line needs no route";
}

TEST_F(flying, a_copy_takes_the_tuning_but_no_bank_factor_and_no_state)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  l->avoidance_radius = 3.0f;
  l->set_max_velocity(9.0f);
  l->accel = 2.0f;
  l->decel = 3.0f;
  l->pitch_speed = 0.5f;
  l->bank_speed = 0.6f;
  l->max_pitch = 0.7f;
  l->max_bank = 0.8f;
  l->code_banking = false;
  l->animation_banking = true;
  l->code_pitching = false;
  l->animation_pitching = true;
  l->pitch_base_forward = true;
  l->avoid_entities = true;
  l->force_col_checks = true;
  l->flying_avoid_rad = 2.0f;
  l->set_bank_mod(0.5f);
  // Physics must be on before the next two calls, which otherwise do nothing and would leave no
  // state for the copy to be checked against.
  l->engage_newtonian_physics(true);
  l->add_thruster({1.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
  l->thrust({1.0f, 0.0f, 0.0f}, 2.0f);
  l->target_bank = 1.0f;

  collision_body* other = add_body("OTHER", {5.0f, 10.0f, 0.0f}, 0.4f, 1.8f);
  // make_copy returns a raw pointer that the caller owns, so it is wrapped at once. The copy
  // belongs to the other body's brain.
  std::unique_ptr<ai_locomotion> made(l->make_copy(other->create_ai_ifc()));
  const auto* c = static_cast<const ai_locomotion_fly*>(made.get());
  EXPECT_EQ(c->avoidance_radius, 3.0f);
  EXPECT_EQ(c->get_max_velocity(), 9.0f);
  EXPECT_EQ(c->accel, 2.0f);
  EXPECT_EQ(c->decel, 3.0f);
  EXPECT_EQ(c->pitch_speed, 0.5f);
  EXPECT_EQ(c->bank_speed, 0.6f);
  EXPECT_EQ(c->max_pitch, 0.7f);
  EXPECT_EQ(c->max_bank, 0.8f);
  EXPECT_FALSE(c->code_banking);
  EXPECT_TRUE(c->animation_banking);
  EXPECT_FALSE(c->code_pitching);
  EXPECT_TRUE(c->animation_pitching);
  EXPECT_TRUE(c->pitch_base_forward);
  EXPECT_TRUE(c->avoid_entities);
  EXPECT_TRUE(c->force_col_checks);
  EXPECT_EQ(c->flying_avoid_rad, 2.0f);
  EXPECT_EQ(c->bank_mod, 1.0f);
  EXPECT_FALSE(c->newtonian_physics_engaged());
  EXPECT_TRUE(c->get_thrusters().empty());
  EXPECT_EQ(c->get_velocity(), 0.0f);
  EXPECT_EQ(c->get_target_bank(), 0.0f);
  EXPECT_FALSE(c->is_avoiding());
}

TEST_F(flying, named_values_read_and_write_the_tuning_and_pass_other_names_on)
{
  hall();
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  // Pairs each name with the field it must reach. Writing by name and reading the field, then
  // reading back by name, catches a name tied to the wrong field in either direction.
  const struct
  {
    const char* name;
    float value;
    float ai_locomotion_fly::* field;
  } floats[] = {{"ACCEL", 1.5f, &ai_locomotion_fly::accel},
                {"DECEL", 2.5f, &ai_locomotion_fly::decel},
                {"PITCH_SPEED", 0.1f, &ai_locomotion_fly::pitch_speed},
                {"BANK_SPEED", 0.2f, &ai_locomotion_fly::bank_speed},
                {"MAX_PITCH", 0.3f, &ai_locomotion_fly::max_pitch},
                {"MAX_BANK", 0.4f, &ai_locomotion_fly::max_bank},
                {"AVOIDANCE_RADIUS", 7.0f, &ai_locomotion_fly::avoidance_radius},
                {"BANK_MOD", 0.6f, &ai_locomotion_fly::bank_mod},
                {"FLYING_AVOID_RAD", 1.25f, &ai_locomotion_fly::flying_avoid_rad}};
  for (const auto& f : floats)
  {
    EXPECT_TRUE(l->set_num(pstring(f.name), f.value)) << f.name;
    EXPECT_EQ(l->*(f.field), f.value) << f.name;
    float back = 0.0f;
    EXPECT_TRUE(l->get_num(pstring(f.name), back)) << f.name;
    EXPECT_EQ(back, f.value) << f.name;
  }
  // Starts at a value the getter must not leave in place, so a call that reports success without
  // writing fails the check.
  float flag = -1.0f;
  // The number is cut to an integer before it is tested: 0.9 becomes 0 and so false, while -1
  // stays nonzero and so true. Reading it back gives 1, not the number written.
  EXPECT_TRUE(l->set_num(pstring("PITCH_BASE_FORWARD"), 0.9f));
  EXPECT_FALSE(l->pitch_base_forward) << "truncated toward zero";
  EXPECT_TRUE(l->set_num(pstring("PITCH_BASE_FORWARD"), -1.0f));
  EXPECT_TRUE(l->pitch_base_forward);
  EXPECT_TRUE(l->get_num(pstring("PITCH_BASE_FORWARD"), flag));
  EXPECT_EQ(flag, 1.0f);
  EXPECT_TRUE(l->set_num(pstring("JOCKEY_SPEED"), 3.0f)) << "the base's names still answer";
  EXPECT_EQ(l->jockey_speed, 3.0f);
  EXPECT_FALSE(l->set_num(pstring("NO_SUCH_NAME"), 1.0f));
}

TEST_F(flying, a_clear_way_gives_the_target_kept_clear_of_floor_ceiling_and_side_walls)
{
  hall();
  // With a radius of 5, a target near the floor is lifted to 2 * 5 = 10, one above the ceiling at
  // 60 is lowered to 60 - 10 = 50, and a side wall moves x from 37 to 32. In the first case the
  // floor is 3 below, outside the radius of 2, so the low target stays.
  const struct
  {
    vector3d at;
    vector3d target;
    float radius;
    vector3d expected;
    const char* what;
  } cases[] = {
      {{0, 3, 0}, {0, 1, 20}, 2.0f, {0, 1, 20}, "nothing within the radius: the target itself"},
      {{0, 3, 0}, {0, 1, 20}, 5.0f, {0, 10, 20}, "the floor below and ahead low: lifted twice by the radius"},
      {{0, 57, 0}, {0, 70, 20}, 5.0f, {0, 50, 20}, "the ceiling above and ahead high: kept twice below it"},
      {{37, 10, 0}, {37, 10, 20}, 5.0f, {32, 10, 20}, "a side wall pushes the point off by the radius"},
  };
  int made = 0;
  for (const auto& c : cases)
  {
    const std::string name = "FLYER" + std::to_string(++made);
    flyer_t* l = flyer<ai_locomotion_fly>(name.c_str(), c.at);
    l->avoidance_radius = c.radius;
    const vector3d p = l->calculate_flying_path_point(c.target);
    EXPECT_NEAR((p - c.expected).length(), 0.0f, 1e-3f) << c.what << ": " << p.x << " " << p.y << " " << p.z;
    EXPECT_FALSE(l->is_avoiding()) << c.what;
    EXPECT_NEAR((l->get_avoid_point() - p).length(), 0.0f, 1e-6f);
    ai_interface::destroy_all_ai_interfaces();
  }
}

// The first call finds the wall and starts avoiding; the second carries on from the state the
// first left, so their order matters.
TEST_F(flying, a_wall_with_a_top_is_climbed_one_without_is_slid_along_and_the_record_starts_set)
{
  // The first wall ends at 16, well inside the hall. The second reaches past the ceiling, so no
  // open space is found above it.
  const float wall_top[] = {16.0f, 61.0f};
  for (float top : wall_top)
  {
    hall({{{-20.0f, -1.0f, 8.0f}, {20.0f, top, 9.0f}}});
    flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
    EXPECT_FALSE(l->avoid_up);
    EXPECT_FALSE(l->avoid_side_flip);
    EXPECT_NEAR(l->get_avoid_point().length(), 0.0f, 1e-6f);
    const vector3d target{0.0f, 14.0f, 30.0f};
    const vector3d first = l->calculate_flying_path_point(target);
    EXPECT_TRUE(l->is_avoiding());
    // A climb keeps the slide side the record starts with; a slide takes its own: the wall's
    // normal points straight back, whose yaw is -pi, so the aim lies pi to its left.
    const float along = top < 20.0f ? -20.0f : 20.0f;
    // Worked from the flyer at (0, 10, 0): 20 to one side along x, and 3 along the wall's normal,
    // which is -z.
    EXPECT_NEAR((first - vector3d{along, 10.0f, -3.0f}).length(), 0.0f, 1e-3f)
        << "3 off the wall and 20 along it, at the flyer's height: " << first.x << " " << first.y << " " << first.z;
    const vector3d second = l->calculate_flying_path_point(target);
    if (top < 20.0f)
    {
      EXPECT_TRUE(l->is_avoiding_vertically()) << "a top 6 above the blocked point";
      EXPECT_NEAR((second - vector3d{0.0f, 30.0f, 5.0f}).length(), 0.0f, 1e-3f)
          << "20 up and 5 toward the target: " << second.x << " " << second.y << " " << second.z;
      // From height 20 the line to the target passes the wall at about 18.2 or higher, above its
      // top at 16, so the avoidance ends and the target itself is returned.
      place(l->get_my_entity(), {0.0f, 20.0f, 0.0f});
      const vector3d over = l->calculate_flying_path_point(target);
      EXPECT_FALSE(l->is_avoiding()) << "above the top and the way ahead clear";
      EXPECT_NEAR((over - target).length(), 0.0f, 1e-3f);
    }
    else
    {
      EXPECT_TRUE(l->is_avoiding_sideways()) << "no top within 100";
      EXPECT_NEAR((second - vector3d{20.0f, 14.0f, -3.0f}).length(), 0.0f, 1e-3f)
          << "along the wall at the target's height: " << second.x << " " << second.y << " " << second.z;
    }
    // The brains go before the world that holds their characters, and a fresh world is needed
    // because the next round builds a different wall.
    ai_interface::destroy_all_ai_interfaces();
    drop_world();
    make_world();
  }
}

TEST_F(flying, an_entity_in_the_way_is_always_passed_sideways)
{
  hall();
  add_prop("BOX", {0.0f, 10.0f, 8.5f}, {3.0f, 3.0f, 0.5f});
  flyer_t* l = flyer<ai_locomotion_fly>("FLYER", {0.0f, 10.0f, 0.0f});
  const vector3d target{0.0f, 10.0f, 30.0f};
  EXPECT_NEAR((l->calculate_flying_path_point(target) - target).length(), 0.0f, 1e-4f)
      << "ignoring entities, the way is clear";
  // Entities count as obstacles only with this flag on, so the same box that was ignored above now
  // blocks the way.
  l->avoid_entities = true;
  l->calculate_flying_path_point(target);
  EXPECT_TRUE(l->is_avoiding());
  EXPECT_TRUE(l->is_avoiding_sideways()) << "beyond an entity's surface lies open space, which no top closes";
  EXPECT_FALSE(check_vertical(target, {0.0f, 10.0f, 8.6f}, 4.0f, 100.0f));
}
