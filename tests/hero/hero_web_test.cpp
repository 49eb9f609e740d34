/*
 * Drives the hero's web moves one frame at a time in a prepared hall and checks where they lead:
 * zip targets, swing arcs, zip flights, and the lines left by broken, tying and yanking webs. A
 * test places the hero, sets costs and stick, then calls the movement code and reads back the
 * mode, animation slots, web fluid and control points. Tests that call the movement code directly
 * keep prev_mode up to date by hand, because it separates the start of a move from its
 * continuation. Lines live in small rings of slots, so the order of releases and shots decides
 * which slot a check must read.
 */
#include "hero_hall.h"

#include "ai/voice_groups.h"
#include "core/chunk_file.h"
#include "core/error.h"
#include "core/random.h"
#include "core/script_handle.h"
#include "entity/damage_interface.h"
#include "entity/anim/entity_anim.h"
#include "hero/tarnok_controls.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
constexpr float frame = 1.0f / 60.0f;
constexpr float pi = std::numbers::pi_v<float>;

// Kept at namespace scope because count_style is installed as a plain function and is passed no
// context. They outlast a test, so the test that uses them zeroes them first.
int style_moves = 0;
int style_points = 0;
void count_style(unsigned int move, int amount)
{
  // Other moves leave both tallies alone, so a single hit worth 20 reads as 1 move and 20 points
  // whatever else is reported during the flight.
  if (move == 52)
  {
    ++style_moves;
    style_points += amount;
  }
}

float distance(const vector3d& a, const vector3d& b) { return (a - b).length(); }
} // namespace

// The hall with the web splat's effect on its disc.
class hero_webs : public hero_hall
{
protected:
  // Written in the constructor, which GoogleTest runs before SetUp and the test body, so the file
  // is there before a test places its hero.
  hero_webs() { disc.write("fx\\kvorwebsplatter.ent", "NEWENT\nnode kvorwebsplatter\nentity\nchunkend\n"); }

  // A vertical zip target straight up from the hero, as the zip button would find it.
  bool zip_up()
  {
    // With run_input set the search follows the stick instead of going straight up, so it has to
    // be off here.
    hero->run_input = false;
    return hero->calc_zip(false);
  }
  // Frames of the zipping mode until it arrives, at most `limit`.
  int zip_frames(float dt, int limit = 400)
  {
    int n = 0;
    // There are three ways out: phase 3 is an arrival, another mode means the web broke, and the
    // limit stops a zip that does neither from hanging the run. The count returned does not tell
    // them apart, so a caller who cares must read the phase or the mode.
    while (hero->zip_phase != 3 && hero->mode == loco::LOCO_MODE_ZIPPING && n < limit)
    {
      hero->process_movement_zipping(dt);
      // Set after the call, so the first frame still sees the prev_mode the test left and later
      // frames see a zip already under way.
      hero->prev_mode = loco::LOCO_MODE_ZIPPING;
      ++n;
    }
    return n;
  }
  // Hit points, kept when they run out.
  void give_damage(entity* e, int points)
  {
    // The interface is filled through its own text reader, so the values go by way of a file; 100
    // points give the line "hit_points 100 100". The file name is shared by all callers, so each
    // write is read back before the next.
    disc.write("damage.txt", "hit_points " + std::to_string(points) + " " + std::to_string(points) +
                                 "\nremain_visible\nremain_active\nremain_collision\nchunkend\n");
    chunk_file f;
    f.open(stringx("damage.txt"), chunk_file::text_only | 1);
    stringx label("damage_interface:");
    e->create_damage_ifc()->read_enx_data(f, label);
  }
};

// --- Zip targeting -------------------------------------------------------------------------

TEST_F(hero_webs, a_zip_target_is_refused_short_of_fluid_below_the_lowest_height_or_too_near_on_the_ground)
{
  // The kind is compared only when a target is expected, so the 0 in a refused row carries no
  // meaning. The last three rows differ only in mode: the low ceiling is too near for a hero on
  // the ground but allowed in the air.
  struct search
  {
    vector3d at;
    loco::eLocoMode mode;
    float webbing;
    float min_height;
    bool found;
    int kind;
  } cases[] = {
      {{0.0f, 1.0f, 0.0f}, loco::LOCO_MODE_STANDING_AND_RUNNING, 100.0f, -10000.0f, true, 1},
      {{0.0f, 1.0f, 0.0f}, loco::LOCO_MODE_CROUCHED_AND_CRAWLING, 100.0f, -10000.0f, true, 0},
      {{0.0f, 1.0f, 0.0f}, loco::LOCO_MODE_STANDING_AND_RUNNING, 9.0f, -10000.0f, false, 0},
      {{0.0f, 1.0f, 0.0f}, loco::LOCO_MODE_STANDING_AND_RUNNING, 100.0f, 6.5f, false, 0},
      {{low_ceiling_lane, 1.0f, 0.0f}, loco::LOCO_MODE_STANDING_AND_RUNNING, 100.0f, -10000.0f, false, 0},
      {{low_ceiling_lane, 1.0f, 0.0f}, loco::LOCO_MODE_JUMPING, 100.0f, -10000.0f, true, 1},
      {{low_ceiling_lane, 1.0f, 0.0f}, loco::LOCO_MODE_FALLING, 100.0f, -10000.0f, true, 1},
  };
  for (const search& c : cases)
  {
    // This gives the row's index only because c is a reference into the array; with a copy the
    // subtraction would be meaningless.
    const std::string at = std::to_string(&c - cases);
    hero_in(c.mode, c.at);
    goal->web_zip_cost = 5.0f;
    // The modifier multiplies the cost, so a zip needs 5 x 2 = 10 units of fluid: the row with 9
    // is refused and those with 100 pass.
    goal->web_cost_mod = 2.0f;
    goal->webbing = c.webbing;
    // The hall's ceiling is at 6, so a lowest height of 6.5 rules it out, while -10000 takes the
    // limit out of play.
    hero->min_height = c.min_height;
    EXPECT_EQ(zip_up(), c.found) << at;
    if (c.found)
    {
      EXPECT_EQ(hero->zip_kind, c.kind) << at;
      // A normal pointing down means the line met the underside of something, as a zip straight up
      // must.
      EXPECT_LT(hero->zip_line.hit_normal.y, -0.99f) << at;
    }
    EXPECT_FLOAT_EQ(goal->webbing, c.webbing) << "the search itself costs nothing";
  }
}

