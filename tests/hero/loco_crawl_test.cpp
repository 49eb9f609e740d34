/*
 * Checks the hero's crawling on floors, walls and ceilings in a hall where each obstacle has a
 * lane of its own along x. A test puts him on a surface with a chosen up and facing, often fakes
 * one frame of root motion, and then calls the movement step, the mode update or a single
 * transition check. Movement picks steps and blends corner transitions; the mode update decides
 * the exits to standing, jumping and swinging. Both work from the state kept on the hero, so
 * helpers set that state in a fixed order. Results are read from the animation slots, where slot 2
 * holds the crouch loop, slot 3 the steps and slot 9 the one-shots, and from his position and
 * axes.
 */
#include "hero_hall.h"

#include "core/developer_options.h"
#include "entity/entity_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// The transitions here blend for 0.1 s, which is six of these frames.
constexpr float frame = 1.0f / 60.0f;
const vector3d up_y{0.0f, 1.0f, 0.0f};
// Doubles as the outward normal of the upright walls, whose faces look toward -z.
const vector3d minus_z{0.0f, 0.0f, -1.0f};

// The hero crawling in a hall whose lanes along x hold the corners and edges he meets; every
// obstacle's face toward -z stands at z = 2.
class hero_crawl : public hero_hall
{
protected:
  // A wall rising from the floor.
  static constexpr float wall_lane = -34.0f;
  // A wall 45 degrees open from the floor: its face's normal has y 0.5.
  static constexpr float open_corner_lane = -29.0f;
  // A knee-high wall, too short for the normal landing probe.
  static constexpr float low_wall_lane = -24.0f;
  // A wall with a slab over the floor in front of it, 0.7 and 1.5 above it.
  static constexpr float squeezed_lane = -19.0f;
  static constexpr float low_slab_lane = -14.0f;
  // A gentle ramp, 32 degrees.
  static constexpr float ramp_lane = -9.0f;
  // A block with its top at y 3.
  static constexpr float block_lane = -4.0f;
  // A fence 0.3 thick, its top at y 3.
  static constexpr float fence_lane = 1.0f;
  // A tall block at x below the notch and a low one (top at y 3) beyond it.
  static constexpr float notch_x = 8.0f;
  // A ceiling at y 6 over the lane's floor.
  static constexpr float ceiling_lane = 14.0f;
  // Shared by the block, the fence and the low side of the notch, so a start height for any of
  // them can be written as an offset from the top.
  static constexpr float block_top = 3.0f;

  void SetUp() override { load(blocked_hall_terrain("crawl", {-40, 0, -40}, {40, 40, 40}, crawl_blocks())); }
  void TearDown() override
  {
    // The developer options are one shared instance. Clearing the flag here also covers a test
    // that stops early on a failed assertion.
    os_developer_options::instance->set_flag(os_developer_options::FORCE_TIGHTCRAWL, false);
  }

  static std::vector<solid_block> crawl_blocks()
  {
    // A lane's block is 4 wide, starts a unit below the floor so no gap is left at its foot, and
    // runs from z 2 back to z1.
    const auto lane = [](float x, float y1, float z1) {
      return solid_block{{x - 2.0f, -1.0f, 2.0f}, {x + 2.0f, y1, z1}};
    };
    solid_block open = lane(open_corner_lane, 10.0f, 8.0f);
    // The cut goes through the foot of the wall at z 2, so the slanted face meets the floor on the
    // same line as the upright walls do.
    open.cut_point = {open_corner_lane, 0.0f, 2.0f};
    open.cut_normal = {0.0f, 0.5f, -0.8660254f};
    solid_block ramp = lane(ramp_lane, 10.0f, 8.0f);
    ramp.cut_point = {ramp_lane, 0.0f, 2.0f};
    // Normalised, because the rounded numbers are not quite of unit length. An up part of 0.85 is
    // an angle of about 31.8 degrees.
    ramp.cut_normal = normalized({0.0f, 0.85f, -0.527f});
    // Slabs are 0.2 thick and end at z 2, flush with the wall's face, so the corner itself lies
    // under them.
    const auto slab = [](float x, float y0) { return solid_block{{x - 2.0f, y0, -2.0f}, {x + 2.0f, y0 + 0.2f, 2.0f}}; };
    return {
        lane(wall_lane, 10.0f, 3.0f),
        open,
        lane(low_wall_lane, 1.0f, 3.0f),
        lane(squeezed_lane, 10.0f, 3.0f),
        slab(squeezed_lane, 0.7f),
        lane(low_slab_lane, 10.0f, 3.0f),
        slab(low_slab_lane, 1.5f),
        ramp,
        lane(block_lane, block_top, 8.0f),
        lane(fence_lane, block_top, 2.3f),
        {{notch_x - 2.0f, -1.0f, 2.0f}, {notch_x, 10.0f, 5.0f}},
        {{notch_x, -1.0f, 2.0f}, {notch_x + 2.0f, block_top, 5.0f}},
        {{ceiling_lane - 2.0f, 6.0f, -4.0f}, {ceiling_lane + 2.0f, 7.0f, 4.0f}},
    };
  }

