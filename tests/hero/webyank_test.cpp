/*
 * Tests the hero's web yank through the goal and its buttons, from the fire animation to the pull
 * that the enemy receives. The enemy carries a goal that just records its pulls, so direction,
 * speed, damage and hold can be compared with values worked out from where the two stand. start()
 * presses the buttons and until_launched() runs frames up to the launch, where the stick chooses
 * the pull. With both buttons still held and the stick to a side, the launch becomes a cowboy
 * yank, and the second fixture keeps that spin alive by circling the stick frame by frame.
 */
#include "web_attack_fixture.h"

#include "ai/web_yank_face.h"
#include "support/goal_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace button = tarnok_button;
using yank = tarnok_webyank_ai_action;
// Tilts the expected pulls off the ground.
const vector3d up{0.0f, 1.0f, 0.0f};

// A web-yank goal that records the pulls it is given; the test says whether it still serves,
// has landed or still holds its launch.
class recording_yank_goal : public named_goal, public web_yank_face
{
public:
  explicit recording_yank_goal(ai_interface* owner) : named_goal(owner, pstring("WEB_YANK")) {}

  struct pull
  {
    vector3d direction;
    float speed;
    int damage;
    bool held;
    entity* puller;
  };
  // Records and moves nothing, so a plain yank leaves the enemy in place and the expected
  // direction can still be worked out after the launch.
  void setup(const vector3d& direction, float speed, int damage, bool held_in, entity* puller) override
  {
    pulls.push_back({direction, speed, damage, held_in, puller});
  }
  bool landed_or_bounced() const override { return landed; }
  entity* get_attach_node() override { return get_my_entity(); }
  // Set to false by a test to act out a pull that the enemy's own AI has ended.
  bool yank_in_service() const override { return serving; }
  float get_launch_delay() const override { return delay; }

  std::vector<pull> pulls;
  bool landed = false;
  bool serving = true;
  float delay = 0.0f;
};