TEST_F(hero_webs, a_target_slides_half_a_unit_off_a_wall_and_is_refused_squeezed_or_off_its_surface)
{
  // Straight up from here the ceiling is met 0.2 from the wall, so the target has to be moved
  // another 0.3 out to end half a unit clear. Its height stays at the ceiling's 6.
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {ceiling_wall_x - 0.2f, 1.0f, 0.0f});
  ASSERT_TRUE(zip_up());
  EXPECT_NEAR(hero->zip_line.hit_point.x, ceiling_wall_x - 0.5f, 1e-4f);
  EXPECT_NEAR(hero->zip_line.hit_point.y, 6.0f, 1e-4f);
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {slot_x, 1.0f, 0.0f});
  EXPECT_FALSE(zip_up()) << "walls within half a unit on both sides";
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {narrow_ceiling_x, 1.0f, 0.0f});
  EXPECT_FALSE(zip_up()) << "moved off the edge of its surface";
}

TEST_F(hero_webs, the_searches_choose_their_zip_kinds)
{
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 30.0f});
  stick(0.0f, 1.0f);
  // This call turns the stick into run_input and a direction. Without it the search below would
  // still go straight up.
  hero->update_controller(frame);
  ASSERT_TRUE(hero->run_input);
  ASSERT_TRUE(hero->calc_zip(false)) << "along the stick to the hall's north wall";
  EXPECT_EQ(hero->zip_kind, 4);
  EXPECT_NEAR(hero->zip_line.hit_point.z, 40.0f, 1e-4f);
  EXPECT_FALSE(hero->grapple_zip());
  hero->zip_kind = 9;
  EXPECT_FALSE(hero->grapple_zip()) << "a grapple kind counts only while zipping";
  hero->mode = loco::LOCO_MODE_ZIPPING;
  EXPECT_TRUE(hero->grapple_zip());

  // The surface a lent line meets decides the kind: down into the floor gives 9, steeply up gives
  // 1, and level into the north wall gives 4.
  struct lent
  {
    vector3d end;
    int kind;
  } lines[] = {{{20.0f, -1.0f, 30.0f}, 9}, {{20.0f, 45.0f, 31.0f}, 1}, {{20.0f, 1.0f, 45.0f}, 4}};
  for (const lent& l : lines)
  {
    hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 30.0f});
    line_info supplied;
    supplied.start = body->get_abs_position();
    supplied.end = l.end;
    // The line has to carry a real hit before it is lent, because the kind is chosen from what it
    // met.
    ASSERT_TRUE(supplied.check_collision(0x2603, false));
    hero->supplied_zip_line = &supplied;
    EXPECT_TRUE(hero->calc_zip(false));
    EXPECT_EQ(hero->zip_kind, l.kind) << l.kind;
    // The hero holds a pointer to a local that dies at the end of this pass, so it must be cleared
    // before the next one.
    hero->supplied_zip_line = nullptr;
  }
}

// --- Swinging ------------------------------------------------------------------------------

TEST_F(hero_webs, a_web_attaches_ahead_and_above_and_its_arc_takes_the_same_time_at_any_frame_rate)
{
  // The same arc is run at 60 and at 25 frames a second; movement that counted frames instead of
  // time would miss the expected duration at one of them.
  for (const float dt : {1.0f / 60.0f, 1.0f / 25.0f})
  {
    hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, -30.0f});
    goal->web_swing_cost = 2.0f;
    hero->process_movement_swinging(dt);
    // The count reads 0 once the first web is attached and 1 after the second, so it numbers the
    // present web rather than counting webs shot.
    EXPECT_EQ(hero->swinger.web_count, 0) << dt;
    // The web goes 20 up and 10 ahead of the start, so the rope is the root of 20 x 20 + 10 x 10 =
    // 500, about 22.36.
    EXPECT_NEAR(distance(hero->swinger.attach_point, {20.0f, 30.0f, -20.0f}), 0.0f, 1e-4f) << dt;
    EXPECT_NEAR(hero->swinger.rope_length, std::sqrt(500.0f), 1e-3f) << dt;
    EXPECT_NEAR(hero->swinger.web_anchor.y, 50.0f, 1e-4f) << dt;
    EXPECT_FLOAT_EQ(goal->webbing, 98.0f) << "paid when the web attaches";
    EXPECT_EQ(slot(2), "HERO_L_SWING") << "the first web goes from the left hand";
    float seconds = 0.0f;
    float lowest = 10.0f;
    // The arc ends when the phase reaches 4096. The three seconds are only a guard, well beyond
    // the 1.18 expected.
    while (hero->swinger.swing_phase < 4096.0f && seconds < 3.0f)
    {
      hero->process_movement_swinging(dt);
      hero->prev_mode = loco::LOCO_MODE_SWINGING;
      seconds += dt;
      lowest = std::min(lowest, body->get_abs_position().y);
    }
    // The arc covers 2048 units of phase, and its speed falls as the rope grows. A rope of 22.36
    // has a root of 4.73, so the phase moves at 30 x 0.5 x 115.27, about 1729 units a second, and
    // the arc takes 1.18 seconds.
    const float arc = 2048.0f / (30.0f * 0.5f * (120.0f - std::sqrt(std::sqrt(500.0f))));
    EXPECT_NEAR(arc, 1.18f, 0.01f);
    // The loop can stop only on a whole frame, so one frame's length is the closest match to ask
    // for.
    EXPECT_NEAR(seconds, arc, dt) << dt;
    hero->process_movement_swinging(dt);
    EXPECT_EQ(hero->swinger.web_count, 1) << "the next web at the arc's end";
    // At the bottom the hero hangs a full rope below the attach point, at 30 - 22.36 = 7.64, which
    // is 2.36 under the start.
    EXPECT_NEAR(lowest, 10.0f - (std::sqrt(500.0f) - 20.0f), 0.05f) << "through the bottom of the arc";
    // The arc is symmetrical about the attach point at z = -20: it starts at -30 and ends at -10,
    // back at its first height.
    EXPECT_NEAR(body->get_abs_position().z, -10.0f, 0.1f) << "twice the attach point's lead";
    EXPECT_NEAR(body->get_abs_position().y, 10.0f, 0.1f);
    EXPECT_EQ(slot(2), "HERO_R_SWING") << "the next web from the other hand";
    EXPECT_FLOAT_EQ(goal->webbing, 96.0f);
    // A web whose shot has not progressed yet may still have its line hidden, so a progress of
    // zero is accepted in place of a visible line.
    EXPECT_TRUE(hero->swing_web_line->is_visible() || hero->swinger.web_shot_progress == 0.0f);
  }
}