  static std::vector<anim_source> crawl_animations()
  {
    // Builds on the air set because leaving a crawl plays jump and swing animations too.
    std::vector<anim_source> out = air_animations();
    static const char* const one_shots[] = {
        "IDLE_TO_CROUCH",
        "RUN_TO_CRAWL",
        "FALL_TO_CROUCH",
        "CROUCH_TO_CRAWL",
        "CROUCH_TO_CRAWL_TIGHT",
        "CRAWL_R_TO_CROUCH",
        "CRAWL_L_TO_CROUCH",
        "CRAWL_TIGHT_TO_CROUCH",
        "CROUCH_TO_SWING",
        "CRAWL_180_TURN",
        "CRAWL_INT_TRANS",
        "CRAWL_INT_TRANS_L",
        "CRAWL_INT_TRANS_R",
        "CRAWL_INT_TRANS_135",
        "CRAWL_INT_TRANS_TIGHT",
        "CRAWL_INT_TRANS_TO_IDLE",
        "CRAWL_EXT_TRANS",
        "CRAWL_EXT_TRANS_L",
        "CRAWL_EXT_TRANS_R",
    };
    // These have no root motion, so any movement during a transition comes from the hero's own
    // blend. A quarter of the 0.4 s gives the 0.1 s blend time checked in several tests.
    for (const char* id : one_shots)
      out.push_back({id, "duration 0.4\nnode -\nend\n"});
    // Carries a name of its own, and that is what the slot reports: HERO_HOP_FENCE, not the id
    // with HERO_ in front.
    out.push_back({"CRAWL_EXT_TRANS_HOP_FENCE_TO_IDLE", "duration 0.4\nnode -\nend\n", "HERO_HOP_FENCE"});
    // The steps carry the hero half a unit along his facing.
    for (const char* id : {"CRAWL_R", "CRAWL_L", "CRAWL_TIGHT"})
      out.push_back({id, "duration 0.5\nnode - root_motion\n  position 0 0 0 0\n  position 0.5 0 0 0.5\nend\n"});
    return out;
  }