// The hero with an enemy ahead that has a web-yank goal.
class webyank_hall : public web_attack_hall
{
protected:
  void SetUp() override
  {
    web_attack_hall::SetUp();
    target = foe("TARGET", {20.0f, 1.0f, 6.0f});
    // The enemy's AI owns the goal. This pointer is borrowed and ends with the enemy, so it must
    // not be used once target is destroyed.
    pulled = static_cast<recording_yank_goal*>(
        target->ai_ifc()->add_goal(std::make_unique<recording_yank_goal>(target->ai_ifc())));
  }
  // Starts a yank as the new layout does: the modifier held and jump pressed; with both
  // kept held it may become a cowboy yank.
  yank* start(bool keep_holding)
  {
    // The pool hands out the object it got back last: the one the goal will take.
    yank* next_one = yank::acquire(goal);
    // Nothing else may take a yank from the pool between this release and the press below, or the
    // returned pointer would be a different object from the one the goal runs.
    next_one->release();
    hold(button::web_modifier);
    hold(button::jump);
    frame();
    // One frame with both buttons down is enough to start a yank. Letting go afterwards rules out
    // the cowboy form.
    if (!keep_holding)
    {
      let_go(button::web_modifier);
      let_go(button::jump);
    }
    // Null when the press started nothing, so callers check it before they use it.
    return running_yanks() ? next_one : nullptr;
  }
  // Runs frames until the fire animation has ended and the yank is launched.
  void until_launched(yank* y)
  {
    // The limit of 60 frames keeps a yank that never launches from hanging the test. The ASSERT
    // below leaves only this helper; the calling test carries on.
    for (int i = 0; i < 60 && !y->is_launched(); ++i)
      frame();
    ASSERT_TRUE(y->is_launched());
  }
  vector3d toward_hero() const
  {
    vector3d h = body->get_abs_position() - target->get_abs_position();
    // Height is dropped before normalising, so the result has length 1 along the ground. An enemy
    // at z 6 and a hero at z 0 give (0, 0, -1).
    h.y = 0.0f;
    return normalized(h);
  }
  vector3d hero_right() const
  {
    vector3d r = body->get_abs_po().get_x_facing();
    r.y = 0.0f;
    return normalized(r);
  }
  const loco::TarnokLocoYankWeb& newest_line() const
  {
    // The lines are used in a ring and the newest is the one before the next. Adding the count
    // first keeps the index from going below zero when the next is 0.
    return hero->yank_webs[(hero->next_yank_web + loco::tether_count - 1) % loco::tether_count];
  }
  vector3d offset() const { return target->get_abs_position() - body->get_abs_position(); }
  // The distance along the ground, which is the radius of the orbit when taken of offset().
  static float flat_length(const vector3d& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
  static void expect_near(const vector3d& a, const vector3d& b, const char* what)
  {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
  }

  collision_body* target = nullptr;
  recording_yank_goal* pulled = nullptr;
};

// A cowboy yank under way: the stick was to the right at the launch and both buttons stay
// held; the stick then goes round the quarters the same way, a quarter each 15 frames.
class cowboy_hall : public webyank_hall
{
protected:
  void SetUp() override
  {
    webyank_hall::SetUp();
    begin_spin(true);
  }
  void TearDown() override
  {
    // The spin leaves both buttons held, so they are let go before the base takes the hall down.
    let_go(button::web_modifier);
    let_go(button::jump);
    webyank_hall::TearDown();
  }
  // A new spin started with the stick to the right (or the left), the enemy back ahead.
  void begin_spin(bool right)
  {
    // The old spin is ended first, because cutting one can record a fling. The clear below then
    // wipes that out with the rest.
    goal->dump_actions();
    goal->webbing = 100.0f;
    place(target, {20.0f, 1.0f, 6.0f});
    pulled->pulls.clear();
    // Centred for the start and pushed aside only after it: the side the stick shows at the launch
    // decides which way the spin turns.
    stick(0.0f, 0.0f);
    clockwise = right;
    circled = 0;
    spin = start(true);
    ASSERT_NE(spin, nullptr);
    stick(right ? 1.0f : -1.0f, 0.0f);
    until_launched(spin);
    ASSERT_TRUE(spin->is_spinning());
  }
  // The stick in a quarter of its circle: up, then right, back and left when clockwise, or
  // left, back and right.
  void quarter(int q)
  {
    // Mirrors left and right for the other sense, so quarter 1 is the side the spin started on,
    // whichever way it goes.
    const float side = clockwise ? 1.0f : -1.0f;
    switch (q % 4)
    {
    case 0: stick(0.0f, 1.0f); break;
    case 1: stick(side, 0.0f); break;
    case 2: stick(0.0f, -1.0f); break;
    default: stick(-side, 0.0f); break;
    }
  }
  // Circles the stick for that many frames from the quarter it started in.
  void circle(int frames_to_run, int frames_per_quarter = 15)
  {
    for (int f = 0; f < frames_to_run; ++f)
    {
      // Integer division steps through the quarters, and circled carries the count over from call
      // to call. After circle(10), the sixth frame of the next call has (10 + 5) / 15 = 1 and
      // moves on to quarter 2, back. Sixty frames make one full round.
      quarter(1 + (circled + f) / frames_per_quarter);
      frame();
    }
    circled += frames_to_run;
  }
  // The vertical part of the turn the enemy makes about the hero in a quarter second.
  float turn_sense()
  {
    const vector3d before = offset();
    circle(15);
    const vector3d after = offset();
    // The cosine of the angle between the two offsets along the ground. Rounding can push it just
    // past 1 or -1, where acos gives no number, hence the clamp.
    const float c = (before.x * after.x + before.z * after.z) / (flat_length(before) * flat_length(after));
    EXPECT_NEAR(std::acos(std::clamp(c, -1.0f, 1.0f)), 3.14159265f / 2.0f, 0.03f) << "a quarter turn";
    // The sign tells the sense of the turn: from (0, 0, 4) to (4, 0, 0) it is 4 * 4 = 16, and the
    // other way round it is -16.
    return before.z * after.x - before.x * after.z;
  }