TEST_F(hero_webs, a_swing_too_long_for_the_pendulum_and_a_longest_web_of_one_still_end_their_arcs)
{
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, -30.0f});
  // This makes a rope of about 22360, whose root is 149.5. The usual 0.5 x (120 - 149.5) would be
  // about -14.8, and a phase running backwards would never reach the end of its arc.
  hero->swing_length = 20000.0f;
  hero->process_movement_swinging(frame);
  EXPECT_GT(hero->swinger.swing_rate, 0.0f) << "0.5 x (120 - 22360^0.5) would not be";
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, -30.0f});
  // A longest web of 1 leaves no span above the plain length of 1. Dividing by that span would
  // yield a value that is not finite, which would spread to the rope and the facing checked below.
  hero->max_swing_length_mod = 1.0f;
  hero->process_movement_swinging(frame);
  stick(0.5f, 0.5f);
  hero->update_controller(frame);
  hero->prev_mode = loco::LOCO_MODE_SWINGING;
  // An ordinary arc takes about 71 frames at this rate, so 80 leave room for it to end and for the
  // next web to attach.
  for (int i = 0; i < 80 && hero->swinger.web_count == 0; ++i)
    hero->process_movement_swinging(frame);
  EXPECT_TRUE(std::isfinite(hero->swinger.rope_length));
  EXPECT_TRUE(std::isfinite(body->get_abs_po().get_z_facing().x));
  EXPECT_LT(body->get_abs_po().get_z_facing().z, 0.999f) << "steered round";
  EXPECT_EQ(hero->swinger.web_count, 1);
}

TEST_F(hero_webs, short_of_web_fluid_the_arc_is_finished_then_the_swing_breaks_into_a_jump)
{
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, -30.0f});
  goal->web_swing_cost = 5.0f;
  // 7 pays for the first web at 5 and leaves 2, too little for a second.
  goal->webbing = 7.0f;
  hero->process_movement_swinging(frame);
  EXPECT_FLOAT_EQ(goal->webbing, 2.0f);
  int frames = 0;
  while (!hero->swing_break_jump && frames < 120)
  {
    step();
    ++frames;
  }
  // The arc from this start lasts about 71 frames, so 65 rules out a break in the middle of it and
  // still leaves a few frames of slack.
  EXPECT_GE(frames, 65) << "not before the arc's end";
  EXPECT_EQ(slot(3), "HERO_SWING_BREAK_L");
  EXPECT_EQ(hero->swinger.web_count, 0) << "no web without the fluid";
  // The jump follows the break's animation in slot 3, so that has to be over before the next step
  // is asked for the new mode.
  finish_slot(3);
  step();
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  EXPECT_GT(phys()->get_acceleration_factor().y, 0.0f) << "the take-off from the swing ran";
}

TEST_F(hero_webs, a_wall_steered_away_from_is_bounced_off_and_one_met_otherwise_is_clung_to)
{
  struct wall_hit
  {
    float steer;
    bool bounce;
  } cases[] = {{-1.0f, true}, {0.0f, false}, {1.0f, false}};
  for (const wall_hit& c : cases)
  {
    // The hero starts 2 units from the wall at x = 40 and heads for it at 45 degrees, so he can be
    // turned along it either way.
    hero_in(loco::LOCO_MODE_SWINGING, {38.0f, 10.0f, 0.0f}, normalized(vector3d{1.0f, 0.0f, 1.0f}));
    hero->process_movement_swinging(frame);
    hero->prev_mode = loco::LOCO_MODE_SWINGING;
    // Written straight into the hero; no update_controller runs in this loop to replace it, so the
    // steering holds until the wall is met.
    hero->stick_side = c.steer;
    int frames = 0;
    // Clinging changes the mode, but a bounce stays in the swinging mode and shows only as an
    // animation in slot 3, so the loop has to watch for both.
    while (hero->mode == loco::LOCO_MODE_SWINGING && slot(3).empty() && frames < 90)
    {
      hero->process_movement_swinging(frame);
      ++frames;
    }
    EXPECT_EQ(hero->mode, c.bounce ? loco::LOCO_MODE_SWINGING : loco::LOCO_MODE_CROUCHED_AND_CRAWLING) << c.steer;
    EXPECT_LE(body->get_abs_position().x, 40.0f + 1e-4f) << c.steer;
    if (c.bounce)
    {
      EXPECT_EQ(slot(3), "HERO_L_SWING_BOUNCE_R");
      EXPECT_NEAR(body->get_abs_position().x, 40.0f - 0.75f, 1e-3f) << "placed off the wall";
      // The absolute value accepts either direction along the wall; what matters is that the
      // facing no longer has a part into it.
      EXPECT_NEAR(std::fabs(body->get_abs_po().get_z_facing().z), 1.0f, 1e-3f) << "facing along it";
    }
    else
    {
      EXPECT_NEAR(body->get_abs_po().get_y_facing().x, -1.0f, 1e-3f) << "up along the wall's normal";
      EXPECT_EQ(slot(9), "HERO_L_SWING_TO_CROUCH");
      // With gravity left on, the physics would pull the hero off the wall he has just caught.
      EXPECT_FALSE(phys()->is_flagged(physical_interface::GRAVITY));
    }
  }
}

