/*
 * Flies characters with the winged flight mode in an open hall and reads back their motion, blend
 * and keywords. A test makes a flyer with bird() and then drives one half of the mode by hand:
 * process_movement for travel towards a set destination, or adjust_animation with a movement
 * vector for the animation blend. The vertical blend ties the animation tests together: it starts
 * at 1, for hovering and straight climbs or dives, and falls to 0 in level flight. Tests that read
 * animation trees call give_flight_animations first, since the trees are built from those names.
 */
#include "ai/ai_locomotion_winged.h"
#include "ai_fixture.h"
#include "core/chunk_file.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/physical_interface.h"
#include "flying_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using winged_t = open_flyer<ai_locomotion_winged>;

class winged : public flying_hall
{
protected:
  void SetUp() override { hall(); }

  // The default point is halfway up the 60-unit hall, so targets 25 units above or below still lie
  // inside it.
  winged_t* bird(const vector3d& at = {0.0f, 30.0f, 0.0f})
  {
    // The number keeps names distinct when one test makes several birds; the first is BIRD1.
    const std::string name = "BIRD" + std::to_string(++made);
    return flyer<ai_locomotion_winged>(name.c_str(), at);
  }
  // The eight flight animations, a second long each.
  void give_flight_animations(entity* e, const std::string& prefix = "")
  {
    std::vector<anim_info_source::anim> anims;
    for (const char* name : ai_locomotion_winged::fly_anims)
    {
      // The table name keeps its capitals while the file name is lowered, so "BAT_" gives a file
      // starting "bat_fly_". The rider test searches tree names for that lowered form.
      std::string file = prefix + name;
      // tolower is defined only for unsigned char values and EOF, hence the cast before the call.
      for (char& c : file)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      anims.push_back({prefix + name, {{1, file, {}}}});
    }
    give_animations(disc, e, anims);
  }
  static float yaw(const entity* e) { return yaw_of(e->get_abs_po().get_facing()); }

  int made = 0;
};
} // namespace

TEST_F(winged, its_speed_follows_the_climb_share_between_level_flight_and_straight_climbs_and_dives)
{
  // Speed is a mix by climb share: level gives 10 and straight up gives 4, so 20 up and 20
  // forward, a share of one half, gives (10 + 4) / 2 = 7, or 0.7 units in the 0.1 s step.
  const struct
  {
    vector3d target;
    float speed;
    const char* what;
  } cases[] = {
      {{0.0f, 30.0f, 30.0f}, 10.0f, "level"},
      {{0.0f, 55.0f, 0.0f}, 4.0f, "straight up"},
      {{0.0f, 5.0f, 0.0f}, 8.0f, "straight down"},
      {{0.0f, 50.0f, 20.0f}, 7.0f, "45 degrees up"},
  };
  for (const auto& c : cases)
  {
    winged_t* l = bird();
    entity* e = l->get_my_entity();
    EXPECT_EQ(l->get_type(), ai_locomotion::WINGED);
    // With brakes at 0 the vertical movement takes its wanted value at once; otherwise the first
    // step would still be easing towards it and miss the full speed.
    l->air_brakes = 0.0f;
    ASSERT_TRUE(l->set_destination(c.target, 0.5f, false, false, false));
    EXPECT_FALSE(l->is_hovering()) << "in service";
    l->process_movement(0.1f);
    const vector3d moved = e->get_abs_position() - vector3d{0.0f, 30.0f, 0.0f};
    EXPECT_NEAR(moved.length(), c.speed * 0.1f, 1e-4f) << c.what;
    EXPECT_NEAR(moved.x, 0.0f, 1e-5f) << c.what;
  }
}

TEST_F(winged, air_brakes_limit_how_fast_the_vertical_movement_changes)
{
  winged_t* l = bird();
  int frames = 0;
  // The call that reaches 1 ends the loop uncounted, hence frames + 1 below. The cap of 1000 stops
  // the loop if the value never gets there.
  while (l->adjust_vert_movement(1.0f, 1.0f / 30.0f) < 1.0f && frames < 1000)
    ++frames;
  EXPECT_NEAR(frames + 1, 240, 1) << "8 s of frames at 0.125 a second";
  l->air_brakes_mod = 2.0f;
  // From 1 towards 0 for one second at 0.125 * 2 leaves 1 - 0.25 = 0.75.
  l->adjust_vert_movement(0.0f, 1.0f);
  EXPECT_NEAR(l->get_vert_move(), 0.75f, 1e-5f) << "the multiplier scales the rate";
  l->air_brakes = 0.0f;
  EXPECT_EQ(l->adjust_vert_movement(-3.0f, 0.1f), -3.0f) << "no brakes: at once";
}