  yank* spin = nullptr;
  bool clockwise = true;
  int circled = 0;
};
} // namespace

// --- The plain yank ---------------------------------------------------------------------------

TEST_F(webyank_hall, the_stick_at_the_end_of_the_fire_animation_chooses_the_pull)
{
  struct way_case
  {
    const char* what;
    float side, forward;
    const char* animation;
  };
  const way_case ways[] = {
      {"centred", 0.0f, 0.0f, "HERO_WEB_YANK_BACK"},
      {"back", 0.0f, -1.0f, "HERO_WEB_YANK_BACK"},
      {"up", 0.0f, 1.0f, "HERO_WEB_YANK_UP"},
      {"left", -1.0f, 0.0f, "HERO_WEB_YANK_LEFT"},
      {"right", 1.0f, 0.0f, "HERO_WEB_YANK_RIGHT"},
  };
  for (const way_case& w : ways)
  {
    SCOPED_TRACE(w.what);
    pulled->pulls.clear();
    yank* y = start(false);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(slot(7), "HERO_WEB_YANK_FIRE");
    EXPECT_FLOAT_EQ(goal->webbing, 100.0f) << "paid at the launch";
    // Pushed only after the fire animation has begun, since the pull is chosen at its end.
    stick(w.side, w.forward);
    until_launched(y);
    EXPECT_EQ(slot(7), w.animation);
    EXPECT_FLOAT_EQ(goal->webbing, 95.0f);
    ASSERT_EQ(pulled->pulls.size(), 1u);
    const recording_yank_goal::pull& p = pulled->pulls[0];
    const vector3d h = toward_hero();
    const vector3d r = hero_right();
    // Toward the hero with a slight lift, which is added after normalising, so the vector is a
    // little longer than 1. The upward pull is an even mix and is not normalised either. To a
    // side, with h and r at right angles, the ground part is about 0.45 toward the hero and 0.89
    // sideways.
    vector3d expected = h + up * 0.15f;
    if (std::string(w.what) == "up")
      expected = h * 0.5f + up * 0.5f;
    else if (std::string(w.what) == "left")
      expected = normalized(h - r * 2.0f) + up * 0.15f;
    else if (std::string(w.what) == "right")
      expected = normalized(h + r * 2.0f) + up * 0.15f;
    expect_near(p.direction, expected, "pull");
    EXPECT_FLOAT_EQ(p.speed, 7.0f);
    EXPECT_EQ(p.damage, 50);
    EXPECT_FALSE(p.held);
    EXPECT_EQ(p.puller, body);
    // Multiplying by the side turns the negative result of a left pull positive, so one check
    // serves both.
    if (w.side != 0.0f)
      EXPECT_GT(dot(p.direction, r) * w.side, 0.0f) << "toward the side the stick shows";
    const loco::TarnokLocoYankWeb& line = newest_line();
    EXPECT_EQ(line.target, script_handles::of(target)) << "the line fastens to the enemy";
    EXPECT_FALSE(y->is_spinning());
    // Ends the yank before the next row, which expects a full 100 at its start and 95 after the
    // launch.
    goal->dump_actions();
    goal->webbing = 100.0f;
    stick(0.0f, 0.0f);
  }
}

TEST_F(webyank_hall, a_crouched_hero_or_released_buttons_never_start_the_cowboy_yank)
{
  brain->set_flag(ai_interface::flag_crouched, true);
  hero->mode = hero->prev_mode = loco::LOCO_MODE_CROUCHED_AND_CRAWLING;
  // Buttons held and the stick to a side would make a standing hero spin, so the crouch alone is
  // what prevents it here.
  yank* y = start(true);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(slot(7), "HERO_CROUCH_WEB_YANK_FIRE");
  stick(1.0f, 0.0f);
  until_launched(y);
  EXPECT_FALSE(y->is_spinning());
  EXPECT_EQ(slot(7), "HERO_CROUCH_WEB_YANK_RIGHT");
  goal->dump_actions();
  brain->set_flag(ai_interface::flag_crouched, false);
  hero->mode = hero->prev_mode = loco::LOCO_MODE_STANDING_AND_RUNNING;

  stick(0.0f, 0.0f);
  y = start(true);
  let_go(button::jump);
  frame();
  stick(1.0f, 0.0f);
  until_launched(y);
  EXPECT_FALSE(y->is_spinning()) << "a button let go during the fire animation";
  let_go(button::web_modifier);
}

