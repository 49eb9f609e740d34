// The hero's chase camera in a box room: its headings and geometry, the normal mode steered by
// distances and headings, the blend and its snapshot, the hints, each mode's setter and
// processing, look-around under a scripted stick, vertigo, and the entities it forgets.
#include "box_room.h"
#include "camera/camera_world.h"
#include "visual/geometry_manager.h"
#include "camera/tarnok_camera.h"
#include "entity/conglomerate.h"
#include "entity/entity_id.h"
#include "platform/input/input_mgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace
{
// Headings in these tests are in radians about world y: 0 faces +z and pi / 2 faces +x.
constexpr float pi = std::numbers::pi_v<float>;
constexpr float frame = 1.0f / 60.0f;
const vector3d up{0.0f, 1.0f, 0.0f};
// The orientation chases its target by slerp, which stops a few thousandths of a radian
// short: places and facings that follow it settle within this.
constexpr float settled = 2e-2f;

void expect_near(const vector3d& a, const vector3d& b, const std::string& what, float tolerance = 1e-3f)
{
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The remainder folds the difference into -pi to pi, so angles on either side of the wrap compare
// as close: 0.1 and 6.2 are 0.183 apart, not 6.1. It also makes -pi and pi equal.
float angle_gap(float a, float b) { return std::fabs(std::remainder(a - b, 2.0f * pi)); }

vector3d forward_of(const quaternion& q) { return po(ZEROVEC, q, 1.0f).get_z_facing(); }

// The hero's locomotion as the camera sees it: square camera bounds and the crawl queries.
struct stub_locomotion final : chase_camera_locomotion
{
  // A million units each way leaves the camera unbounded in effect, so the bounds matter only in a
  // test that narrows them.
  float bound_x = 1e6f;
  float bound_z = 1e6f;
  bool crawl = false;
  bool zip = false;
  bool transition = false;

  bool point_within_cam_bounds(const vector3d& p) const override
  {
    return std::fabs(p.x) <= bound_x && std::fabs(p.z) <= bound_z;
  }
  // Clamps to the same inclusive limits that the query above tests, so a corrected point counts as
  // within bounds. The height is left as it is.
  void correct_point_within_cam_bounds(vector3d* p) const override
  {
    p->x = std::clamp(p->x, -bound_x, bound_x);
    p->z = std::clamp(p->z, -bound_z, bound_z);
  }
  void lock_control_orientation(bool) override {}
  bool crawling() const override { return crawl; }
  bool grapple_zip() const override { return zip; }
  bool is_transition() const override { return transition; }
};

// What the scripted game answers: the locomotion, the view, the cheats, the look setting, the
// brains' states and the stick.
struct scripted_game
{
  stub_locomotion loco;
  const entity* hero = nullptr;
  // When false, the hook answers null even for the hero, which is how the tests stand in for a
  // hero without a locomotion.
  bool has_locomotion = true;
  camera* view = nullptr;
  bool first_person = false;
  bool invert_look = false;
  // An entity with no entry here is reported as state -1, which differs from both states that the
  // tests set, 0 and 2.
  std::map<const entity*, int> brain_states;
  std::map<int, float> stick;
};
// The hook lambdas below capture nothing, so they reach the running test's state through this
// pointer. The fixture sets it before installing them and clears it last, which allows one fixture
// at a time.
scripted_game* scripted = nullptr;

// Members are built in the order they are declared and destroyed in reverse, so the registry, room
// and region exist before the hero and outlast him. The camera comes last because it is made from
// the hero.
struct chase : ::testing::Test
{
  registry_scope registry;
  box_room world;
  room_hooks hooks{world};
  region_node region{nullptr};
  conglomerate hero{entity_id("HERO"), 0};
  scripted_game game;
  // Copied while the members are being built, before the constructor body replaces the hooks, so
  // the destructor can put back what was there.
  chase_camera_hooks saved = g_chase_camera_hooks;
  input_mgr input;
  std::unique_ptr<tarnok_camera> cam;

  chase()
  {
    scripted = &game;
    game.hero = &hero;
    // The eyes are 1.5 and the chest 1 above the entity's position. Expected places throughout
    // these tests are built from those two heights.
    g_camera_world_hooks.eye_position = [](const entity* e) { return e->get_abs_position() + vector3d{0, 1.5f, 0}; };
    g_camera_world_hooks.chest_position = [](const entity* e) { return e->get_abs_position() + vector3d{0, 1, 0}; };
    chase_camera_hooks& h = g_chase_camera_hooks;
    // Only the scripted hero gets the stub; a query about another entity yields null, as does one
    // made while the locomotion is switched off.
    h.hero_locomotion = [](const entity* e) -> chase_camera_locomotion* {
      return scripted->has_locomotion && e == scripted->hero ? &scripted->loco : nullptr;
    };
    h.current_view_camera = [] { return scripted->view; };
    // Row 24 alone follows the first-person switch; other rows read as off, so no other cheat can
    // affect a test.
    h.cheat_state = [](int row) { return row == 24 && scripted->first_person; };
    h.invert_camera_look = [] { return scripted->invert_look; };
    h.ai_locomotion_state = [](const entity* e) {
      const auto found = scripted->brain_states.find(e);
      return found == scripted->brain_states.end() ? -1 : found->second;
    };
    // A control missing from the map reads as a centred stick, so a test that scripts no input
    // leaves the look-around still.
    input.set_control_state_monkey_callback([](int control) {
      const auto found = scripted->stick.find(control);
      return found == scripted->stick.end() ? 0.0f : found->second;
    });
    // The hero is placed before the camera is built, because the camera's constructor already
    // receives him.
    place(hero, {0, 0, 0});
    fresh_camera();
  }
  ~chase() override
  {
    // The camera goes while the hooks and the scripted state are still in place. Left to member
    // destruction it would go after this body, when the pointer below is already null.
    cam.reset();
    g_chase_camera_hooks = saved;
    // The zoom is a global that the vertigo test changes, so it is put back to 1 to keep later
    // tests independent of the order they run in.
    PROJ_ZOOM = 1.0f;
    scripted = nullptr;
  }

  void place(entity& e, const vector3d& at, const vector3d& facing = {0, 0, 1})
  {
    e.set_rel_po(po(facing, up, at));
    e.set_primary_region(&region);
  }
  void fresh_camera()
  {
    // Dropping the old camera first keeps two cameras with the same id from existing together;
    // assigning straight away would build the new one before destroying the old.
    cam.reset();
    cam = std::make_unique<tarnok_camera>(entity_id("CHASE_CAM"), &hero);
  }
  void run(float seconds, float dt = frame)
  {
    // Steps in whole frames of dt. The small margin keeps rounding in the running sum from adding
    // a frame: 0.5 s at 0.1 gives five frames, not six. A time that is no multiple of dt is
    // rounded up to the next whole frame.
    for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
      cam->frame_advance(dt);
  }
  // The hero's chest, where the camera looks, is one above his feet.
  vector3d chest() const { return hero.get_abs_position() + vector3d{0, 1, 0}; }
};
} // namespace

// --- Headings and geometry -----------------------------------------------------------------

TEST(chase_camera_geometry, a_heading_turns_the_shorter_way_round_and_lands_on_its_target)
{
  const struct
  {
    float from, to, time;
    // Five quarters of a second are sampled for turns of at most one second, so the last entry
    // shows that the heading stays on its target once the time has run out.
    float after_each_quarter[5];
  } cases[] = {
      // 6.1 apart is 0.183 the other way: down through 0 and round to 6.2.
      {0.1f, 6.2f, 1.0f, {0.05420f, 0.00841f, 6.24579f, 6.2f, 6.2f}},
      {6.2f, 0.1f, 1.0f, {6.24580f, 0.00841f, 0.05420f, 0.1f, 0.1f}},
      {1.0f, 2.0f, 1.0f, {1.25f, 1.5f, 1.75f, 2.0f, 2.0f}},
      {1.0f, 3.0f, 0.0f, {3.0f, 3.0f, 3.0f, 3.0f, 3.0f}},
      {2.0f, 2.0f, 1.0f, {2.0f, 2.0f, 2.0f, 2.0f, 2.0f}},
  };
  for (const auto& c : cases)
  {
    y_euler_angle_t h;
    h.jump_to(c.from);
    h.set(c.to, c.time);
    // Compared exactly: the target is kept as given, even when the turn goes the other way round
    // through zero.
    EXPECT_EQ(h.target, c.to);
    // A zero time or a target equal to the present heading leaves nothing to run, so no time may
    // remain from the start.
    if (c.time <= 0.0f || c.from == c.to)
      EXPECT_EQ(h.time_left, 0.0f) << c.from << " to " << c.to;
    for (float expected : c.after_each_quarter)
    {
      h.frame_advance(0.25f);
      EXPECT_NEAR(h.value, expected, 1e-4f) << c.from << " to " << c.to;
    }
  }
}

TEST(chase_camera_geometry, angles_wrap_headings_read_forward_axes_and_aims_come_as_magnitudes)
{
  const float two_pi = 2.0f * pi;
  // The range is half open: 2 pi itself comes back as 0. The last pair lies more than two turns
  // below zero, so adding a single turn would not be enough for it.
  for (const auto& [a, wrapped] : {std::pair{-0.5f, two_pi - 0.5f}, {7.0f, 7.0f - two_pi}, {two_pi, 0.0f}, {0.0f, 0.0f},
                                   {-2.0f * two_pi - 1.0f, two_pi - 1.0f}})
    EXPECT_NEAR(sp_clip_angle(a), wrapped, 1e-4f) << a;
  // At 1e30 neighbouring floats are so far apart that subtracting 2 pi changes nothing, and a loop
  // that takes off one turn at a time would not end. Only the range is checked, because the angle
  // itself has no precision left.
  const float far = sp_clip_angle(1e30f);
  EXPECT_TRUE(far >= 0.0f && far < two_pi) << "a far angle wraps without looping for ever";

  // Components close to zero count as zero. (0.5, 0, 0.0001) must give pi / 2 exactly, though its
  // true angle is 0.0002 less and would fail the tolerance; with both components tiny the heading
  // is 0.
  const struct
  {
    vector3d forward;
    float heading;
  } headings[] = {
      {{0, 0, 1}, 0.0f},           {{1, 0, 0}, pi / 2.0f},    {{-1, 0, 0}, -pi / 2.0f},
      {{0, 0, -1}, -pi},           {{0.0005f, 0, 0.0005f}, 0.0f}, {{0.5f, 0, 0.0001f}, pi / 2.0f},
      {{1, 0, 1}, pi / 4.0f},
  };
  for (const auto& c : headings)
    EXPECT_NEAR(angle_gap(camera_heading(c.forward), c.heading), 0.0f, 1e-5f) << c.forward.x << " " << c.forward.z;

  // The elevation loses its sign, so targets one above and one below both give pi / 4. The heading
  // is measured from -z: straight along +z gives pi, and a target directly overhead, with no level
  // distance, gives 0.
  const struct
  {
    vector3d to;
    float elevation, heading, horizontal;
  } aims[] = {
      {{0, 0, 1}, 0.0f, pi, 1.0f},
      {{1, 0, -1}, 0.0f, pi / 4.0f, std::sqrt(2.0f)},
      {{1, 0, 0}, 0.0f, pi / 2.0f, 1.0f},
      {{0, 1, 1}, pi / 4.0f, pi, 1.0f},
      {{0, -1, 1}, pi / 4.0f, pi, 1.0f},
      {{0, 2, 0}, pi / 2.0f, 0.0f, 0.0f},
      {{0, -2, 0}, pi / 2.0f, 0.0f, 0.0f},
  };
  for (const auto& c : aims)
  {
    // The z component starts at 5 so that the check for 0 shows the call writes it rather than
    // leaving it alone.
    vector3d out{0, 0, 5};
    // The returned distance leaves out the height: a target one up and one along gives 1, not the
    // square root of 2.
    EXPECT_NEAR(new_CalcAim(out, {1, 1, 1}, vector3d{1, 1, 1} + c.to), c.horizontal, 1e-5f);
    EXPECT_NEAR(out.x, c.elevation, 1e-5f) << c.to.x << " " << c.to.y << " " << c.to.z;
    EXPECT_NEAR(out.y, c.heading, 1e-5f) << c.to.x << " " << c.to.y << " " << c.to.z;
    EXPECT_EQ(out.z, 0.0f);
  }

  // Rx(a) then Ry(b): the forward axis tilts up by a and turns by -b.
  matrix4x4 m;
  camera_RotMatrixYXZ({0.3f, 0.5f, 0.0f}, m);
  expect_near(xform3d_0(m, {0, 0, 1}), {-std::cos(0.3f) * std::sin(0.5f), std::sin(0.3f), std::cos(0.3f) * std::cos(0.5f)},
              "forward");
  camera_RotMatrixYXZ({0.0f, 0.0f, 0.4f}, m);
  expect_near(xform3d_0(m, {1, 0, 0}), {std::cos(0.4f), -std::sin(0.4f), 0.0f}, "about z last");
}

// --- Normal mode ---------------------------------------------------------------------------

TEST_F(chase, starts_behind_the_hero_at_the_normal_distances_and_follows_the_ones_it_is_given)
{
  // The records can be indexed by mode number because each one carries its own index as its mode;
  // later tests rely on this when they read a record directly.
  for (int32_t i = 0; i < tarnok_camera::NUM_RECORDS; ++i)
  {
    const camera_defining_params& r = cam->mode_params[i];
    EXPECT_EQ(r.mode, i);
    EXPECT_TRUE(r.collide && r.shake) << i;
    if (i != tarnok_camera::NORMAL_MODE)
      EXPECT_TRUE(r.xz_distance.value == 1.0f && r.y_distance.value == 1.0f) << i;
  }
  EXPECT_EQ(cam->get_mode(), tarnok_camera::NORMAL_MODE);
  EXPECT_EQ(cam->blend_time_left, 0.0f);

  cam->set_start_position();
  // The chest is at y = 1, so the camera starts at (0, 1.375, -2.19). No frame has run yet, so the
  // focus offset that lowers the followed place below does not enter here.
  expect_near(cam->get_abs_position(), chest() + vector3d{0, 0.375f, -2.19f}, "behind at 2.19, 0.375 up");
  expect_near(cam->get_abs_po().get_z_facing(), normalized(vector3d{0, -0.375f, 2.19f}), "facing the chest");

  // The locomotion's distances and heading: 3 behind over half a second, 1 up and facing +x at once.
  cam->set_xz_distance(3.0f, 0.5f);
  // A time of zero takes effect in the call itself, while the level distance is left to run so
  // that its rate can be measured half way.
  cam->set_y_distance(1.0f, 0.0f);
  cam->set_y_euler_angle(pi / 2.0f, 0.0f);
  run(0.25f);
  // Fifteen frames cover half of the 0.5 s, so half of the 0.81 between 2.19 and 3 is added:
  // 2.595.
  EXPECT_NEAR(cam->get_xz_distance(), 2.19f + 0.5f * 0.81f, 1e-3f) << "a constant rate";
  EXPECT_FLOAT_EQ(cam->get_heading(), pi / 2.0f);
  run(0.25f);
  EXPECT_FLOAT_EQ(cam->get_xz_distance(), 3.0f);
  // The distances are already final; the extra three seconds let the orientation catch up, and the
  // place that follows from it.
  run(3.0f);
  expect_near(cam->get_abs_position(), chest() + vector3d{-3.0f, 1.0f - 0.0625f, 0.0f},
              "behind the look point, the focus offset lowering it", settled);
  expect_near(cam->get_abs_po().get_z_facing(), normalized(vector3d{3.0f, -1.0f, 0.0f}), "looking at the chest", settled);
  // The desired place is the full 1 above the chest, without the 0.0625 that lowers the place
  // actually reached above.
  expect_near(cam->desired_position, chest() + vector3d{-3.0f, 1.0f, 0.0f}, "the desired place");
}

TEST_F(chase, outside_the_locomotion_camera_bounds_it_turns_to_look_from_the_clamped_place)
{
  // Only x is narrowed. The z bound stays wide, so the change of heading comes from the x clamp
  // alone.
  game.loco.bound_x = 1.0f;
  cam->set_y_distance(1.0f, 0.0f);
  cam->set_xz_distance(3.0f, 0.0f);
  cam->set_y_euler_angle(pi / 4.0f, 0.0f);
  run(4.0f);
  // 3 along 45 degrees lies at x = -2.12; clamped to -1 it looks in at atan(1 / 2.12).
  const float heading = std::atan2(1.0f, 3.0f * std::sqrt(0.5f));
  EXPECT_NEAR(cam->get_heading(), heading, 1e-4f);
  // The turned heading goes into the result and not into the record, which is why removing the
  // bounds later brings the camera back to 45 degrees.
  EXPECT_NEAR(cam->mode_params[0].y_euler_angle.value, pi / 4.0f, 1e-6f) << "the normal record keeps its own";
  // The new heading is about 0.44 radians, which puts the desired x at -3 * 0.426 = -1.28. That is
  // still outside the bound, so the place reached is clamped once more to -1.
  expect_near(cam->desired_position, chest() + vector3d{-3.0f * std::sin(heading), 1.0f, -3.0f * std::cos(heading)},
              "asked for along the new heading");
  EXPECT_FLOAT_EQ(cam->get_abs_position().x, -1.0f) << "held inside the bounds";

  game.has_locomotion = false;
  run(4.0f);
  EXPECT_NEAR(cam->get_heading(), pi / 4.0f, 1e-4f) << "a hero without a locomotion has no bounds";
}

TEST_F(chase, a_camera_without_its_hero_holds_its_place)
{
  cam->set_start_position();
  const po before = cam->get_abs_po();
  auto other = std::make_unique<entity>(entity_id("GONE"), 0);
  // The hero is exchanged for an entity that is then destroyed, so the camera has to drop its
  // pointer by itself; the fixture's hero lives on and cannot be followed by mistake.
  cam->set_target(other.get());
  other.reset();
  // The count is compared after the frames: without a hero there is nothing to look at, so no line
  // may be tested against the world.
  const int queries = world.line_queries;
  // The hint is raised to show that the end-of-frame clearing still happens when the rest of the
  // frame has nothing to follow.
  cam->set_camera_hint(0x4);
  run(0.5f);
  expect_near(cam->get_abs_position(), before.get_position(), "held");
  expect_near(cam->get_abs_po().get_z_facing(), before.get_z_facing(), "still facing where it did");
  EXPECT_EQ(world.line_queries, queries);
  EXPECT_EQ(cam->hint_mask, 0u) << "the frame still ends";

  // A camera made before there is a hero waits where it was made.
  tarnok_camera lone(entity_id("LONE_CAM"), nullptr);
  // The reference is read from the new camera instead of assuming the origin, so the test asks
  // only that the place does not change.
  const vector3d made_at = lone.get_abs_position();
  lone.set_start_position();
  for (int i = 0; i < 10; ++i)
    lone.frame_advance(1.0f / 30.0f);
  expect_near(lone.get_abs_position(), made_at, "unmoved");
}

// --- The blend ------------------------------------------------------------------------------

TEST_F(chase, a_mode_change_during_a_blend_blends_from_the_snapshot_of_the_half_blended_parameters)
{
  cam->set_start_position();
  const float dt = 0.1f;
  // The blend takes one second, so the half second run next ends in the middle of it and the next
  // mode change interrupts it.
  cam->set_axis_mode(1.0f, up, {0, 0, -50}, 0.0f, 2.0f, 6.0f);
  EXPECT_EQ(cam->blend_from, tarnok_camera::NORMAL_MODE) << "no blend ran: from the mode left";
  run(0.5f, dt);
  // A copy, because the camera goes on changing its current parameters while the snapshot is
  // compared with these values.
  const camera_defining_params half = cam->current_params;
  EXPECT_GT(half.xz_distance.value, 2.19f);
  EXPECT_LT(half.xz_distance.value, cam->mode_params[tarnok_camera::AXIS_MODE].xz_distance.value);

  cam->set_normal_mode(0.5f, false);
  // The parameters shown at this moment belong to no mode's record. Blending from the axis record
  // instead would make the distance jump on the next frame.
  EXPECT_EQ(cam->blend_from, tarnok_camera::BLEND_SNAPSHOT);
  const camera_defining_params& snapshot = cam->mode_params[tarnok_camera::BLEND_SNAPSHOT];
  EXPECT_EQ(snapshot.mode, tarnok_camera::AXIS_MODE) << "the snapshot names the mode left";
  EXPECT_EQ(snapshot.xz_distance.value, half.xz_distance.value);
  EXPECT_EQ(snapshot.y_distance.value, half.y_distance.value);

  cam->frame_advance(dt);
  EXPECT_FLOAT_EQ(cam->current_params.xz_distance.value, half.xz_distance.value) << "starts from the snapshot";
  cam->frame_advance(dt);
  // The frame before had weight 0, so this one has 0.1 / 0.5 = 0.2 of the normal mode and 0.8 of
  // the snapshot. The weights go on in fifths and reach 1 on the sixth frame.
  EXPECT_NEAR(cam->current_params.xz_distance.value, 0.2f * 2.19f + 0.8f * half.xz_distance.value, 1e-4f);
  EXPECT_NEAR(cam->current_params.y_distance.value, 0.2f * 0.375f + 0.8f * half.y_distance.value, 1e-4f);
  EXPECT_EQ(cam->current_params.mode, tarnok_camera::NORMAL_MODE);
  run(0.4f, dt);
  EXPECT_NEAR(cam->current_params.xz_distance.value, 2.19f, 1e-5f) << "the blend is over";
}

TEST_F(chase, entering_axis_mode_under_hint_0x100_takes_its_distances_unless_it_leaves_a_lock)
{
  entity target{entity_id("TARGET"), 0};
  // Ahead of the hero and at the height of his eyes, so that the cases starting from a lock have a
  // target in plain view.
  place(target, {0, 1.5f, 10});
  const struct
  {
    bool from_lock;
    bool hint;
    bool copied;
  } cases[] = {{false, false, false}, {false, true, true}, {true, true, false}};
  for (const auto& c : cases)
  {
    fresh_camera();
    cam->set_start_position();
    if (c.from_lock)
    {
      cam->set_target_locked_mode(&target, 3.0f, pi, 0.0f, false);
      run(0.5f);
    }
    cam->set_axis_mode(1.0f, up, {0, 0, -50}, 0.0f, 2.0f, 6.0f);
    // Raised after the mode change and just before the frame, because a hint lasts only until the
    // end of the next frame.
    if (c.hint)
      cam->set_camera_hint(tarnok_camera::HINT_AXIS_NO_BLEND);
    cam->frame_advance(0.1f);
    // The first frame of the blend is all of the record it leaves, as advanced this frame.
    const float from = cam->mode_params[cam->blend_from].xz_distance.value;
    const float axis = cam->mode_params[tarnok_camera::AXIS_MODE].xz_distance.value;
    // If the two distances were equal, the check below would pass whichever record had been used.
    EXPECT_NE(from, axis);
    // The hint alone makes the axis distances apply at once. Coming from a lock the hint has no
    // such effect, and the blend starts from the lock's distance.
    EXPECT_FLOAT_EQ(cam->current_params.xz_distance.value, c.copied ? axis : from) << c.from_lock << c.hint;
  }
}

// --- Hints ------------------------------------------------------------------------------------

TEST_F(chase, low_byte_hints_replace_each_other_the_others_add_up_and_all_last_one_frame)
{
  // In the first sequence 0x4 takes the place of 0x1, both being in the low byte, while 0x800 and
  // 0x1000 stay: 0x800 + 0x4 + 0x1000 = 0x1804.
  const struct
  {
    std::vector<uint32_t> raised;
    uint32_t mask;
  } sequences[] = {
      {{0x1, 0x800, 0x4, 0x1000}, 0x1804u},
      {{0x4, 0x2}, 0x2u},
      {{0x100, 0x2000}, 0x2100u},
      {{0x1, 0x100, 0x2}, 0x102u},
  };
  for (const auto& s : sequences)
  {
    for (uint32_t h : s.raised)
      cam->set_camera_hint(h);
    EXPECT_EQ(cam->hint_mask, s.mask);
    cam->frame_advance(frame);
    EXPECT_EQ(cam->hint_mask, 0u);
  }

  // The spine hints focus on the spine bone, at chest height unless 0x1000 keeps the bone's own.
  auto* spine = new entity(entity_id("HERO_SPINE"), 0);
  hero.add_member(spine, stringx("BIP01 SPINE2"));
  // The bone differs from the chest point on all three axes, so each expected focus shows which of
  // its coordinates came from the bone and which from the chest.
  spine->set_rel_po(po({0, 0, 1}, up, {0.3f, 1.7f, 0.2f}));
  // With full smoothing factors the focus reaches its goal within one frame; otherwise the checks
  // after a single frame would see it part of the way.
  cam->focus_smoothing = {1, 1, 1};
  entity target{entity_id("TARGET"), 0};
  place(target, {0, 1.5f, 10});
  const struct
  {
    uint32_t hints;
    bool should_be_seen;
    vector3d focus;
  } focuses[] = {
      {0, false, {0, 1, 0}},
      {0x2, false, {0.3f, 1.0f, 0.2f}},
      {0x4, false, {0.3f, 1.0f, 0.2f}},
      {0x2 | 0x1000, false, {0.3f, 1.7f, 0.2f}},
      {0x1000, false, {0, 1, 0}},
      {0x4, true, {0, 1, 0}},
  };
  for (const auto& f : focuses)
  {
    // The row in should be seen mode comes last because the mode stays on afterwards. It shows
    // that a spine hint does not move the focus there.
    if (f.should_be_seen)
      cam->set_should_be_seen_mode(&target, 3.0f, pi, 0.0f, false);
    cam->set_camera_hint(f.hints);
    cam->frame_advance(frame);
    expect_near(cam->get_focus(), f.focus, "hints " + std::to_string(f.hints));
    // A second frame without raising the hint brings the focus back to the chest, so the effect
    // ends along with the mask.
    cam->frame_advance(frame);
    expect_near(cam->get_focus(), {0, 1, 0}, "not raised again");
  }
}

// --- Should be seen and target locked ---------------------------------------------------------

TEST_F(chase, should_be_seen_holds_its_view_while_the_entity_is_near_and_unsettled_and_returns_with_the_lock)
{
  entity target{entity_id("TARGET"), 0};
  // Reads the mode's own record rather than the camera's heading, so the checks do not depend on
  // blending or on the orientation catching up.
  const auto heading = [&] { return cam->mode_params[tarnok_camera::SHOULD_BE_SEEN_MODE].y_euler_angle.value; };
  for (const bool settled : {false, true})
  {
    // State 2 counts as settled and 0 as not; the two passes differ in this alone until the entity
    // comes near.
    game.brain_states[&target] = settled ? 2 : 0;
    fresh_camera();
    place(target, {0, 2, 10});
    // The third argument is the angle limit. At 1 radian it lets the entity stand 45 degrees to
    // the side, 0.785, but not straight beside the hero at 1.571.
    cam->set_should_be_seen_mode(&target, 3.0f, 1.0f, 0.0f, false);
    EXPECT_TRUE(cam->lock_pending);
    expect_near(cam->mode_params[tarnok_camera::SHOULD_BE_SEEN_MODE].focus_offset, {0, 0.5f, 0}, "half up");
    // The first frame has the entity far away, which gives the mode a direction to hold. The last
    // part of this test shows what happens without one.
    cam->frame_advance(0.25f);
    EXPECT_NEAR(heading(), 0.0f, 1e-5f) << "far ahead";
    EXPECT_FLOAT_EQ(cam->mode_params[tarnok_camera::SHOULD_BE_SEEN_MODE].xz_distance.value, 3.0f);
    EXPECT_TRUE(cam->seen_hold_active);

    // Near (1.5, 1.5 from the eye) and moving: the view holds; settled it follows.
    place(target, {1.5f, 2, 1.5f});
    cam->frame_advance(0.25f);
    EXPECT_NEAR(angle_gap(heading(), settled ? pi / 4.0f : 0.0f), 0.0f, 1e-4f) << settled;
  }
  // Far again, the view comes back from the held one over 1.5 s: half way after 0.75 s.
  game.brain_states[&target] = 0;
  fresh_camera();
  place(target, {0, 2, 10});
  cam->set_should_be_seen_mode(&target, 3.0f, 1.0f, 0.0f, false);
  cam->frame_advance(0.25f);
  place(target, {1.5f, 2, 1.5f});
  cam->frame_advance(0.25f);
  place(target, {10, 2, 10});
  run(0.75f, 0.25f);
  // Three frames of 0.25 s are half of the 1.5 s return, so the heading is half way from the held
  // 0 to the entity's pi / 4.
  EXPECT_NEAR(heading(), pi / 8.0f, 1e-4f);
  run(0.75f, 0.25f);
  EXPECT_NEAR(heading(), pi / 4.0f, 1e-4f);

  // Beside the hero, beyond the angle limit: normal mode, with the lock kept for the next frame.
  place(target, {10, 2, 0});
  // This frame only leaves the mode; entering the lock waits for the next one, so a single frame
  // would not show the whole change.
  cam->frame_advance(0.25f);
  EXPECT_EQ(cam->get_mode(), tarnok_camera::NORMAL_MODE);
  EXPECT_TRUE(cam->lock_pending);
  cam->frame_advance(0.25f);
  EXPECT_EQ(cam->get_mode(), tarnok_camera::TARGET_LOCKED_MODE);
  EXPECT_EQ(cam->get_lock_entity(), &target);

  // An entity near and moving from the first frame is followed: no direction was held yet.
  fresh_camera();
  place(target, {1.5f, 2, 1.5f});
  cam->set_should_be_seen_mode(&target, 3.0f, 1.0f, 0.0f, false);
  cam->frame_advance(0.25f);
  EXPECT_NEAR(heading(), pi / 4.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cam->mode_params[tarnok_camera::SHOULD_BE_SEEN_MODE].xz_distance.value, 3.0f);
}

TEST_F(chase, target_locked_sits_behind_the_hero_on_the_line_from_the_target_rising_at_most_45_degrees)
{
  entity target{entity_id("TARGET"), 0};
  // The eye height of 1.5 plus the 0.5 focus offset. Targets are set 10 away from this point, so
  // the angle in the table is exactly the elevation the camera works from.
  const vector3d eye_and_offset{0, 2, 0};
  const struct
  {
    // The limit applies in both directions: 60 degrees is used as 45, and -80 as -45.
    float target_elevation, used;
  } cases[] = {{30.0f, 30.0f}, {60.0f, 45.0f}, {-20.0f, -20.0f}, {-80.0f, -45.0f}};
  for (const auto& c : cases)
  {
    fresh_camera();
    cam->set_start_position();
    const float a = c.target_elevation * pi / 180.0f, e = c.used * pi / 180.0f;
    place(target, eye_and_offset + 10.0f * vector3d{0, std::sin(a), std::cos(a)});
    cam->set_target_locked_mode(&target, 3.0f, pi, 0.0f, false);
    EXPECT_EQ(cam->get_mode(), tarnok_camera::TARGET_LOCKED_MODE);
    run(5.0f);
    const vector3d look = chest() + vector3d{0, 0.5f, 0};
    // The place is taken from the look point at 1.5, not from the point at 2 that the elevation is
    // measured from. For a target at 60 degrees the camera sits 2.12 below and 2.12 behind.
    expect_near(cam->desired_position - look, -3.0f * vector3d{0, std::sin(e), std::cos(e)},
                "below a target above, above one below: " + std::to_string(c.target_elevation));
    EXPECT_NEAR(cam->get_heading(), 0.0f, 1e-4f);
    expect_near(cam->get_abs_po().get_z_facing(), vector3d{0, std::sin(e), std::cos(e)}, "toward the target");
  }
}

TEST_F(chase, a_lock_entity_that_leaves_the_world_is_forgotten_and_the_camera_follows_again)
{
  const int32_t lock_modes[] = {tarnok_camera::SHOULD_BE_SEEN_MODE, tarnok_camera::TARGET_LOCKED_MODE,
                                tarnok_camera::SHOULD_SEE_ME_MODE};
  for (const int32_t m : lock_modes)
  {
    fresh_camera();
    cam->set_start_position();
    auto target = std::make_unique<entity>(entity_id("TARGET"), 0);
    place(*target, {0, 2, 10});
    if (m == tarnok_camera::SHOULD_BE_SEEN_MODE)
      cam->set_should_be_seen_mode(target.get(), 3.0f, pi, 0.0f, false);
    else if (m == tarnok_camera::TARGET_LOCKED_MODE)
      cam->set_target_locked_mode(target.get(), 3.0f, pi, 0.0f, false);
    else
    {
      // This mode is entered by hand: the mode, the entity and the pending flag are set one by
      // one.
      cam->change_mode(tarnok_camera::SHOULD_SEE_ME_MODE, 0.0f);
      cam->set_lock_entity(target.get());
      cam->lock_pending = true;
    }
    run(0.5f);
    target.reset();
    // Checked before another frame runs: the pointer has to be gone as soon as the entity is,
    // since the next frame would otherwise use a destroyed object.
    EXPECT_EQ(cam->get_lock_entity(), nullptr) << m;
    cam->frame_advance(frame);
    EXPECT_EQ(cam->get_mode(), tarnok_camera::NORMAL_MODE) << m;
    EXPECT_FALSE(cam->lock_pending) << m;
    run(3.0f);
    // Normal mode takes up the view the camera had.
    const float h = cam->mode_params[tarnok_camera::NORMAL_MODE].y_euler_angle.value;
    expect_near(cam->get_abs_position(), chest() + vector3d{-2.19f * std::sin(h), 0.375f - 0.0625f, -2.19f * std::cos(h)},
                "following " + std::to_string(m), settled);
  }
  // A remembered lock whose entity went is dropped rather than entered.
  auto target = std::make_unique<entity>(entity_id("TARGET"), 0);
  // Here the camera stays in normal mode with only a remembered lock, so the entity vanishes
  // before the lock has been entered.
  cam->set_lock_entity(target.get());
  cam->lock_pending = true;
  target.reset();
  cam->frame_advance(frame);
  EXPECT_EQ(cam->get_mode(), tarnok_camera::NORMAL_MODE);
  EXPECT_FALSE(cam->lock_pending);
}

// --- Fixed modes and should see me ------------------------------------------------------------

TEST_F(chase, fixed_positions_are_reached_over_their_time_and_look_at_the_hero)
{
  cam->set_start_position();
  const vector3d start = cam->get_abs_position();
  const vector3d p{4, 3, -4};
  cam->set_fixed_pos_mode(p, 1.0f);
  EXPECT_EQ(cam->get_mode(), tarnok_camera::FIXED_POS_MODE);
  // Ten frames of 0.05 s are half of the one second, and the place moves in a straight line at a
  // constant rate.
  run(0.5f, 0.05f);
  expect_near(cam->get_abs_position(), start + 0.5f * (p - start), "half way");
  // Two frames more than the move needs, so this also shows that the camera stops at the point
  // instead of passing it.
  run(0.6f, 0.05f);
  expect_near(cam->get_abs_position(), p, "there");
  // The fixed modes look at the hero's position itself and not at his chest, one unit higher, as
  // the normal mode does.
  const vector3d to_hero = normalized(hero.get_abs_position() - p);
  EXPECT_NEAR(angle_gap(cam->mode_params[0].y_euler_angle.value, std::atan2(to_hero.x, to_hero.z)), 0.0f, 1e-4f)
      << "normal mode would resume from this view";

  const vector3d q{-3, 2, 5};
  // With no time given, place and facing both have to be final after one frame, with none of the
  // gradual turning seen elsewhere.
  cam->set_fixed_pos_mode(q, 0.0f);
  cam->frame_advance(frame);
  expect_near(cam->get_abs_position(), q, "at once");
  expect_near(cam->get_abs_po().get_z_facing(), normalized(hero.get_abs_position() - q), "snapped to the hero");
  cam->set_normal_mode(0.0f, false);
  EXPECT_NEAR(angle_gap(cam->mode_params[0].y_euler_angle.value, camera_heading(normalized(hero.get_abs_position() - q))),
              0.0f, 1e-4f);
  // The heading is taken over at once; time left here would mean that the camera still turns after
  // the mode has changed.
  EXPECT_EQ(cam->mode_params[0].y_euler_angle.time_left, 0.0f);

  // Position and angles: the orientation is half way through its turn after half the time.
  const vector3d start_forward = cam->get_abs_po().get_z_facing();
  cam->set_fixed_pos_angles_mode(p, vector3d{1, 0, 0}, 2.0f);
  EXPECT_EQ(cam->get_mode(), tarnok_camera::FIXED_POS_ANGLES_MODE);
  // Both ends are copied before frames run, so the half-way orientation can be worked out
  // independently of the camera's own progress.
  const quaternion from = cam->fixed_start_orientation, to = cam->fixed_target_orientation;
  expect_near(forward_of(to), {1, 0, 0}, "the target orientation looks along the direction");
  run(1.0f, 0.1f);
  const quaternion half = slerp(from, to, 0.5f);
  EXPECT_NEAR(cam->desired_orientation.w, half.w, 1e-4f);
  EXPECT_NEAR(cam->desired_orientation.y, half.y, 1e-4f);
  expect_near(cam->get_abs_position(), q + 0.5f * (p - q), "half way there too");
  // After half the time the view must still lie nearer to where it started than to where it is
  // going, which a snap to the target would break.
  EXPECT_GT(dot(cam->get_abs_po().get_z_facing(), start_forward), dot(forward_of(to), start_forward));
  run(1.5f, 0.1f);
  expect_near(forward_of(cam->desired_orientation), {1, 0, 0}, "turned");
  expect_near(cam->get_abs_position(), p, "and there");
}

TEST_F(chase, fixed_focus_keeps_its_place_and_looks_the_way_from_the_focus_to_its_point)
{
  // The points lie in front, behind, above and below, so the facing is tested over different turns
  // while the place stays the same.
  const vector3d points[] = {{4, 5, 6}, {-5, -1, -3}, {6, 1, 0}, {0, 0, -4}, {-2, 3, 0.5f}};
  for (const vector3d& offset : points)
  {
    fresh_camera();
    cam->set_start_position();
    run(1.0f);
    // The level script's entry: no look-around, no lock, the mode, the point and the distance.
    cam->change_mode(tarnok_camera::FIXED_FOCUS_MODE, 0.0f);
    cam->fixed_focus_point = chest() + offset;
    cam->fixed_focus_distance = 4.0f;
    cam->fixed_move_started = true;
    run(4.0f);
    expect_near(cam->get_abs_position(), chest() + vector3d{0, 0.375f, -2.19f}, "at the place the normal mode left");
    // The direction runs from the chest to the point, although the camera stands elsewhere, so the
    // camera does not look at the point itself.
    expect_near(cam->get_abs_po().get_z_facing(), normalized(offset), "looking along the way to the point", settled);
    // The distance given is reported as the desired one, yet the place checked above is still the
    // one 2.19 behind, so it does not move the camera.
    EXPECT_FLOAT_EQ(cam->desired_distance, 4.0f);
  }
}

TEST_F(chase, should_see_me_looks_past_the_entity_at_the_hero)
{
  entity watcher{entity_id("WATCHER"), 0};
  place(watcher, {3, 1, 4});
  cam->change_mode(tarnok_camera::SHOULD_SEE_ME_MODE, 0.0f);
  cam->set_lock_entity(&watcher);
  // The distance is counted from the entity, on the side away from the hero. With the entity at
  // (3, 1, 4), 5.10 from him, the camera goes to about (4.18, 1.39, 5.57).
  cam->lock_distance = 2.0f;
  cam->frame_advance(frame);
  const vector3d to_hero = normalized(hero.get_abs_position() - watcher.get_abs_position());
  expect_near(cam->get_abs_position(), watcher.get_abs_position() - 2.0f * to_hero, "beyond the entity");
  run(3.0f);
  expect_near(cam->get_abs_position(), watcher.get_abs_position() - 2.0f * to_hero, "held there");
  expect_near(cam->get_abs_po().get_z_facing(), to_hero, "looking at the hero", settled);

  // Behind the entity stands the room's wall: held 0.1 in front of it.
  place(watcher, {3, 1, 9.5f});
  run(0.2f);
  // Two units beyond the entity would be z = 11.4, outside the room, so the place has to be cut
  // short at the wall.
  EXPECT_NEAR(cam->get_abs_position().z, 9.9f, 1e-3f);
}

// --- Look-around ------------------------------------------------------------------------------

TEST_F(chase, look_around_is_allowed_from_the_view_in_the_following_modes_only)
{
  // Look-around needs both a mode that allows it and this camera being the current view; each row
  // tests its mode with and without the view.
  const struct
  {
    int32_t mode;
    bool allowed;
  } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {5, false}, {6, false}, {8, true}, {9, true}};
  for (const auto& c : cases)
  {
    cam->change_mode(c.mode, 0.0f);
    game.view = cam.get();
    EXPECT_EQ(cam->allow_lookaround(), c.allowed) << c.mode;
    game.view = nullptr;
    EXPECT_FALSE(cam->allow_lookaround()) << "not the view: " << c.mode;
  }
}