TEST_F(hero_webs, a_swing_into_the_floor_lands)
{
  // The bottom of the arc lies 2.36 below its start, so from 1.5 it would pass through -0.86, and
  // the floor is met on the way.
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 1.5f, -30.0f});
  hero->process_movement_swinging(frame);
  hero->prev_mode = loco::LOCO_MODE_SWINGING;
  for (int i = 0; i < 90 && hero->mode == loco::LOCO_MODE_SWINGING; ++i)
    hero->process_movement_swinging(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_EQ(slot(3), "HERO_L_SWING_LAND");
  EXPECT_NEAR(body->get_abs_position().y, 0.0f, 1e-4f) << "on the floor, less the floor offset";
  EXPECT_FALSE(hero->swing_web_line->is_visible());
}

TEST_F(hero_webs, leaving_the_play_area_turns_the_swing_round_with_a_push_and_ignores_the_jump_meanwhile)
{
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  // The hero at x = 20 is already one unit past this limit and still facing outward, so the first
  // check has to turn him.
  hero->max_x = 19.0f;
  hero->swing_web_line->set_visible(true);
  EXPECT_TRUE(hero->check_swing_turnaround());
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_SWINGING);
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_JUMPING) << "the web broke first";
  EXPECT_TRUE(hero->swing_turnaround);
  EXPECT_TRUE(hero->in_transition);
  EXPECT_EQ(slot(9), "HERO_SWING_BREAK_L") << "by the hand the last web left";
  EXPECT_NEAR(body->get_abs_po().get_z_facing().x, -1.0f, 1e-4f);
  // The push goes back inside and upward. The vector's length is about 1.80, so at strength 25 it
  // comes to roughly -13.87 along x and 20.80 up.
  const vector3d push = normalized(vector3d{-1.0f, 1.5f, 0.0f}) * 25.0f;
  EXPECT_NEAR(distance(phys()->get_acceleration_factor(), push), 0.0f, 1e-3f);
  EXPECT_TRUE(hero->swing_backs[0].tube->is_visible()) << "the web sprang back";
  EXPECT_FALSE(hero->check_swing_turnaround()) << "once until the next web";
  press(jump_control);
  hero->update_controller(frame);
  // Cleared so that a running transition cannot be what holds the jump back; swing_turnaround has
  // to do it.
  hero->in_transition = false;
  hero->update_mode_swinging(frame);
  EXPECT_FALSE(hero->swing_break_jump) << "the jump does not break a turnaround";
}

// A swing started from the ground, by a request or by the swing button, says the launch
// line when the voice is free and the draw falls within its chance of 0.35.
TEST_F(hero_webs, a_swing_from_the_ground_may_say_the_launch_line)
{
  // Seed 2 gives a draw within the chance and seed 1 one outside it. The rows rely on the
  // generator's sequence, so changing it, or adding a draw before this one, calls for new seeds.
  const struct
  {
    bool by_button;
    unsigned seed;
    bool busy, said;
  } cases[] = {{false, 2, false, true}, {false, 1, false, false}, {false, 2, true, false},
               {true, 2, false, true},  {true, 1, false, false},  {true, 2, true, false}};
  for (const auto& c : cases)
  {
    const int i = static_cast<int>(&c - cases);
    hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {2.0f * static_cast<float>(i), 1.0f, 0.0f});
    stand();
    give_sounds(disc, body, {"JUMP_LAUNCH", "BUSY"});
    ai_voice_box& voice = brain->get_voice_box();
    // Zeroed so that a line spoken in an earlier row cannot keep this one silent.
    voice.cooldown = 0.0f;
    if (c.busy)
      ASSERT_TRUE(voice.say(pstring("BUSY"), 1.0f, 1.0f)) << i;
    // Seeded after all the set-up, so that no draw made there shifts the one under test.
    tarnok::srand(c.seed);
    if (c.by_button)
    {
      hero->button_d.pressed = true;
      hero->update_mode_standing_and_running(frame);
    }
    else
    {
      hero->desired_mode = loco::LOCO_MODE_SWINGING;
      hero->choose_start_mode(frame);
    }
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_SWINGING) << i;
    EXPECT_TRUE(hero->swing_entry_from_ground) << i;
    EXPECT_EQ(group_played(body, "JUMP_LAUNCH"), c.said) << i;
  }
}