TEST_F(webyank_hall, a_blocked_line_pulls_nothing_and_shows_the_line_to_the_wall)
{
  yank* y = start(false);
  ASSERT_NE(y, nullptr);
  // Added once the yank is under way, so the enemy has already been chosen and the line is found
  // blocked only at the launch.
  entity* wall = add_prop("WALL", {20.0f, 1.0f, 3.0f}, {1.0f, 2.0f, 0.1f});
  wall->set_ext_flag(EXFLAG_BEAMABLE, true);
  until_launched(y);
  EXPECT_TRUE(pulled->pulls.empty());
  EXPECT_EQ(slot(7), "HERO_WEB_YANK_BACK") << "the animation still plays";
  const loco::TarnokLocoYankWeb& line = newest_line();
  EXPECT_LT(line.end_point.z, 3.0f) << "the line ends at the wall";
  // The far end stays at the point that was hit instead of moving along with the enemy.
  EXPECT_FALSE(line.follow_target);
}

TEST_F(webyank_hall, a_target_that_leaves_the_world_before_the_launch_is_pulled_no_more)
{
  yank* y = start(false);
  ASSERT_NE(y, nullptr);
  world->destroy_entity(target);
  // The goal went with its enemy, so the pointer is dropped before anything can read it.
  pulled = nullptr;
  until_launched(y);
  EXPECT_EQ(y->get_target(), nullptr);
  EXPECT_EQ(slot(7), "HERO_WEB_YANK_BACK");
  // No one cuts the action here. It has to end by itself once the pull animation is over.
  for (int i = 0; i < 60 && goal->has_actions(); ++i)
    frame();
  EXPECT_FALSE(goal->has_actions());
}

// --- The cowboy yank --------------------------------------------------------------------------

TEST_F(cowboy_hall, the_whirled_enemy_circles_the_hero_once_a_second_four_out_and_one_up)
{
  ASSERT_EQ(pulled->pulls.size(), 1u);
  EXPECT_TRUE(pulled->pulls[0].held) << "the spin keeps the enemy on the line";
  EXPECT_TRUE(spin->spins_clockwise());
  EXPECT_EQ(slot(7), "HERO_WEB_YANK_COWBOY");
  // One whole round, which gives the enemy time to settle on its orbit.
  circle(60);
  ASSERT_TRUE(spin->is_spinning());
  EXPECT_NEAR(flat_length(offset()), 4.0f, 1e-3f);
  EXPECT_NEAR(offset().y, 1.0f, 1e-3f);
  const float right_sense = turn_sense();
  // 60 frames of circling and 15 more in turn_sense() make 75. At 2.5 a second they cost 3.125,
  // which leaves about 91.9. One frame costs about 0.04, so the tolerance allows for a frame or
  // two at the launch.
  EXPECT_NEAR(goal->webbing, 95.0f - 0.25f * 10.0f * 75.0f / 60.0f, 0.1f)
      << "a quarter of the tie's cost a second while it spins";

  begin_spin(false);
  EXPECT_FALSE(spin->spins_clockwise());
  circle(60);
  // The two values have opposite signs, so their product is negative.
  EXPECT_LT(turn_sense() * right_sense, 0.0f) << "started to the left it turns the other way";
}