TEST_F(chase, look_around_turns_under_the_stick_past_its_dead_zone_within_its_pitch_limits)
{
  // The dead zone of 0.25 is taken off the stick, the rest is squared and then multiplied by 3.1
  // radians per second: a full stick gives 1.744, a half stick only 0.194.
  const float full = 0.75f * 0.75f * 3.1f;
  const struct
  {
    float vertical, horizontal;
    bool invert;
    float seconds;
    // One second of full stick would give a pitch of 1.744 either way, so the one-second rows end
    // at the limits, which are not symmetric: -1.2 and 1.4. The yaw runs against the sign of the
    // stick.
    float pitch, yaw;
  } cases[] = {
      {0.25f, -0.25f, false, 1.0f, 0.0f, 0.0f},
      {1.0f, 0.0f, false, 0.5f, -0.5f * full, 0.0f},
      {1.0f, 0.0f, true, 0.5f, 0.5f * full, 0.0f},
      {1.0f, 0.0f, false, 1.0f, -1.2f, 0.0f},
      {-1.0f, 0.0f, false, 1.0f, 1.4f, 0.0f},
      {0.0f, -0.5f, false, 1.0f, 0.0f, 0.0625f * 3.1f},
      {0.0f, 1.0f, false, 0.5f, 0.0f, -0.5f * full},
  };
  for (const auto& c : cases)
  {
    fresh_camera();
    cam->set_start_position();
    // Control 196 drives the pitch and 197 the yaw. Both are set on each pass, so nothing carries
    // over from the row before.
    game.stick = {{196, c.vertical}, {197, c.horizontal}};
    game.invert_look = c.invert;
    cam->set_lookaround_mode(0.0f);
    EXPECT_EQ(cam->get_mode(), tarnok_camera::LOOKAROUND_MODE);
    run(c.seconds, 0.05f);
    EXPECT_NEAR(cam->look_pitch, c.pitch, 1e-4f) << c.vertical << " " << c.horizontal << " " << c.invert;
    EXPECT_NEAR(cam->look_yaw, c.yaw, 1e-4f) << c.vertical << " " << c.horizontal << " " << c.invert;
    EXPECT_LE(std::fabs(cam->look_pitch - cam->look_pitch_lag), 0.5f + 1e-5f) << "the lag follows within 0.5";
    // Two behind the eye along the lagging view.
    const po r(ZEROVEC, cam->desired_orientation, 1.0f);
    expect_near(cam->get_abs_position(), hero.get_abs_position() + vector3d{0, 1.5f, 0} - 2.0f * r.get_z_facing(),
                "behind the eye");
  }
  // The stick is released before the modes are changed, so no input is left to turn the view
  // during the last checks.
  game.stick.clear();
  cam->clear_lookaround_mode(0.0f);
  EXPECT_EQ(cam->get_mode(), tarnok_camera::NORMAL_MODE);
  cam->set_lookaround_mode(0.0f);
  cam->set_fixed_pos_mode({1, 1, 1}, 0.0f);
  EXPECT_FALSE(cam->lookaround_active) << "the fixed modes end it";
}