TEST_F(hero_webs, a_lock_on_turn_shoots_the_web_again_toward_the_target)
{
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, -30.0f});
  hero->process_movement_swinging(frame);
  // The hero faces along +z, so this is a quarter turn. The mode stays the same, and it is
  // prev_mode that makes the next frame begin a fresh swing.
  hero->exec_swing_turn({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_SWINGING);
  EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_FALLING) << "a new entry";
  EXPECT_TRUE(hero->in_transition);
  EXPECT_EQ(slot(9), "HERO_FALL_TO_SWING");
  EXPECT_NEAR(body->get_abs_po().get_z_facing().x, 1.0f, 1e-3f) << "turned all the way";
  // The transition begun by the first turn is still running, so the opposite direction is ignored
  // and the facing stays at +x.
  hero->exec_swing_turn({-1.0f, 0.0f, 0.0f});
  EXPECT_NEAR(body->get_abs_po().get_z_facing().x, 1.0f, 1e-3f) << "not during the entry";
}

// --- Zipping -------------------------------------------------------------------------------

TEST_F(hero_webs, a_ground_zip_waits_for_its_launch_and_an_air_zip_shoots_at_once)
{
  for (const loco::eLocoMode from : {loco::LOCO_MODE_STANDING_AND_RUNNING, loco::LOCO_MODE_JUMPING})
  {
    hero_in(from, {0.0f, 1.0f, 0.0f});
    goal->web_zip_cost = 4.0f;
    ASSERT_TRUE(zip_up());
    // Changed only after the search, which judges a target by the mode the hero is in. Nothing
    // else is touched, so the first zipping frame can still tell a start on the ground from one in
    // the air.
    hero->mode = loco::LOCO_MODE_ZIPPING;
    hero->process_movement_zipping(frame);
    const bool ground = from == loco::LOCO_MODE_STANDING_AND_RUNNING;
    EXPECT_EQ(hero->zip_phase, ground ? 1 : 2);
    EXPECT_EQ(hero->web_attached, !ground);
    EXPECT_EQ(slot(3), ground ? "HERO_VERT_ZIP_LAUNCH" : "HERO_VERT_ZIP_FLY");
    // The zip is paid for when the web is shot, not when it is chosen: in the air 100 - 4 = 96 at
    // once, on the ground still 100 during the launch.
    EXPECT_FLOAT_EQ(goal->webbing, ground ? 100.0f : 96.0f);
    if (!ground)
      continue;
    hero->prev_mode = loco::LOCO_MODE_ZIPPING;
    // Raised by hand in place of the launch animation reaching its action moment, which is what
    // the shot waits for.
    body->raise_signal(loco::anim_action_signal);
    hero->process_movement_zipping(frame);
    EXPECT_TRUE(hero->web_attached) << "shot at the launch's moment";
    EXPECT_TRUE(hero->web_line->is_visible());
    EXPECT_EQ(hero->zip_phase, 1) << "flying once the launch is over";
    finish_slot(3);
    hero->process_movement_zipping(frame);
    EXPECT_EQ(hero->zip_phase, 2);
  }
}

TEST_F(hero_webs, a_zip_flies_at_thirty_a_second_at_any_frame_rate_and_lands_on_its_goal)
{
  for (const float dt : {1.0f / 60.0f, 1.0f / 25.0f})
  {
    // Starting in the air leaves out the launch animation, so nothing but the flight is being
    // timed.
    hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 1.0f, 1.0f});
    stick(0.0f, 1.0f);
    hero->update_controller(frame);
    ASSERT_TRUE(hero->calc_zip(false));
    hero->mode = loco::LOCO_MODE_ZIPPING;
    // A zip stops one unit off the surface along its normal. From z = 1 to 39 is 38 units, which
    // at 30 a second take about 1.27 seconds at either frame rate.
    const vector3d goal_point = hero->zip_line.hit_point + hero->zip_line.hit_normal;
    // The first frame shoots the web; flying starts at the next.
    const float seconds = static_cast<float>(zip_frames(dt) - 1) * dt;
    // The flight ends on a whole frame, so the allowance grows with dt instead of being a fixed
    // time.
    EXPECT_NEAR(seconds, distance(goal_point, {20.0f, 1.0f, 1.0f}) / 30.0f, 1.5f * dt) << dt;
    EXPECT_EQ(hero->zip_phase, 3) << dt;
    EXPECT_FALSE(hero->web_line->is_visible());
  }
}

TEST_F(hero_webs, a_stuck_or_blocked_zip_breaks_its_web_into_a_jump)
{
  hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 1.0f, 1.0f});
  stick(0.0f, 1.0f);
  hero->update_controller(frame);
  ASSERT_TRUE(hero->calc_zip(false));
  hero->mode = loco::LOCO_MODE_ZIPPING;
  hero->process_movement_zipping(frame);
  hero->prev_mode = loco::LOCO_MODE_ZIPPING;
  // A timer at zero makes the stuck test fall due in the next frame, and the point set below makes
  // it measure from where the hero is now. One frame's flight covers only 30 / 60 = 0.5, short of
  // the unit it asks for.
  hero->zip_stuck_timer = 0.0f;
  hero->zip_stuck_point = body->get_abs_position();
  hero->process_movement_zipping(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING) << "not a unit since the last test";
  EXPECT_EQ(slot(3), "HERO_JUMP_FLY");
  EXPECT_FALSE(hero->web_line->is_visible());

  hero_in(loco::LOCO_MODE_JUMPING, {wall_lane, 1.0f, 0.2f});
  // The line is filled in by hand because a search would have stopped at the nearer wall in this
  // lane. It claims a hit at z = 40, so the flight itself has to discover the obstacle.
  hero->zip_line.clear();
  hero->zip_line.start = {wall_lane, 1.0f, 0.2f};
  hero->zip_line.end = {wall_lane, 1.0f, 39.9f};
  hero->zip_line.hit = true;
  hero->zip_line.hit_point = {wall_lane, 1.0f, 40.0f};
  hero->zip_line.hit_normal = {0.0f, 0.0f, -1.0f};
  hero->mode = loco::LOCO_MODE_ZIPPING;
  for (int i = 0; i < 10 && hero->mode == loco::LOCO_MODE_ZIPPING; ++i)
  {
    hero->process_movement_zipping(frame);
    hero->prev_mode = loco::LOCO_MODE_ZIPPING;
  }
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING) << "the wall stands in the way";
  EXPECT_LT(body->get_abs_position().z, 2.0f);
}