TEST_F(cowboy_hall, the_whirled_enemy_knocks_each_bystander_once_a_pass)
{
  circle(30);
  // On the orbit, half a turn on from where the enemy is now; a friend a little further.
  const vector3d opposite{-offset().x, offset().y, -offset().z};
  collision_body* bystander = foe("BYSTANDER", body->get_abs_position() + opposite);
  // Half a unit above the bystander, so the enemy sweeps past both and the friend is spared for
  // its side and not for its distance.
  const vector3d above_opposite{opposite.x, opposite.y + 0.5f, opposite.z};
  collision_body* friendly = foe("FRIEND", body->get_abs_position() + above_opposite, 1000, good_1);
  // The bystander is half a turn away, or 30 frames. After 20 the enemy has not arrived, after 30
  // it has hit for 50, and after 45 it is clear. The last 45 bring it to 90, one full round after
  // the first hit.
  circle(20);
  EXPECT_EQ(points(bystander), 1000) << "not yet reached";
  circle(10);
  EXPECT_EQ(points(bystander), 950) << "hit once as the enemy swept through";
  EXPECT_EQ(spin->knocked_count(), 1u);
  circle(15);
  EXPECT_EQ(points(bystander), 950);
  EXPECT_EQ(spin->knocked_count(), 0u) << "forgotten once the enemy is past";
  circle(45);
  EXPECT_EQ(points(bystander), 900) << "hit again on the next pass";
  EXPECT_EQ(points(friendly), 1000);
}

TEST_F(cowboy_hall, the_spin_ends_and_flings_the_enemy_when_the_player_stops_circling)
{
  struct end_case
  {
    const char* what;
    std::function<void()> cause;
  };
  // Each case runs on a fresh spin.
  const end_case cases[] = {
      {"circling the wrong way", [this] { stick(-1.0f, 0.0f); }},
      {"holding a quarter too long", [this] { stick(1.0f, 0.0f); }},
      {"letting go of a button", [this] { let_go(button::jump); }},
      {"running out of fluid", [this] { goal->webbing = 0.0f; }},
  };
  for (const end_case& c : cases)
  {
    SCOPED_TRACE(c.what);
    begin_spin(true);
    circle(10);
    // Counted before the cause, so exactly one more pull afterwards means a single fling.
    const std::size_t pulls = pulled->pulls.size();
    c.cause();
    for (int i = 0; i < 30 && spin->is_spinning(); ++i)
      frame();
    EXPECT_FALSE(spin->is_spinning());
    ASSERT_EQ(pulled->pulls.size(), pulls + 1);
    const recording_yank_goal::pull& fling = pulled->pulls.back();
    EXPECT_FLOAT_EQ(fling.speed, 9.0f);
    EXPECT_FALSE(fling.held);
    // The spin stops on one frame and the action is gone by the end of the next.
    frame();
    EXPECT_EQ(running_yanks(), 0u) << "the action ends with the spin";
    // One case lets go of this button, so it is put back for the spins that follow.
    hold(button::jump);
  }
}

TEST_F(cowboy_hall, a_yank_goal_out_of_service_ends_the_spin_without_a_fling)
{
  circle(10);
  pulled->serving = false;
  const std::size_t pulls = pulled->pulls.size();
  frame();
  EXPECT_FALSE(spin->is_spinning());
  // The enemy is no longer on the line, so there is nothing to throw and the count stays the same.
  EXPECT_EQ(pulled->pulls.size(), pulls);
}

TEST_F(cowboy_hall, a_target_that_leaves_the_world_ends_the_spin)
{
  circle(10);
  world->destroy_entity(target);
  // The recording goal is gone along with the enemy, so from here on only the action and the count
  // of running yanks are asked.
  frame();
  EXPECT_FALSE(spin->is_spinning());
  frame();
  EXPECT_EQ(running_yanks(), 0u);
}

TEST_F(cowboy_hall, an_interrupted_spin_flings_the_enemy_on_along_its_path)
{
  circle(20);
  // Read before the interruption, while the spin still belongs to the running action.
  const vector3d step = spin->get_spin_step();
  goal->going_out_of_service();
  ASSERT_FALSE(pulled->pulls.empty());
  const recording_yank_goal::pull& fling = pulled->pulls.back();
  expect_near(fling.direction, normalized(step + up * 0.25f), "along the path, a little up");
  // The speed of a plain pull. A spin that the player ends flings at 9.
  EXPECT_FLOAT_EQ(fling.speed, 7.0f);
}
