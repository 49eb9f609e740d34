/*
 * Checks script calls that change how entities are drawn and calls that turn them toward a point.
 * Each script makes its immediate calls in the first frame and spawns threads for the timed ones;
 * the tests then step frames and compare the intermediate values as well as the end. The timed
 * calls share a pattern: the first call records the start, later frames advance by the entity's
 * scaled time, and the thread goes on in the frame that reaches the target. The last test calls
 * the angle functions behind the look-at waits directly.
 */
#include "object_lib_fixture.h"

#include "entity/entity.h"
#include "entity/time_interface.h"
#include "script/script.h"
#include "scriptlib/entity_lib_parts.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace
{
// PROP's colour and alpha before any is set (0, 12), then set clamped; FADER fades to black
// and clear over a second (16 marks the end); SLOW, whose time runs at half speed, grows to
// scale 2 over half a second (20); GROWN is scaled to 2 at once, then set to 1, then to 0,
// which is ignored.
const char render_script[] = R"sx(object _objects global
static 24
function _objects()
psh imm 0
pop static _objects 16
psh imm 0
pop static _objects 20
psh obj entity PROP
bsl entity "get_render_color()"
pop static size 12 _objects 0
psh obj entity PROP
bsl entity "get_render_alpha()"
pop static _objects 12
psh obj entity PROP
psh imm 2
psh imm 0.5
psh imm -1
bsl entity "set_render_color(vector3d)"
psh obj entity PROP
psh imm 0.5
bsl entity "set_render_alpha(num)"
psh obj entity GROWN
psh imm 2
psh imm 0
bsl entity "wait_set_scale(num,num)"
psh obj entity GROWN
psh imm 1
bsl entity "set_scale(num)"
psh obj entity GROWN
psh imm 0
bsl entity "set_scale(num)"
psh obj entity SLOW
psh imm 1
bsl entity "set_time_mode(num)"
psh obj entity SLOW
psh imm 0.5
bsl entity "set_time_dilation(num)"
spn func _objects fade
spn func _objects grow
ret
end
function fade()
psh obj entity FADER
psh imm 0
psh imm 0
psh imm 0
psh imm 0
psh imm 1
bsl entity "wait_change_render_color(vector3d,num,num)"
psh imm 1
pop static _objects 16
ret
end
function grow()
psh obj entity SLOW
psh imm 2
psh imm 2
psh imm 2
psh imm 0.5
bsl entity "wait_change_render_scale(vector3d,num)"
psh imm 1
pop static _objects 20
ret
end
)sx";

class entity_render_lib : public object_lib_level
{
};

// The script clears statics 16 and 20 before it spawns the threads, so a value of 0 there means
// that a wait is still running.
TEST_F(entity_render_lib, render_settings_clamp_when_set_and_interpolate_by_scaled_time)
{
  load(render_script, "entity PROP levels\\prop pos 0 1 0 chunkend\n"
                      "entity FADER levels\\prop pos 2 1 0 chunkend\n"
                      "entity SLOW levels\\prop pos 2 1 2 chunkend\n"
                      "entity GROWN levels\\prop pos -2 1 3 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  frame();
  EXPECT_TRUE(near_vector(vec(0), vector3d(1, 1, 1))) << "white without render settings";
  EXPECT_EQ(num(12), 1.0f);
  // The script asked for (2, 0.5, -1): 2 is held at 1 and stored as 255, 0.5 x 255 = 127.5 is cut
  // to 127, and -1 is held at 0.
  const color32 c = named("PROP")->get_render_settings()->color;
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 127);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 127) << "0.5 of 255 truncated";

  const po& grown = named("GROWN")->get_rel_po();
  // set_scale sets a size and does not multiply by it: 1 after a scale of 2 gives axes of length
  // 1, where a factor of 1 would have left 2. A scale of 0 would collapse the axes and leave no
  // direction to scale back from.
  EXPECT_NEAR(grown.get_x_facing().length(), 1.0f, 1e-5f) << "scaled to 2, then halved to 1; 0 ignored";
  EXPECT_NEAR(grown.get_facing().length(), 1.0f, 1e-5f);
  // Scaling works on the axes alone, so the position stays as the level gave it.
  EXPECT_TRUE(near_vector(grown.get_position(), vector3d(-2, 1, 3)));

  // The fade took its start in the first frame; each later frame of 0.25 s moves a quarter.
  const int alphas[] = {191, 127, 63, 0};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(num(16), 0.0f) << i;
    frame();
    // With three quarters left, 255 x 0.75 = 191.25 is stored as 191; then 127.5 and 63.75 are cut
    // to 127 and 63. Colour and alpha both start at full and so pass through the same values.
    EXPECT_EQ(named("FADER")->get_render_settings()->color.a, alphas[i]) << i;
    EXPECT_EQ(named("FADER")->get_render_settings()->color.r, alphas[i]) << i;
  }
  EXPECT_EQ(num(16), 1.0f) << "ends in the frame it reaches the target";
  EXPECT_NEAR(named("SLOW")->get_render_scale().x, 2.0f, 1e-5f);
  EXPECT_EQ(num(20), 1.0f) << "half speed: half a second of waiting takes four frames of 0.25";
}