// --- Axis mode ------------------------------------------------------------------------------------

TEST_F(chase, axis_mode_keeps_the_camera_on_the_far_side_from_the_axis_and_on_it_for_a_hero_on_the_axis)
{
  cam->set_start_position();
  place(hero, {3, 0, 0});
  cam->set_start_position();
  // The axis is vertical through the origin, and the blend time of zero makes the distances of 2
  // up and 4 out apply from the first frame.
  cam->set_axis_mode(0.0f, up, {0, 0, 0}, 0.0f, 2.0f, 4.0f);
  EXPECT_EQ(cam->get_mode(), tarnok_camera::AXIS_MODE);
  EXPECT_FALSE(cam->lock_pending);
  run(4.0f);
  // The hero stands at x = 3, so 4 further out puts the camera at x = 7, with the hero between it
  // and the axis.
  expect_near(cam->get_abs_position(), chest() + vector3d{4.0f, 2.0f - 0.0625f, 0.0f}, "away from the axis", settled);
  expect_near(cam->get_abs_po().get_z_facing(), normalized(vector3d{-4, -2, 0}), "looking back at the hero", settled);

  place(hero, {0, 0, 0});
  run(2.0f);
  // Calling the step directly with no elapsed time gives the desired place by itself. A hero on
  // the axis has no outward direction, so the 4 is dropped and only the height remains.
  cam->critical_process_axis(0.0f);
  expect_near(cam->desired_position, chest() + vector3d{0, 2, 0}, "on the axis at the y distance");
}