TEST_F(hero_webs, a_zip_onto_a_ledge_top_climbs_it_on_arrival)
{
  hero_in(loco::LOCO_MODE_ZIPPING, {step_lane, 3.0f, 0.0f});
  hero->prev_mode = loco::LOCO_MODE_ZIPPING;
  hero->zip_line.clear();
  hero->zip_line.hit = true;
  hero->zip_line.hit_point = {step_lane, 0.9f, 1.5f};
  hero->zip_line.hit_normal = {0.0f, 1.0f, 0.0f};
  hero->zip_to_ledge_top = true;
  // Phase 2 puts the hero in mid-flight, past the launch and the shot. The stuck timer needs time
  // left as well, or its test could fall due before he arrives.
  hero->zip_phase = 2;
  hero->zip_stuck_timer = 1.0f;
  zip_frames(frame);
  EXPECT_EQ(slot(3), "HERO_CRAWL_EXT_TRANS_TO_IDLE");
  EXPECT_TRUE(hero->stop_anim_playing);
  hero->update_mode_zipping(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_ZIPPING) << "until the climb's animation is over";
  finish_slot(3);
  hero->update_mode_zipping(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_STANDING_AND_RUNNING);
  EXPECT_FALSE(hero->zip_to_ledge_top);
  EXPECT_NEAR(body->get_abs_po().get_y_facing().y, 1.0f, 1e-5f);
}

TEST_F(hero_webs, the_zip_line_attack_hits_each_enemy_it_passes_once_and_no_ally)
{
  style_moves = style_points = 0;
  g_world_hooks.style_add_move = count_style;
  // The enemy and the ally stand one unit to either side of the flight line at x = 20, so both
  // come equally near and only their teams can tell them apart.
  collision_body* enemy = character("ENEMY", {21.0f, 0.0f, 12.0f});
  enemy->ai_ifc()->team = 0x1000000;
  give_damage(enemy, 100);
  collision_body* ally = character("ALLY", {19.0f, 0.0f, 14.0f});
  ally->ai_ifc()->team = 0x4000;
  give_damage(ally, 100);
  hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 1.0f, 1.0f});
  brain->team = 0x8000;
  // The enemy's 0x1000000 has its bit in this mask and the ally's 0x4000 does not.
  brain->enemy_mask = 0xff000000u;
  // Widened so that characters beside the path do not drop out of view as the hero goes by.
  brain->get_eyes().xz_arc = pi;
  stick(0.0f, 1.0f);
  hero->update_controller(frame);
  ASSERT_TRUE(hero->calc_zip(false));
  hero->mode = loco::LOCO_MODE_ZIPPING;
  // Holding the web button through the flight is what turns a plain zip into the attack.
  goal->buttons[tarnok_button::web].down = true;
  // Cleared after the set-up, so that the check for no errors covers the flight alone.
  reset_report_counts();
  zip_frames(frame);
  EXPECT_EQ(enemy->damage_ifc()->get_hit_points().current, 80) << "20 once, though near for several frames";
  EXPECT_EQ(ally->damage_ifc()->get_hit_points().current, 100);
  EXPECT_EQ(style_moves, 1);
  EXPECT_EQ(style_points, 20);
  EXPECT_FLOAT_EQ(goal->webbing, 90.0f) << "the attack's cost";
  EXPECT_FALSE(hero->zip_attack_active) << "ended with the zip";
  EXPECT_EQ(reported_errors(), 0) << "a level without the hooks runs no script";
  // The hook is global, so it is taken out again to keep later tests from counting into these
  // tallies.
  g_world_hooks.style_add_move = nullptr;
}

TEST_F(hero_webs, a_zip_target_that_leaves_the_world_is_forgotten_and_the_zip_breaks)
{
  entity* post = add_prop("POST", {20.0f, 1.0f, 20.0f}, {0.5f, 2.0f, 0.5f});
  hero_in(loco::LOCO_MODE_JUMPING, {20.0f, 1.0f, 1.0f});
  stick(0.0f, 1.0f);
  hero->update_controller(frame);
  ASSERT_TRUE(hero->calc_zip(false));
  ASSERT_EQ(hero->zip_line.hit_entity, post);
  hero->mode = loco::LOCO_MODE_ZIPPING;
  hero->process_movement_zipping(frame);
  hero->prev_mode = loco::LOCO_MODE_ZIPPING;
  // Copied now, because the line must still hold this point once the entity behind it is gone.
  const vector3d last_point = hero->zip_line.hit_point;
  // A zip normally keeps to the entity it hit, so its reference must be dropped when that entity
  // is destroyed, or the next frame would work from something that no longer exists.
  world->destroy_entity(post);
  hero->process_movement_zipping(frame);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  EXPECT_EQ(hero->zip_line.hit_entity, nullptr);
  EXPECT_EQ(hero->zip_line.hit_point.z, last_point.z) << "the line keeps its last point";
}

// --- Breaking webs, splats and tethers ------------------------------------------------------