TEST_F(winged, a_hovering_flyer_settles_on_fly_idle_and_a_climbing_one_blends_the_ascent_with_the_45_degree_climb)
{
  winged_t* l = bird();
  entity* e = l->get_my_entity();
  give_flight_animations(e);
  l->adjust_animation({0.0f, 0.0f, 0.0f}, 0.1f);
  EXPECT_TRUE(l->is_hovering());
  EXPECT_EQ(l->get_anim_b(), ai_locomotion_winged::FLY_IDLE);
  EXPECT_EQ(l->get_anim_a(), ai_locomotion_winged::FLY_FORWARD_45_UP);
  // Above one half, the weight of the second animation is 2 * (blend - 0.5), so a blend of 1 gives
  // it everything and the 45 degree climb nothing.
  EXPECT_EQ(l->get_weight_b(), 1.0f) << "idle alone";
  EXPECT_NE(e->get_anim_tree(2), nullptr);

  // Two seconds at 0.75 a second is more than the full range of 1, so the blend is sure to have
  // stopped at 0.
  for (int i = 0; i < 60; ++i)
    l->adjust_animation({0.0f, 0.0f, 0.1f}, 1.0f / 30.0f);
  EXPECT_EQ(l->get_vert_blend(), 0.0f) << "level flight";
  int frames = 0;
  while (l->get_vert_blend() < 1.0f && frames < 100)
  {
    l->adjust_animation({0.0f, 0.0f, 0.0f}, 1.0f / 30.0f);
    ++frames;
  }
  EXPECT_NEAR(frames, 40, 1) << "1/0.75 s back to hovering";
  EXPECT_EQ(l->get_anim_b(), ai_locomotion_winged::FLY_IDLE);

  for (int i = 0; i < 3; ++i)
    l->adjust_animation({0.0f, 0.1f, 0.0f}, 1.0f / 30.0f);
  EXPECT_FALSE(l->is_hovering());
  EXPECT_EQ(l->get_anim_b(), ai_locomotion_winged::FLY_ASCEND);
  EXPECT_EQ(l->get_anim_a(), ai_locomotion_winged::FLY_FORWARD_45_UP);
  EXPECT_NEAR(l->get_weight_b(), 2.0f * (l->get_vert_blend() - 0.5f), 1e-6f);
  // The blend is the same for climbs and dives; the sign of the vertical movement picks the
  // ascending or descending pair.
  for (int i = 0; i < 100; ++i)
    l->adjust_animation({0.0f, -0.1f, 0.0f}, 1.0f / 30.0f);
  EXPECT_EQ(l->get_anim_b(), ai_locomotion_winged::FLY_DESCEND) << "diving";
  EXPECT_EQ(l->get_anim_a(), ai_locomotion_winged::FLY_FORWARD_45_DOWN);
}