  // The hero crawling at the point on the surface whose normal is up, facing the direction;
  // his origin is at his feet (no floor offset), so he is put a hair off the surface.
  void crawler(const vector3d& at, const vector3d& facing, const vector3d& up = up_y)
  {
    // The order matters. The hero has to exist before he gets animations, and the full orientation
    // with its up axis comes after hero_in, which is told only a position and a facing.
    hero_in(loco::LOCO_MODE_CROUCHED_AND_CRAWLING, at, facing);
    give_hero_animations(crawl_animations());
    body->set_rel_po(po(normalized(facing), up, at));
    place(body, at);
    // Gravity would pull him off walls and ceilings. The standing flags let the physics hold him
    // to whatever surface is under his feet.
    phys()->set_gravity(false);
    phys()->set_adv_standing(true);
    phys()->set_allow_manage_standing(true);
    // The hero keeps his own copy of the offset, so it is read again from the physics once he has
    // been placed.
    hero->floor_offset = phys()->get_floor_offset();
  }
  // Held to the surface by the physics, and lifted the hair again.
  void hold_on()
  {
    phys()->manage_standing(true);
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(phys()->is_effectively_standing());
    // Lifted along his own up, which on a ceiling means downward.
    entity_set_abs_position(body, at() + up() * 0.05f);
  }
  // One movement step of the mode, the mode machine's record of it after.
  void crawl_frame()
  {
    hero->process_movement_crouched_and_crawling(frame);
    // Without this the next frame would again look like the first one in the mode and start an
    // entry.
    hero->prev_mode = hero->mode;
  }
  // This frame's root motion: the hero moved by the vector.
  void moved(const vector3d& by)
  {
    // The old delta is dropped first, so that only this vector counts as the frame's step. The
    // transition and support checks read that step and take back all or part of it when the way is
    // blocked.
    body->invalidate_frame_delta();
    entity_set_abs_position(body, body->get_abs_position() + by);
    body->set_frame_delta_trans(by, frame);
  }
  vector3d at() const { return body->get_abs_position(); }
  vector3d up() const { return body->get_abs_po().get_y_facing(); }
  vector3d facing() const { return body->get_abs_po().get_z_facing(); }
  static void expect_near(const vector3d& a, const vector3d& b, const char* what)
  {
    EXPECT_LT((a - b).length(), 1e-3f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ") against (" << b.x
                                       << ", " << b.y << ", " << b.z << ")";
  }
};

// --- Queries ----------------------------------------------------------------------------------

TEST_F(hero_crawl, the_surface_classes_follow_the_up_axis_and_the_floor_test_is_strict)
{
  // The rows sit close to the limits. An up_y of 0.634765625 is still a wall and 0.64 is a floor;
  // -0.830078125 is still a wall and -0.9 is a ceiling.
  struct row
  {
    float up_y;
    bool wall, ceiling;
  } rows[] = {{1.0f, false, false},         {0.634765625f, true, false}, {0.64f, false, false},
              {0.0f, true, false},          {-0.830078125f, true, false}, {-0.9f, false, true}};
  for (const row& r : rows)
  {
    // Completes a unit vector for the given height. For 0.64 the z part is -sqrt(1 - 0.4096),
    // about -0.77.
    const vector3d u{0.0f, r.up_y, -std::sqrt(1.0f - r.up_y * r.up_y)};
    // The ceiling row starts just below the ceiling at y 6, near enough for hold_on to catch it.
    // The others hang in mid-air, since their class depends on the up axis alone.
    crawler({ceiling_lane, r.ceiling ? 5.9f : 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, u);
    EXPECT_EQ(hero->on_wall(), r.wall) << r.up_y;
    EXPECT_FALSE(hero->on_ceiling()) << "not held to it";
    EXPECT_TRUE(hero->crawling());
    if (!r.ceiling)
      continue;
    hold_on();
    EXPECT_TRUE(hero->on_ceiling());
  }
  // The ceiling row came last, so he is still held there and only the mode has changed.
  hero->mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  EXPECT_FALSE(hero->crawling());
  EXPECT_FALSE(hero->on_ceiling()) << "only a crawler clings to a ceiling";
}

TEST_F(hero_crawl, have_relative_movement_tells_things_moving_together_from_a_platform_under_a_still_hero)
{
  crawler({ceiling_lane, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
  collision_body* platform = add_body("PLATFORM", {ceiling_lane + 1.0f, 0.0f, 0.0f}, 0.5f, 0.5f);
  // Two null bodies have no movement between them.
  EXPECT_FALSE(have_relative_movement(nullptr, nullptr));
  platform->invalidate_frame_delta();
  platform->set_frame_delta_trans({0.0f, 0.5f, 0.0f}, frame);
  // A body without a valid delta counts as still, so the platform's rise of 0.5 is movement
  // relative to him.
  body->invalidate_frame_delta();
  EXPECT_TRUE(have_relative_movement(body, platform));
  // A null second body is treated as something that does not move.
  EXPECT_TRUE(have_relative_movement(platform, nullptr));
  body->set_frame_delta_trans({0.0f, 0.5f, 0.0f}, frame);
  EXPECT_FALSE(have_relative_movement(body, platform)) << "moved together by the same transform";
}

// --- Entries and the crouch loop ------------------------------------------------------------------

TEST_F(hero_crawl, each_entry_plays_its_one_shot_and_the_crouch_loop_starts_with_gravity_off)
{
  struct entry
  {
    loco::eLocoMode from;
    float crawl_held;
    vector3d probe_normal;
    const char* anim;
    // True just for the row with the button held and a floor under the probe: he crouches where he
    // stands and is not sent toward a surface.
    bool in_place;
    // Set for the wall rows, where his old up becomes the direction he will face on the wall. On a
    // ceiling he keeps his facing.
    bool facing_is_up;
  } entries[] = {
      {loco::LOCO_MODE_STANDING_AND_RUNNING, 0.5f, up_y, "HERO_IDLE_TO_CROUCH", true, false},
      {loco::LOCO_MODE_STANDING_AND_RUNNING, 0.0f, minus_z, "HERO_RUN_TO_CRAWL", false, true},
      {loco::LOCO_MODE_FALLING, 0.0f, minus_z, "HERO_FALL_TO_CROUCH", false, true},
      {loco::LOCO_MODE_JUMPING, 0.0f, minus_z, "HERO_FALL_TO_CROUCH", false, true},
      {loco::LOCO_MODE_JUMPING, 0.0f, {0.0f, -1.0f, 0.0f}, "HERO_JUMP_TO_CROUCH_CEILING", false, false},
  };
  for (const entry& c : entries)
  {
    crawler({wall_lane, 1.0f, 0.5f}, {0.0f, 0.0f, 1.0f});
    hero->prev_mode = c.from;
    hero->button_e.held_time = c.crawl_held;
    hero->zip_line.hit = true;
    hero->zip_line.hit_point = {wall_lane, 1.0f, 2.0f};
    hero->zip_line.hit_normal = c.probe_normal;
    // Both flags are put the wrong way round on purpose, so the checks below show that the entry
    // itself set them.
    phys()->set_gravity(true);
    phys()->set_adv_standing(false);
    hero->process_movement_crouched_and_crawling(frame);
    EXPECT_EQ(slot(9), c.anim);
    EXPECT_EQ(slot(2), "HERO_CROUCH_IDLE");
    EXPECT_FALSE(phys()->is_flagged(physical_interface::GRAVITY));
    EXPECT_TRUE(phys()->is_flagged(physical_interface::ADV_STANDING));
    EXPECT_TRUE(hero->in_transition && hero->mode_changed);
    EXPECT_FALSE(hero->right_hand);
    EXPECT_EQ(hero->crouching_in_place, c.in_place) << c.anim;
    expect_near(hero->transition_facing, c.facing_is_up ? up_y : vector3d{0.0f, 0.0f, 1.0f}, c.anim);
  }
}

TEST_F(hero_crawl, arriving_from_a_zip_or_a_swing_he_is_already_placed_and_is_only_held_to_the_surface)
{
  // The zip or swing has already put him on the surface, so neither a one-shot nor a blend may
  // start.
  for (const loco::eLocoMode from : {loco::LOCO_MODE_ZIPPING, loco::LOCO_MODE_SWINGING})
  {
    crawler({wall_lane, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
    hero->prev_mode = from;
    hero->process_movement_crouched_and_crawling(frame);
    EXPECT_EQ(slot(9), "");
    EXPECT_FALSE(hero->in_transition);
    EXPECT_EQ(slot(2), "HERO_CROUCH_IDLE");
    EXPECT_TRUE(phys()->is_effectively_standing()) << from;
    // He began 0.05 above the floor, so reaching 0 shows that the physics pulled him down.
    EXPECT_NEAR(at().y, 0.0f, 1e-3f) << "held to the floor";
  }
}

TEST_F(hero_crawl, running_into_a_wall_slides_him_to_half_a_unit_short_of_it_and_the_end_puts_him_on_it)
{
  crawler({wall_lane, 1.0f, 0.5f}, {0.0f, 0.0f, 1.0f});
  hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;
  hero->zip_line.hit = true;
  // The hit is half a unit higher than he is. The blend moves only within his own floor plane, so
  // his y stays 1.0 throughout.
  hero->zip_line.hit_point = {wall_lane, 1.5f, 2.0f};
  hero->zip_line.hit_normal = minus_z;
  crawl_frame();
  ASSERT_EQ(slot(9), "HERO_RUN_TO_CRAWL");
  EXPECT_NEAR(hero->trans_time_left, 0.1f - frame, 1e-4f) << "a quarter of 0.4 s, one frame of it blended";
  expect_near(hero->trans_move_dir, {0.0f, 0.0f, 1.0f}, "along his own plane toward the wall");
  // From z 0.5 to half a unit short of the wall at z 2 is one unit, covered in 0.1 s.
  EXPECT_NEAR(hero->trans_move_speed, 1.0f / 0.1f, 1e-3f);
  EXPECT_FLOAT_EQ(hero->trans_rot_speed, 0.0f);
  // About five frames of blend are left. Ten go well past its end and show that he then stays put
  // while the one-shot still plays.
  for (int i = 0; i < 10; ++i)
    crawl_frame();
  expect_near(at(), {wall_lane, 1.0f, 1.5f}, "the blend ends half a unit short of the wall");
  EXPECT_TRUE(hero->in_transition);
  // The turn onto the wall waits for the one-shot to end, not for the blend.
  finish_slot(9);
  crawl_frame();
  EXPECT_FALSE(hero->in_transition);
  EXPECT_FLOAT_EQ(hero->trans_time_left, 0.0f);
  expect_near(up(), minus_z, "his up is the wall's normal");
  expect_near(facing(), up_y, "facing up the wall");
  expect_near(at(), {wall_lane, 1.0f, 2.0f}, "held to the wall, his feet on it");
  EXPECT_TRUE(phys()->is_flagged(physical_interface::ADV_STANDING));
}

// --- Steps --------------------------------------------------------------------------------------

TEST_F(hero_crawl, held_forward_he_starts_then_alternates_steps_that_carry_him_and_stops_on_the_side_he_stepped)
{
  // Up the wall, facing up; his steps climb it.
  crawler({wall_lane, 3.0f, 1.95f}, up_y, minus_z);
  // Passes the old magnitude on before setting the new one, because starting and stopping are
  // judged by comparing the two.
  const auto frame_with = [&](float magnitude) {
    hero->prev_stick_magnitude = hero->stick_magnitude;
    hero->stick_magnitude = magnitude;
    hero->stick_forward = magnitude;
    crawl_frame();
  };
  frame_with(1.0f);
  EXPECT_EQ(slot(3), "HERO_CROUCH_TO_CRAWL");
  // False before the first step, so that the right hand leads.
  EXPECT_FALSE(hero->right_hand);
  std::string steps;
  for (int i = 0; i < 3; ++i)
  {
    // Ending the step is what lets the next one be chosen, and the hand flips each time: R, L, R.
    finish_slot(3);
    frame_with(1.0f);
    steps += slot(3) + " ";
  }
  EXPECT_EQ(steps, "HERO_CRAWL_R HERO_CRAWL_L HERO_CRAWL_R ");
  frame_with(1.0f);
  EXPECT_EQ(slot(3), "HERO_CRAWL_R") << "a step plays to its end";
  const float y = at().y;
  // A step carries 0.5 units in 0.5 s, so 15 frames, a quarter of a second, climb 0.25.
  advance_slot(3, 15);
  EXPECT_NEAR(at().y - y, 0.25f, 0.02f) << "the step's root motion climbs the wall";
  EXPECT_FALSE(hero->support_lost);
  // Letting go during the right-hand step picks the ending for that side.
  frame_with(0.0f);
  EXPECT_EQ(slot(3), "HERO_CRAWL_R_TO_CROUCH");
}

TEST_F(hero_crawl, a_tight_space_uses_the_tight_step_and_a_change_of_tightness_starts_a_new_step)
{
  crawler({wall_lane, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
  // Previous and current magnitude are equal, so the new step cannot be put down to the stick
  // having just been pushed.
  hero->prev_stick_magnitude = hero->stick_magnitude = 1.0f;
  hero->stick_forward = 1.0f;
  os_developer_options::instance->set_flag(os_developer_options::FORCE_TIGHTCRAWL, true);
  // An ordinary right-hand step is already running, which would normally play to its end.
  brain->play_animation(pstring("CRAWL_R"), 3, 0x201, nullptr, false);
  hero->right_hand = true;
  crawl_frame();
  EXPECT_TRUE(hero->tight_space) << "the support probe's tight bit";
  EXPECT_EQ(slot(3), "HERO_CRAWL_TIGHT") << "the tightness changed under a running step";
  // Swapping to the tight step does not count as a new hand.
  EXPECT_TRUE(hero->right_hand);
  hero->stick_magnitude = 0.0f;
  crawl_frame();
  EXPECT_EQ(slot(3), "HERO_CRAWL_TIGHT_TO_CROUCH");
}

TEST_F(hero_crawl, character_relative_crawling_pulled_back_at_walking_strength_stops_him)
{
  hero_settings::values["CRAWL_CHAR_REL_MOVEMENT"] = 1.0f;
  crawler({wall_lane, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(hero->get_crawl_char_rel_movement());
  brain->play_animation(pstring("CRAWL_L"), 3, 0x201, nullptr, false);
  hero->right_hand = false;
  // The magnitude is 0.5 both before and now, so the stop cannot come from a released stick.
  hero->prev_stick_magnitude = hero->stick_magnitude = 0.5f;
  hero->prev_stick_forward = -0.5f;
  hero->stick_forward = 0.05f;
  hero->run_input = false;
  crawl_frame();
  EXPECT_EQ(slot(3), "HERO_CRAWL_L_TO_CROUCH");
}

TEST_F(hero_crawl, a_request_behind_him_plays_the_crawl_turn_the_gait_starts_again_and_its_end_takes_the_next_step)
{
  crawler({wall_lane, 0.05f, -5.0f}, {0.0f, 0.0f, 1.0f});
  // Starting from the right hand, simply going on would give a left step. Seeing CRAWL_R below
  // shows that the gait began anew.
  hero->right_hand = true;
  hero->prev_stick_magnitude = hero->stick_magnitude = 1.0f;
  hero->stick_forward = -1.0f;
  // Close to pi, so the request points almost straight behind him.
  hero->stick_angle = 3.1f;
  crawl_frame();
  EXPECT_EQ(slot(9), "HERO_CRAWL_180_TURN");
  EXPECT_TRUE(hero->turn_180_playing);
  EXPECT_EQ(slot(3), "HERO_CRAWL_R") << "the gait starts again from its first step";
  expect_near(facing(), {0.0f, 0.0f, 1.0f}, "the turn's own animation turns him");
  // The stick points ahead again before the turn ends, so the next step is taken without a second
  // turn.
  hero->stick_angle = 0.0f;
  hero->stick_forward = 1.0f;
  finish_slot(9);
  crawl_frame();
  EXPECT_FALSE(hero->turn_180_playing);
  EXPECT_EQ(slot(3), "HERO_CRAWL_L") << "the turn's end takes the next step at once";
}

// --- The support probe ----------------------------------------------------------------------------

TEST_F(hero_crawl, a_step_over_the_floors_edge_is_taken_back_against_the_edge_and_only_then_is_support_lost)
{
  // On the block's top, stepping off its front edge toward -z.
  crawler({block_lane, block_top + 0.05f, 2.1f}, minus_z);
  // The block's edge is at z 2. The step goes from 2.1 to 1.9, and taking it back puts him on the
  // top again.
  moved({0.0f, 0.0f, -0.2f});
  crawl_frame();
  EXPECT_NEAR(at().z, 2.1f, 1e-4f) << "the step off the edge is taken back";
  EXPECT_FALSE(hero->support_lost) << "back on the edge he is held";

  crawler({block_lane, block_top + 0.05f, 1.9f}, minus_z);
  // He stands at the same 1.9 as after the step above, but with no delta there is nothing to undo,
  // so this time the support counts as lost.
  body->invalidate_frame_delta();
  crawl_frame();
  EXPECT_TRUE(hero->support_lost) << "placed past the edge with no step to take back";
  EXPECT_NEAR(at().z, 1.9f, 1e-4f);
}

// --- Interior transitions -------------------------------------------------------------------------

TEST_F(hero_crawl, an_inner_corner_starts_the_interior_one_shot_by_its_angle_side_and_room)
{
  const float s = std::sqrt(0.5f);
  struct corner
  {
    float lane;
    float z;
    vector3d facing;
    const char* anim;
  } corners[] = {
      {wall_lane, 1.2f, {0.0f, 0.0f, 1.0f}, "HERO_CRAWL_INT_TRANS"},
      {wall_lane, 1.4f, {s, 0.0f, s}, "HERO_CRAWL_INT_TRANS_L"},
      {wall_lane, 1.4f, {-s, 0.0f, s}, "HERO_CRAWL_INT_TRANS_R"},
      {open_corner_lane, 1.7f, {0.0f, 0.0f, 1.0f}, "HERO_CRAWL_INT_TRANS_135"},
      {low_wall_lane, 1.2f, {0.0f, 0.0f, 1.0f}, "HERO_CRAWL_INT_TRANS_TIGHT"},
  };
  for (const corner& c : corners)
  {
    crawler({c.lane, 0.05f, c.z}, c.facing);
    moved(c.facing * 0.05f);
    // Called on its own, so the whole 0.1 s of blend is still left when it is read below.
    hero->check_interior_transition(frame);
    EXPECT_EQ(slot(9), c.anim);
    EXPECT_TRUE(hero->in_transition && hero->interior_transition) << c.anim;
    EXPECT_FALSE(hero->exterior_transition);
    EXPECT_FALSE(hero->right_hand);
    // All the walls give -z except the slanted one, which gives the normal of its cut.
    expect_near(hero->zip_line.hit_normal, c.lane == open_corner_lane ? vector3d{0.0f, 0.5f, -0.8660254f} : minus_z,
                c.anim);
    expect_near(hero->transition_facing, up_y, "the old up becomes the facing");
    EXPECT_NEAR(hero->trans_time_left, 0.1f, 1e-4f);
  }
}

TEST_F(hero_crawl, the_interior_blend_turns_him_to_face_the_wall_and_the_end_puts_his_up_on_its_normal)
{
  // Twenty degrees off the wall's normal: no side variant, so the blend turns him square.
  const float a = 0.3490659f;
  crawler({wall_lane, 0.05f, 1.2f}, {std::sin(a), 0.0f, std::cos(a)});
  moved({0.0f, 0.0f, 0.01f});
  hero->check_interior_transition(frame);
  ASSERT_EQ(slot(9), "HERO_CRAWL_INT_TRANS");
  // The twenty degrees are turned within 0.1 s, about 3.5 rad per second. The sign is dropped,
  // because only the size is checked here.
  EXPECT_NEAR(std::fabs(hero->trans_rot_speed), a / 0.1f, 1e-2f);
  // Twelve frames are 0.2 s, twice the blend, so he must stop turning and sliding by himself.
  for (int i = 0; i < 12; ++i)
    crawl_frame();
  EXPECT_FLOAT_EQ(hero->trans_time_left, 0.0f);
  expect_near(up(), up_y, "the blend keeps his up");
  expect_near(facing(), {0.0f, 0.0f, 1.0f}, "facing the wall square");
  // After the 0.01 step he is 0.79 from the wall, so his facing meets it 0.79 * tan(20 degrees),
  // about 0.29, to the side. The blend ends level with that point, 1.05 short of the wall.
  expect_near(at(), {wall_lane + 0.79f * std::tan(a), 0.05f, 2.0f - 1.05f},
              "slid within his plane to the reach short of where his facing met the wall");
  finish_slot(9);
  crawl_frame();
  expect_near(up(), minus_z, "up on the wall's normal");
  expect_near(facing(), up_y, "facing up it");
  EXPECT_FALSE(hero->in_transition);

  // Forty-five degrees off: the side variant's own turn is left to it; the blend only slides.
  const float s = std::sqrt(0.5f);
  crawler({wall_lane, 0.05f, 1.4f}, {s, 0.0f, s});
  moved({0.0f, 0.0f, 0.01f});
  hero->check_interior_transition(frame);
  ASSERT_EQ(slot(9), "HERO_CRAWL_INT_TRANS_L");
  // At 45 degrees the animation brings the turn itself. A turn in the blend as well would carry
  // him past square.
  EXPECT_NEAR(hero->trans_rot_speed, 0.0f, 1e-3f);
}

TEST_F(hero_crawl, a_surface_within_37_degrees_is_crawled_over_and_a_turning_stick_blocks_the_step)
{
  crawler({ramp_lane, 0.05f, 1.0f}, {0.0f, 0.0f, 1.0f});
  // The ramp's 31.8 degrees are below the 37 degree limit, so no transition may start and the step
  // is kept.
  moved({0.0f, 0.0f, 0.05f});
  hero->check_interior_transition(frame);
  EXPECT_FALSE(hero->in_transition);
  EXPECT_FALSE(hero->zip_line.hit) << "the ramp was found and rejected";
  EXPECT_TRUE(hero->transitions_enabled);
  EXPECT_NEAR(at().z, 1.05f, 1e-4f) << "and the step goes on";

  // In the mode's frame the front probe then turns the step along the ramp's face.
  crawler({ramp_lane, 0.05f, 1.3f}, {0.0f, 0.0f, 1.0f});
  // This time the whole movement step runs, so the front probe that follows the transition check
  // gets its turn too.
  hero->stick_magnitude = 1.0f;
  moved({0.0f, 0.0f, 0.05f});
  crawl_frame();
  EXPECT_FALSE(hero->in_transition);
  const vector3d n = normalized({0.0f, 0.85f, -0.527f});
  // Removes the part of the step that goes along the normal. The step of 0.05 in z becomes about
  // 0.022 up and 0.036 forward, which is parallel to the ramp.
  const vector3d along = vector3d{0.0f, 0.0f, 0.05f} - n * dot(n, vector3d{0.0f, 0.0f, 0.05f});
  expect_near(at(), vector3d{ramp_lane, 0.05f, 1.3f} + along, "the part into the ramp is taken back");

  // The stick asks for a turn beyond ten degrees in the frame.
  crawler({wall_lane, 0.05f, 1.2f}, {0.0f, 0.0f, 1.0f});
  hero->stick_magnitude = hero->stick_forward = 1.0f;
  hero->stick_angle = 1.0f;
  // Makes sure the case is set up as meant: the heading change in one frame really exceeds ten
  // degrees, 0.1745 rad.
  ASSERT_GT(std::fabs(hero->get_heading_change(frame)), 0.1745329f);
  moved({0.0f, 0.0f, 0.05f});
  hero->check_interior_transition(frame);
  EXPECT_FALSE(hero->in_transition);
  // The whole step was straight into the wall, so taking it back leaves him where he began. The
  // rejected hit is cleared as well.
  EXPECT_NEAR(at().z, 1.2f, 1e-4f) << "blocked into the wall";
  EXPECT_FALSE(hero->zip_line.hit);
}

TEST_F(hero_crawl, down_a_wall_the_floors_headroom_stands_him_up_lets_him_crawl_on_or_blocks_him)
{
  struct room
  {
    float lane;
    float height;
    const char* anim;
    bool onto_floor;
  } rooms[] = {
      {wall_lane, 0.9f, "HERO_CRAWL_INT_TRANS_TO_IDLE", true},
      {low_slab_lane, 0.9f, "HERO_CRAWL_INT_TRANS", false},
      {squeezed_lane, 0.5f, "", false},
  };
  for (const room& r : rooms)
  {
    crawler({r.lane, r.height, 1.95f}, {0.0f, -1.0f, 0.0f}, minus_z);
    moved({0.0f, -0.05f, 0.0f});
    hero->check_interior_transition(frame);
    EXPECT_EQ(slot(9), r.anim) << r.lane;
    EXPECT_EQ(hero->transition_onto_floor, r.onto_floor) << r.lane;
    // An empty name marks the blocked row, and only there is the step expected to be undone.
    if (*r.anim)
      continue;
    EXPECT_NEAR(at().y, r.height, 1e-4f) << "blocked: the step down is taken back";
    EXPECT_FALSE(hero->in_transition);
  }
}

TEST_F(hero_crawl, a_transition_onto_a_floor_with_room_ends_with_him_standing)
{
  crawler({wall_lane, 0.9f, 1.95f}, {0.0f, -1.0f, 0.0f}, minus_z);
  moved({0.0f, -0.05f, 0.0f});
  hero->check_interior_transition(frame);
  ASSERT_EQ(slot(9), "HERO_CRAWL_INT_TRANS_TO_IDLE");
  expect_near(facing(), {0.0f, -1.0f, 0.0f}, "placed facing straight down");
  finish_slot(9);
  // Runs the mode update and not crawl_frame, since leaving the mode is decided there.
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_FALSE(hero->in_transition);
  expect_near(up(), up_y, "upright");
  // He came down head first with his up pointing out from the wall, and that direction becomes his
  // facing once he stands.
  expect_near(facing(), minus_z, "facing away from the wall, along his old up");
  EXPECT_TRUE(phys()->is_flagged(physical_interface::GRAVITY));
  EXPECT_EQ(slot(9), "");
}

// --- Exterior transitions -------------------------------------------------------------------------

TEST_F(hero_crawl, an_outer_edge_starts_the_exterior_one_shot_by_its_side_and_over_a_top_stands_him_up)
{
  const float s = std::sqrt(0.5f);
  struct edge
  {
    vector3d at;
    vector3d facing;
    vector3d up;
    const char* anim;
    vector3d normal;
  } edges[] = {
      {{block_lane, block_top + 0.05f, 2.3f}, minus_z, up_y, "HERO_CRAWL_EXT_TRANS", minus_z},
      {{block_lane, block_top + 0.05f, 2.3f}, {s, 0.0f, -s}, up_y, "HERO_CRAWL_EXT_TRANS_R", minus_z},
      {{block_lane, block_top + 0.05f, 2.3f}, {-s, 0.0f, -s}, up_y, "HERO_CRAWL_EXT_TRANS_L", minus_z},
      {{block_lane, block_top - 0.2f, 1.95f}, up_y, minus_z, "HERO_CRAWL_EXT_TRANS_TO_IDLE", up_y},
      {{fence_lane, block_top - 0.2f, 1.95f}, up_y, minus_z, "HERO_HOP_FENCE", up_y},
  };
  for (const edge& c : edges)
  {
    crawler(c.at, c.facing, c.up);
    // Moves along his facing, so the same code serves a row that crawls level and one that climbs.
    moved(c.facing * 0.05f);
    hero->check_exterior_transition(frame);
    EXPECT_EQ(slot(9), c.anim);
    EXPECT_TRUE(hero->in_transition && hero->exterior_transition) << c.anim;
    EXPECT_FALSE(hero->interior_transition);
    expect_near(hero->zip_line.hit_normal, c.normal, c.anim);
    // From a top this is straight down the face. From a wall it is +z, onward over the top.
    expect_near(hero->transition_facing, -c.up, "facing away from the old surface");
    // The fence is just 0.3 thick, so he may find nothing to stand on beyond it. The block reaches
    // back 6 units and holds him.
    EXPECT_EQ(hero->transition_may_drop, c.at.x == fence_lane) << c.anim;
  }
}

TEST_F(hero_crawl, over_a_ledge_the_end_puts_his_up_on_the_face_below_and_a_fence_with_nothing_beyond_drops_him)
{
  crawler({block_lane, block_top + 0.05f, 2.3f}, minus_z);
  moved({0.0f, 0.0f, -0.05f});
  hero->check_exterior_transition(frame);
  ASSERT_EQ(slot(9), "HERO_CRAWL_EXT_TRANS");
  // As with the inner corners, the change of surface comes when the one-shot is over.
  finish_slot(9);
  crawl_frame();
  expect_near(up(), minus_z, "up on the face below the edge");
  expect_near(facing(), {0.0f, -1.0f, 0.0f}, "facing down it");

  crawler({fence_lane, block_top - 0.2f, 1.95f}, up_y, minus_z);
  moved({0.0f, 0.05f, 0.0f});
  hero->check_exterior_transition(frame);
  ASSERT_EQ(slot(9), "HERO_HOP_FENCE");
  // Near the hop's end, his pelvis over the far side with nothing under it.
  entity_set_abs_position(body, {fence_lane, block_top + 0.5f, 2.6f});
  // The hop lasts 0.4 s. At 0.3 it is too early to let him go; at 0.37 it is close enough to the
  // end, and the missing ground turns it into a fall.
  body->get_anim_tree(9)->set_time(0.3f);
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_CROUCHED_AND_CRAWLING) << "not yet near the end";
  body->get_anim_tree(9)->set_time(0.37f);
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  // Both modes read jumping, so the next movement step sees no entry and plays no take-off.
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_JUMPING) << "a jump in flight";
  EXPECT_EQ(slot(3), "HERO_JUMP_FLY");
  expect_near(up(), up_y, "upright");
  EXPECT_TRUE(phys()->is_flagged(physical_interface::GRAVITY));
  EXPECT_FALSE(hero->in_transition || hero->transition_may_drop);
}

TEST_F(hero_crawl, a_missed_re_probe_over_a_top_blocks_the_climb_against_the_top_not_along_world_z)
{
  // At the notch: the edge probe finds the low block's top beside him, but straight above him
  // the tall block starts the re-probe outside the world.
  const float s = std::sqrt(0.5f);
  // Climbs diagonally from x 7.95, just on the tall side of the notch at x 8, toward the low block
  // beside it.
  crawler({notch_x - 0.05f, block_top - 0.2f, 1.95f}, {s, s, 0.0f}, minus_z);
  const vector3d from = at();
  moved({0.05f, 0.05f, 0.0f});
  hero->check_exterior_transition(frame);
  EXPECT_FALSE(hero->in_transition);
  EXPECT_FALSE(hero->zip_line.hit);
  // Only the part of the step against the top's normal is undone. That normal is straight up, so y
  // goes back and the 0.05 in x is kept.
  EXPECT_NEAR(at().y, from.y, 1e-4f) << "the climb into the top is taken back";
  EXPECT_NEAR(at().x, from.x + 0.05f, 1e-4f) << "the step along the top's edge stays";
}

// --- Exits --------------------------------------------------------------------------------------

TEST_F(hero_crawl, under_a_low_ceiling_no_exit_needing_room_is_taken_and_a_lost_support_is_ignored)
{
  crawler({squeezed_lane, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
  hold_on();
  // Asks for every exit at once, with the latches set as though the crawl button had already been
  // let go. The slab 0.7 above the floor has to turn them all down.
  hero->crouch_latched = hero->crouch_latch_b = true;
  hero->button_a.pressed = hero->button_d.pressed = hero->button_e.pressed = true;
  hero->support_lost = true;
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_CROUCHED_AND_CRAWLING);
  // The flag is consumed, not left set, so it cannot drop him later from a place that has room.
  EXPECT_FALSE(hero->support_lost);
}

TEST_F(hero_crawl, a_jump_from_a_floor_crawl_takes_off_crouched_and_a_lost_support_drops_him_in_flight)
{
  crawler({ceiling_lane, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
  hold_on();
  hero->button_a.pressed = true;
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  // The crawl is kept as the previous mode, and from it the next jump step picks the crouched
  // take-off. A drop in flight has jumping in both fields.
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_CROUCHED_AND_CRAWLING);
  EXPECT_FALSE(hero->running_jump);
  hero->process_movement_jumping(frame);
  EXPECT_EQ(slot(3), "HERO_CROUCH_JUMP_TAKEOFF");
  EXPECT_TRUE(hero->jump_windup) << "the crouched take-off waits for its moment";

  // On the ceiling, letting go: a unit down his up and into a jump in flight.
  crawler({ceiling_lane, 5.95f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f});
  // Set by hand so that its being false at the end shows the drop reset it.
  hero->invert_stick_forward = true;
  hero->support_lost = true;
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_JUMPING);
  // His up points down here, so one unit along it takes him from 5.95 to 4.95, clear of the
  // ceiling before he is turned upright.
  EXPECT_NEAR(at().y, 4.95f, 1e-4f);
  expect_near(up(), up_y, "upright");
  EXPECT_EQ(slot(3), "HERO_JUMP_FLY");
  EXPECT_FLOAT_EQ(hero->gravity_mod, 0.5f * hero->max_gravity_mod);
  EXPECT_TRUE(phys()->is_flagged(physical_interface::GRAVITY));
  EXPECT_FALSE(hero->invert_stick_forward);
}

TEST_F(hero_crawl, the_swing_starts_from_a_ceiling_falling_and_under_open_sky_crouching)
{
  struct swing
  {
    vector3d at;
    vector3d up;
    const char* anim;
    bool no_gravity;
  } swings[] = {
      {{ceiling_lane, 5.95f, 0.0f}, {0.0f, -1.0f, 0.0f}, "HERO_FALL_TO_SWING", false},
      {{block_lane + 10.0f, 0.05f, -10.0f}, up_y, "HERO_CROUCH_TO_SWING", true},
  };
  for (const swing& c : swings)
  {
    crawler(c.at, {1.0f, 0.0f, 0.0f}, c.up);
    hold_on();
    // Read after hold_on, which has moved him; the offset checked below is measured from here.
    const vector3d from = at();
    hero->button_d.pressed = true;
    hero->update_mode_crouched_and_crawling(frame);
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_SWINGING) << c.anim;
    EXPECT_EQ(slot(9), c.anim);
    EXPECT_EQ(hero->swing_entry_no_gravity, c.no_gravity);
    EXPECT_TRUE(hero->in_transition);
    expect_near(up(), up_y, "upright");
    // He is shifted 0.75 along the up he had while crawling: down from the ceiling, up from the
    // floor.
    expect_near(at(), from + c.up * 0.75f, c.anim);
  }
}

TEST_F(hero_crawl, the_crawl_button_pressed_again_stands_him_up_on_a_floor_and_drops_him_in_flight_off_a_wall)
{
  crawler({ceiling_lane, 0.05f, 0.0f}, {1.0f, 0.0f, 0.0f});
  hold_on();
  // Leaving takes a fresh press. The button that started the crawl must first be seen released,
  // which sets the second latch, and only the next press counts.
  hero->crouch_latched = true;
  hero->button_e.down = false;
  hero->update_mode_crouched_and_crawling(frame);
  ASSERT_TRUE(hero->crouch_latch_b) << "released once";
  // In this lane the ceiling is at y 6, so there is room for him to stand.
  hero->button_e.pressed = hero->button_e.down = true;
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_EQ(slot(9), "HERO_CROUCH_TO_IDLE");
  EXPECT_TRUE(hero->in_transition);

  crawler({wall_lane, 4.0f, 1.95f}, up_y, minus_z);
  hold_on();
  // Sets both latches directly, which skips the release step shown above.
  hero->crouch_latched = hero->crouch_latch_b = true;
  hero->button_e.pressed = true;
  hero->update_mode_crouched_and_crawling(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  // With no floor to stand on, the same press becomes a drop that goes straight into the flying
  // pose, without a take-off.
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_JUMPING);
  EXPECT_EQ(slot(3), "HERO_JUMP_FLY");
  expect_near(up(), up_y, "upright");
}
} // namespace