TEST_F(hero_webs, letting_go_of_a_swing_launches_by_the_web_length_with_momentum)
{
  // The forward launch grows with the web: a length of 1 gives 10, and 3 out of a possible 3 gives
  // 30. The third row is also at its longest, but with a maximum of just 1.1 it still gets 10.
  // Without momentum there is no launch at all.
  struct release
  {
    bool momentum;
    float length_mod, max_mod;
    float forward;
  } cases[] = {
      {true, 1.0f, 3.0f, 10.0f}, {true, 3.0f, 3.0f, 30.0f}, {true, 1.1f, 1.1f, 10.0f}, {false, 3.0f, 3.0f, 0.0f},
  };
  for (const release& c : cases)
  {
    const std::string at = std::to_string(&c - cases);
    hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, 0.0f});
    hero->swing_length_mod = c.length_mod;
    hero->max_swing_length_mod = c.max_mod;
    hero->swing_web_line->set_visible(true);
    // This is the last slot of the ring, so a single release must both use it and bring the index
    // round to 0.
    hero->next_swing_back = 3;
    hero->break_web(c.momentum);
    EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING) << at;
    EXPECT_EQ(hero->prev_mode, loco::LOCO_MODE_JUMPING) << at;
    EXPECT_EQ(slot(3), c.momentum ? "HERO_SWING_BREAK_FLY" : "HERO_JUMP_FLY") << at;
    const vector3d launch = phys()->get_acceleration_factor();
    EXPECT_NEAR(launch.y, c.momentum ? 25.0f : 0.0f, 1e-4f) << at;
    EXPECT_NEAR(launch.z, c.forward, 1e-4f) << at;
    EXPECT_EQ(hero->swing_break_jump, c.momentum) << at;
    EXPECT_FALSE(hero->swing_web_line->is_visible()) << at;
    EXPECT_TRUE(hero->swing_backs[3].tube->is_visible()) << at;
    EXPECT_EQ(hero->next_swing_back, 0) << "round the ring";
  }
  hero_in(loco::LOCO_MODE_ZIPPING, {20.0f, 10.0f, 0.0f});
  hero->zip_phase = 3;
  hero->break_web(false);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_ZIPPING) << "an arrived zip has no web to let go";
  hero_in(loco::LOCO_MODE_HANGING, {20.0f, 10.0f, 0.0f});
  hero->break_web(false);
  EXPECT_EQ(hero->mode, loco::LOCO_MODE_JUMPING);
  EXPECT_TRUE(brain->get_flag(ai_interface::flag_hit_reactions));
}

TEST_F(hero_webs, a_splat_comes_from_the_cache_off_the_surface)
{
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 0.0f});
  const cached_special_effect::fx_cache* cache = hero->web_splat_cache.get_cache();
  ASSERT_NE(cache, nullptr);
  ASSERT_EQ(cache->entries.size(), 10u);
  // Looked up before the splat is added, while next still names the entry about to be used.
  const entity* splat = script_handles::find_as<entity>(cache->entries[cache->next].entity);
  ASSERT_NE(splat, nullptr);
  EXPECT_FALSE(splat->is_visible());
  hero->add_web_splat({20.0f, 6.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, nullptr);
  EXPECT_TRUE(splat->is_visible());
  // The splat sits 0.05 off the surface along its normal, here 6 - 0.05 = 5.95, so that the two do
  // not lie in one plane.
  EXPECT_NEAR(distance(splat->get_abs_position(), {20.0f, 5.95f, 0.0f}), 0.0f, 1e-4f);
  EXPECT_NEAR(normalized(splat->get_abs_po().get_z_facing()).y, -1.0f, 1e-4f) << "scaled by its variance";
}

TEST_F(hero_webs, a_released_line_bends_down_from_its_far_end_while_it_fades)
{
  hero_in(loco::LOCO_MODE_SWINGING, {20.0f, 10.0f, 0.0f});
  polytube* source = hero->swing_web_line;
  const auto lay = [source](const vector3d& a, const vector3d& b, const vector3d& c) {
    source->set_control_pt(0, a);
    source->set_control_pt(1, b);
    source->set_control_pt(2, c);
  };
  // Point 0 is the end let go and point 2 the far end that holds. The line lies level, so hanging
  // it from (30, 10, 0) takes the points 5 and 10 away from there to 5 and 10 below.
  lay({20.0f, 10.0f, 0.0f}, {25.0f, 10.0f, 0.0f}, {30.0f, 10.0f, 0.0f});
  hero->start_swing_back(source, 0.5f);
  loco::TarnokLocoSwingBack& level = hero->swing_backs[0];
  // These are 29 of the 30 frames in half a second, so the line is still showing and the bend is
  // nearly complete; the wide tolerances cover the missing frame.
  for (int i = 0; i < 29; ++i)
    level.frame_advance(frame);
  const std::vector<vector3d>& bent = level.tube->get_curve().control_pts;
  EXPECT_NEAR(distance(bent[1], {30.0f, 5.0f, 0.0f}), 0.0f, 0.3f) << "hanging straight down from the far end";
  EXPECT_NEAR(distance(bent[0], {30.0f, 0.0f, 0.0f}), 0.0f, 0.6f);
  level.frame_advance(frame);
  EXPECT_FALSE(level.tube->is_visible()) << "gone after its half second";

  lay({20.0f, 5.0f, 0.0f}, {20.0f, 7.5f, 0.0f}, {20.0f, 10.0f, 0.0f});
  hero->start_swing_back(source, 0.5f);
  // The index has moved on even though the first line is finished, so this release is found in
  // slot 1.
  loco::TarnokLocoSwingBack& hanging = hero->swing_backs[1];
  for (const float speed : hanging.bend_speeds)
    EXPECT_EQ(speed, 0.0f) << "already hanging straight down";
  // Half of the fade time leaves 255 x 0.5 = 127.5, cut down to 127, while the control points do
  // not move.
  hanging.frame_advance(0.25f);
  EXPECT_EQ(hanging.tube->get_curve().control_pts[0].y, 5.0f);
  EXPECT_EQ(hanging.tube->get_render_settings()->color.a, 127) << "half faded";
}