// TURNER faces +z and turns over 2 seconds toward a point at its side; the yaw and pitch
// entities turn at once toward a point ahead, to the left and above POINTER.
const char lookat_script[] = R"sx(object _objects global
static 8
function _objects()
psh imm 0
pop static _objects 0
psh obj entity POINTER
psh obj entity YAW
psh obj entity PITCH
psh imm 5
psh imm 6
psh imm 5
psh imm 0
bsl entity "wait_lookat2(entity,entity,vector3d,num)"
psh imm 1
pop static _objects 4
spn func _objects turn
ret
end
function turn()
psh obj entity TURNER
psh imm 10
psh imm 1
psh imm 0
psh imm 2
bsl entity "wait_lookat(vector3d,num)"
psh imm 1
pop static _objects 0
ret
end
)sx";

// TURNER has a quarter turn to make in 2 s, so four frames of 0.5 s turn it by pi/8 each.
TEST_F(entity_render_lib, look_at_waits_turn_by_equal_steps_and_end_in_their_last_frame)
{
  load(lookat_script, "entity TURNER levels\\prop pos 0 1 0 chunkend\n"
                      "entity POINTER levels\\prop pos 0 1 0 chunkend\n"
                      "entity YAW levels\\prop pos 3 1 0 chunkend\n"
                      "entity PITCH levels\\prop pos -3 1 0 chunkend\n");
  ASSERT_TRUE(script::gso) << reports;
  entity* turner = named("TURNER");
  frame(0.5f);
  EXPECT_EQ(num(4), 1.0f) << "a duration of 0 turns at once and does not wait";
  EXPECT_TRUE(near_vector(turner->get_abs_po().get_facing(), vector3d(0, 0, 1))) << "the first call only measures";
  for (int i = 1; i <= 4; ++i)
  {
    EXPECT_EQ(num(0), 0.0f) << i;
    frame(0.5f);
    const vector3d f = turner->get_abs_po().get_facing();
    // atan2(x, z) is 0 along +z and grows toward +x, so it reads off the angle turned so far:
    // pi/8, pi/4, 3 pi/8, pi/2.
    EXPECT_NEAR(std::atan2(f.x, f.z), i * std::numbers::pi_v<float> / 8, 1e-3f) << i;
  }
  EXPECT_EQ(num(0), 1.0f) << "ends in the fourth repeat";
  EXPECT_NEAR(turner->get_abs_po().get_facing().x, 1.0f, 1e-4f);

  // Yaw and pitch are measured from POINTER at (0, 1, 0), not from the entities that turn. The
  // offset to (5, 6, 5) is (5, 5, 5), which is 45 degrees to the side; from YAW at (3, 1, 0) it
  // would be (2, 5, 5) and another angle.
  const vector3d yaw = named("YAW")->get_abs_po().get_facing();
  EXPECT_NEAR(yaw.x, std::sqrt(0.5f), 1e-3f) << "turned toward the point, level";
  EXPECT_NEAR(yaw.z, std::sqrt(0.5f), 1e-3f);
  EXPECT_NEAR(yaw.y, 0.0f, 1e-4f);
  const vector3d pitch = named("PITCH")->get_abs_po().get_facing();
  // The offset (5, 5, 5) has length sqrt(75) and height 5, an elevation of about 35 degrees.
  const float elevation = std::asin(5.0f / std::sqrt(75.0f));
  EXPECT_NEAR(std::asin(pitch.y), elevation, 1e-3f) << "raised by the elevation, not turned";
  EXPECT_NEAR(pitch.x, 0.0f, 1e-4f);
}

// The functions are called directly and no frame is stepped; the level serves to provide POINTER
// at (0, 1, 0), facing +z.
TEST_F(entity_render_lib, horizontal_angles_are_signed_and_zero_when_degenerate)
{
  load(lookat_script, "entity POINTER levels\\prop pos 0 1 0 chunkend\n");
  entity* e = named("POINTER");
  ASSERT_NE(e, nullptr) << reports;
  const float quarter = std::numbers::pi_v<float> / 2;
  // A point toward +x needs a negative turn and one toward -x a positive one. The last point is
  // straight above, has no horizontal direction and must give 0.
  struct
  {
    vector3d point;
    float h;
  } cases[] = {{{5, 1, 0}, -quarter}, {{-5, 1, 0}, quarter}, {{0, 1, 5}, 0.0f}, {{0, 9, 0}, 0.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(lookat_get_h_rot(e, c.point), c.h, 1e-4f) << c.point.x << " " << c.point.y;
  EXPECT_NEAR(lookat_get_v_rot(e, {0, 9, 0}), quarter, 1e-4f) << "straight up";
}
} // namespace