// --- Vertigo and the first-person view -------------------------------------------------------------

TEST_F(chase, vertigo_zooms_a_level_camera_while_the_hero_crawls_and_eases_back_after)
{
  geometry_manager views;
  // The camera is put level, facing +z, and at once, so the first frame already meets the
  // condition for the zoom.
  cam->set_fixed_pos_angles_mode({0, 1, -3}, vector3d{0, 0, 1}, 0.0f);
  cam->vertigo_enabled = true;
  const struct
  {
    bool crawl, zip, suspended, locomotion;
    float zoom;
  } cases[] = {
      {true, false, false, true, 1.2f},
      {false, true, false, true, 1.2f},
      {true, false, true, true, 1.0f},
      {true, false, false, false, 1.0f},
  };
  for (const auto& c : cases)
  {
    // Set back for each row, since a zoom left by the row before would still be easing out and
    // would spoil the rows that expect 1.
    PROJ_ZOOM = 1.0f;
    game.loco.crawl = c.crawl;
    game.loco.zip = c.zip;
    game.has_locomotion = c.locomotion;
    // Suspension wins over crawling, as the third row shows; without a locomotion the crawl flag
    // cannot be read, so the fourth row stays at 1 too.
    cam->vertigo_suspended = c.suspended;
    cam->frame_advance(frame);
    EXPECT_NEAR(PROJ_ZOOM, c.zoom, 1e-5f) << c.crawl << c.zip << c.suspended << c.locomotion;
  }
  // The last row left the hero without a locomotion, so the switches are put back before he can
  // crawl again.
  game.has_locomotion = true;
  cam->vertigo_suspended = false;
  game.loco.crawl = true;
  cam->frame_advance(frame);
  // The horizontal scale of the projection is kept so that the later comparison shows the new zoom
  // reaching the matrix and not just the global.
  const float zoomed = views.get_xform(geometry_manager::xform_view_to_projection).m[0][0];
  game.loco.crawl = false;
  cam->frame_advance(0.2f);
  EXPECT_NEAR(PROJ_ZOOM, 1.1f, 1e-5f) << "0.5 per second back";
  EXPECT_NE(views.get_xform(geometry_manager::xform_view_to_projection).m[0][0], zoomed) << "the view frame rebuilt";
  cam->frame_advance(0.3f);
  // 0.3 s at 0.5 per second would take 1.1 down to 0.95, so the easing has to stop at 1.
  EXPECT_FLOAT_EQ(PROJ_ZOOM, 1.0f);
  cam->vertigo_enabled = false;
  // Were the easing still running, 0.3 s would bring this to 1.15, so an unchanged 1.3 shows that
  // the zoom is not touched.
  PROJ_ZOOM = 1.3f;
  cam->frame_advance(0.3f);
  EXPECT_FLOAT_EQ(PROJ_ZOOM, 1.3f) << "left alone without vertigo";
}