TEST_F(hero_webs, tie_lines_take_their_slots_in_turn_and_a_lost_target_lets_its_line_fade)
{
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 0.0f});
  // With no target each shot goes straight ahead to the wall at z = 40. Four of them fill the
  // ring, which brings the next index back to 0.
  for (int i = 0; i < 4; ++i)
    hero->start_tie_web(nullptr, true);
  EXPECT_EQ(hero->next_tie_web, 0);
  const loco::TarnokLocoTieWeb& first = hero->tie_webs[0];
  EXPECT_TRUE(first.attached) << "to the wall the shot meets";
  EXPECT_NEAR(first.end_point.z, 40.0f, 1e-3f);
  const std::vector<vector3d>& laid = first.tube->get_curve().control_pts;
  // Point 1 lies a fifth of the way back from the far end: the line is 40 long, so it is at 40 - 8
  // = 32.
  EXPECT_NEAR(laid[1].z, 40.0f - 40.0f * 0.2f, 1e-3f) << "its inner points evenly on the line";

  entity* post = add_prop("POST", {25.0f, 1.0f, 5.0f}, {0.5f, 2.0f, 0.5f});
  hero->start_tie_web(post, true);
  EXPECT_EQ(hero->next_tie_web, 1) << "the fifth takes the first slot, attached or not";
  // The name first refers to the slot and not to the line it held, so it now describes the fifth
  // line, which ends at the post.
  EXPECT_EQ(first.end_point.x, 25.0f);
  world->destroy_entity(post);
  hero->update_tie_webs(frame);
  EXPECT_FALSE(first.attached);
  EXPECT_TRUE(first.tube->is_visible()) << "fading from its last point";
  // 61 frames are just over a second, by which time the fade must be complete.
  for (int i = 0; i < 61; ++i)
    hero->update_tie_webs(frame);
  EXPECT_FALSE(first.tube->is_visible());

  // This target is exactly where the hero is, so the line has no direction either, and normalising
  // it would divide by zero.
  entity* at_hand = add_prop("AT_HAND", {20.0f, 1.0f, 0.0f}, {0.1f, 0.1f, 0.1f});
  hero->start_tie_web(at_hand, true);
  EXPECT_FALSE(hero->tie_webs[1].attached) << "a line of no length is let go at once";
  hero->update_tie_webs(frame);
  EXPECT_FALSE(hero->tie_webs[1].tube->is_visible());
}

TEST_F(hero_webs, a_yank_line_sags_most_at_the_hand_and_shortens_to_half_in_its_second_half)
{
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 0.0f});
  hero->start_yank_web(nullptr, {20.0f, 1.0f, 10.0f}, {0.0f, 1.0f, 0.0f}, loco::LOCO_DIR_FORWARD, false, 1.0f);
  const loco::TarnokLocoYankWeb& yank = hero->yank_webs[0];
  EXPECT_FLOAT_EQ(yank.length, 10.0f);
  // 57 frames of the line's one second leave 3 / 60 to go, late enough for the shortening to show
  // and early enough for the line to be visible.
  for (int i = 0; i < 57; ++i)
    hero->update_yank_webs(frame);
  // Here point 0 is the far end and the higher points run toward the hand, the reverse of a
  // released swing line.
  const std::vector<vector3d>& pts = yank.tube->get_curve().control_pts;
  EXPECT_EQ(pts[0].y, 1.0f) << "the far end stays";
  EXPECT_LT(pts[4].y, pts[1].y) << "sagging more toward the hand";
  // In the second half the length is 10 x (time left + 0.5): the full 10 at half time, 5 at the
  // end, and 10 x 0.55 = 5.5 here.
  EXPECT_NEAR(yank.tube->get_max_length(), 10.0f * (3.0f / 60.0f + 0.5f), 0.05f);
  for (int i = 0; i < 4; ++i)
    hero->update_yank_webs(frame);
  EXPECT_FALSE(yank.tube->is_visible());
}

TEST_F(hero_webs, a_yank_line_whose_followed_target_leaves_the_world_keeps_its_last_far_end)
{
  hero_in(loco::LOCO_MODE_STANDING_AND_RUNNING, {20.0f, 1.0f, 0.0f});
  entity* post = add_prop("POST", {20.0f, 1.0f, 10.0f}, {0.5f, 2.0f, 0.5f});
  // The end point passed in is the origin, well away from the post, so a far end near z = 10 can
  // only come from following the entity.
  hero->start_yank_web(post, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, loco::LOCO_DIR_FORWARD, true, 1.0f);
  const loco::TarnokLocoYankWeb& yank = hero->yank_webs[0];
  hero->update_yank_webs(frame);
  // Taken by value, since yank refers to the live slot and would otherwise be compared with
  // itself.
  const vector3d far_end = yank.end_point;
  EXPECT_NEAR(far_end.z, 10.0f, 1.0f) << "at the followed post";
  world->destroy_entity(post);
  // With the frame before, this makes 41 of 60: the line has begun to shorten but must not have
  // run out, so it is held to its old far end while still changing.
  for (int i = 0; i < 40; ++i)
    hero->update_yank_webs(frame);
  EXPECT_EQ(yank.end_point.z, far_end.z);
  EXPECT_EQ(yank.tube->get_curve().control_pts[0].z, far_end.z) << "the line stays where the post was";
  EXPECT_TRUE(yank.tube->is_visible());
}