TEST_F(winged, level_flight_glides_or_flaps_by_the_program_generator_and_switches_after_its_loops)
{
  winged_t* l = bird();
  entity* e = l->get_my_entity();
  give_flight_animations(e);
  // Falling below half a climb share, level flight draws gliding or flapping.
  for (unsigned int seed : {1u, 2u, 3u, 4u})
  {
    winged_t* b = bird();
    give_flight_animations(b->get_my_entity());
    // Stops just above one half, before the draw is made, so the seed set next applies to it. At
    // 0.025 a frame the crossing is only a frame or two away.
    while (b->get_vert_blend() >= 0.55f)
      b->adjust_animation({0.0f, 0.0f, 0.1f}, 1.0f / 30.0f);
    tarnok::srand(seed);
    // Works out the expected choice from the seed's first number, even for flapping and odd for
    // gliding. The generator is then seeded again because this call has used that number up.
    const int first = tarnok::rand() % 2 == 0 ? ai_locomotion_winged::FLY_FORWARD_FLAP
                                              : ai_locomotion_winged::FLY_FORWARD;
    tarnok::srand(seed);
    while (b->get_anim_a() != ai_locomotion_winged::FLY_FORWARD &&
           b->get_anim_a() != ai_locomotion_winged::FLY_FORWARD_FLAP)
      b->adjust_animation({0.0f, 0.0f, 0.1f}, 1.0f / 30.0f);
    EXPECT_EQ(b->get_anim_a(), first) << seed;
  }

  // set_num reports success even when it raises the value to the lowest one allowed.
  EXPECT_TRUE(l->set_num(pstring("MIN_FLAP_LOOP"), 0.0f));
  EXPECT_EQ(l->min_flap_loop, 1) << "raised to 1";
  // A divisor of 1 also makes the later switches certain, as any number modulo 1 is 0; only the
  // minimum loop count then decides when they come.
  EXPECT_TRUE(l->set_num(pstring("FLAP_LOOP_MOD"), 0.0f));
  EXPECT_TRUE(l->set_num(pstring("SOAR_LOOP_MOD"), -5.0f));
  EXPECT_EQ(l->flap_loop_mod, 1) << "a chance divisor of 0 is not kept";
  EXPECT_EQ(l->soar_loop_mod, 1);
  EXPECT_TRUE(l->set_num(pstring("MIN_FLAP_LOOP"), 2.7f));
  EXPECT_EQ(l->min_flap_loop, 2) << "truncated";
  // One second of level flight takes the blend from 1 to about 0.25, well below the half where
  // gliding or flapping is chosen.
  for (int i = 0; i < 30; ++i)
    l->adjust_animation({0.0f, 0.0f, 0.1f}, 1.0f / 30.0f);
  const int start = l->get_anim_a();
  ASSERT_TRUE(start == ai_locomotion_winged::FLY_FORWARD || start == ai_locomotion_winged::FLY_FORWARD_FLAP);
  std::vector<int> kinds;
  for (int loop = 0; loop < 4; ++loop)
  {
    entity_anim_tree* t = e->get_anim_tree(2);
    ASSERT_NE(t, nullptr);
    // Runs the tree past the end of its one-second animations. Each pass counts as one loop,
    // however many seconds it skips, so with a minimum of 2 the kind changes on the second and
    // fourth passes and the count returns to 0.
    t->frame_advance(5.01f, false);
    l->adjust_animation({0.0f, 0.0f, 0.1f}, 1.0f / 30.0f);
    kinds.push_back(l->get_anim_a());
  }
  const int other = start == ai_locomotion_winged::FLY_FORWARD ? ai_locomotion_winged::FLY_FORWARD_FLAP
                                                              : ai_locomotion_winged::FLY_FORWARD;
  EXPECT_EQ(kinds, (std::vector<int>{start, other, other, start})) << "a change every second loop";
  EXPECT_EQ(l->get_loop_count(), 0);
}

TEST_F(winged, it_does_not_turn_within_one_unit_of_its_destination_across_and_unboosted_inside_its_circle)
{
  winged_t* l = bird();
  entity* e = l->get_my_entity();
  ASSERT_TRUE(l->set_destination({0.5f, 50.0f, 0.0f}, 0.2f, false, false, false));
  l->process_movement(0.1f);
  EXPECT_NEAR(yaw(e), 0.0f, 1e-5f) << "0.5 across: no turn";
  EXPECT_NE(l->get_target_bank(), 0.0f) << "though it banks";
  winged_t* m = bird({5.0f, 30.0f, 0.0f});
  // The target is 1.2 units across, beyond the one-unit limit but inside the arrival radius of 2,
  // so the bird turns without the boost: 5 * 0.125 * 0.1 = 0.0625 radians.
  ASSERT_TRUE(m->set_destination({6.2f, 50.0f, 0.0f}, 2.0f, false, false, false));
  m->process_movement(0.1f);
  EXPECT_NEAR(yaw(m->get_my_entity()), -5.0f * 0.125f * 0.1f, 1e-4f) << "inside the circle: the plain rate";
}

TEST_F(winged, the_flight_blend_repeats_on_a_rider_under_the_vehicles_name)
{
  winged_t* l = bird();
  entity* e = l->get_my_entity();
  give_flight_animations(e);
  collision_body* rider = add_body("RIDER", {0.0f, 31.0f, 0.0f}, 0.4f, 1.8f);
  rider->create_ai_ifc();
  give_flight_animations(rider, "BAT_");
  vehicle_interface* link = e->ai_ifc()->create_vehicle_ifc();
  // The link's name and an underscore go before the flight names to find the rider's own
  // animations, here "BAT_".
  link->name = "BAT";
  link->driver = script_handles::of(rider);
  l->adjust_animation({0.0f, 0.0f, 0.0f}, 0.1f);
  EXPECT_NE(std::string(rider->get_anim_tree(2)->get_name().c_str()).find("bat_fly_forward_45_up"), std::string::npos)
      << "the blend of the prefixed names";
  // Moving only the flyer's tree shows that the rider's new blend takes its time from there and
  // doesn't start at 0.
  e->get_anim_tree(2)->set_time(0.5f);
  l->adjust_animation({0.0f, 0.0f, 0.1f}, 0.1f);
  ASSERT_NE(rider->get_anim_tree(2), nullptr);
  EXPECT_NEAR(rider->get_anim_tree(2)->get_control_a().time, 0.5f, 1e-6f) << "from the flyer's time";
  // The rider has no "HAWK_" animations, so its slot empties while the flyer's own blend carries
  // on.
  link->name = "HAWK";
  for (int i = 0; i < 3; ++i)
    l->adjust_animation({0.0f, -0.1f, 0.0f}, 1.0f);
  EXPECT_NE(std::string(e->get_anim_tree(2)->get_name().c_str()).find("fly_forward_45_down"), std::string::npos);
  EXPECT_EQ(rider->get_anim_tree(2), nullptr) << "names the rider lacks leave its slot stopped";
}