TEST_F(chase, the_first_person_cheat_takes_the_heros_place_or_his_heads)
{
  game.first_person = true;
  // The hero is moved and turned away from the defaults, so neither the place nor the facing can
  // match by chance.
  place(hero, {2, 0, 1}, {1, 0, 0});
  cam->frame_advance(frame);
  expect_near(cam->get_abs_position(), {2, 0, 1}, "the hero's place");
  expect_near(cam->get_abs_po().get_z_facing(), {1, 0, 0}, "his facing");

  auto* head = new entity(entity_id("HERO_HEAD"), 0);
  hero.add_member(head, stringx("BIP01 HEAD"));
  // The head faces +z with its up along -x, unlike the hero, who faces +x. The checks can
  // therefore tell whose axes the camera took.
  head->set_rel_po(po({0, 0, 1}, {-1, 0, 0}, {2, 1.6f, 1}));
  cam->frame_advance(frame);
  expect_near(cam->get_abs_position(), {2, 1.6f, 1}, "at the head");
  expect_near(cam->get_abs_po().get_z_facing(), {1, 0, 0}, "still his facing");
  // Both flags are set together, and only the facing changes its source: the place was already the
  // head's.
  game.loco.crawl = game.loco.transition = true;
  cam->frame_advance(frame);
  expect_near(cam->get_abs_po().get_z_facing(), {0, 0, 1}, "crawling through a transition: the head's own axes");
  expect_near(cam->get_abs_po().get_y_facing(), {-1, 0, 0}, "its up too");
}