TEST_F(winged, a_copy_takes_its_keywords_but_neither_the_multipliers_nor_the_animation_state)
{
  winged_t* l = bird();
  disc.write("bird.txt", "blend_speed 2 air_brakes 0.5 forward_speed 12 backward_speed 3 up_speed 5 down_speed 9\n"
                         "turn_factor 0.25 min_flap_loop 0 flap_loop_mod -3 soar_loop_mod 7 max_bank_deg 20 chunkend\n");
  chunk_file f;
  f.open(stringx("bird.txt"), chunk_file::text_only | 1);
  // handle_chunk gets each keyword and takes its value from the same file, so the next word read
  // here is a keyword again.
  for (stringx w = next_word(f); !at_chunk_end(w); w = next_word(f))
    l->handle_chunk(f, w);
  EXPECT_EQ(l->min_flap_loop, 1) << "raised to 1 from the file";
  EXPECT_EQ(l->flap_loop_mod, 1);
  l->forward_speed_mod = 3.0f;
  l->turn_factor_mod = 2.0f;
  // Level flight moves the source's blend off its starting 1, so a copy that took it over would
  // fail the check for 1 below.
  l->adjust_animation({0.0f, 0.0f, 0.1f}, 0.5f);
  collision_body* other = add_body("OTHER", {5.0f, 30.0f, 0.0f}, 0.4f, 1.8f);
  std::unique_ptr<ai_locomotion> made_copy(l->make_copy(other->create_ai_ifc()));
  const auto* c = static_cast<const ai_locomotion_winged*>(made_copy.get());
  EXPECT_EQ(c->blend_speed, 2.0f);
  EXPECT_EQ(c->air_brakes, 0.5f);
  EXPECT_EQ(c->forward_speed, 12.0f);
  EXPECT_EQ(c->backward_speed, 3.0f);
  EXPECT_EQ(c->up_speed, 5.0f);
  EXPECT_EQ(c->down_speed, 9.0f);
  EXPECT_EQ(c->turn_factor, 0.25f);
  EXPECT_EQ(c->min_flap_loop, 1);
  EXPECT_EQ(c->soar_loop_mod, 7);
  // The keyword is in degrees and the field in radians: 20 degrees is about 0.349.
  EXPECT_NEAR(c->max_bank, 20.0f * 0.017453292f, 1e-6f);
  EXPECT_EQ(c->forward_speed_mod, 1.0f);
  EXPECT_EQ(c->turn_factor_mod, 1.0f);
  EXPECT_EQ(c->get_vert_blend(), 1.0f);
  EXPECT_EQ(c->get_anim_a(), ai_locomotion_winged::FLY_FORWARD);
  float v = 0.0f;
  EXPECT_TRUE(c->get_num(pstring("SOAR_LOOP_MOD"), v));
  EXPECT_EQ(v, 7.0f);
  EXPECT_TRUE(c->get_num(pstring("TURN_FACTOR"), v));
  EXPECT_EQ(v, 0.25f);
}

TEST_F(winged, gravity_on_its_physics_keeps_it_from_flying_and_out_of_service_it_only_levels)
{
  winged_t* l = bird();
  entity* e = l->get_my_entity();
  physical_interface* p = give_physics(e, true, true);
  ASSERT_TRUE(l->set_destination({0.0f, 30.0f, 30.0f}, 1.0f, false, false, false));
  // False means the flight isn't finished, both here, where gravity holds the bird in place, and
  // once it flies.
  EXPECT_FALSE(l->process_movement(0.1f));
  EXPECT_EQ(e->get_abs_position().z, 0.0f);
  p->set_gravity(false);
  EXPECT_FALSE(l->process_movement(0.1f));
  EXPECT_GT(e->get_abs_position().z, 0.5f);
  l->going_out_of_service();
  const vector3d at = e->get_abs_position();
  // Out of service the step reports true at once and leaves the position exactly as it was.
  EXPECT_TRUE(l->process_movement(0.1f));
  EXPECT_EQ((e->get_abs_position() - at).length(), 0.0f) << "no coasting";
}
