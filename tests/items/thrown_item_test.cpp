#include "items/thrown_item.h"

#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "world/level_services.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Where the velocity carries a body from the start once it has come level with the target.
vector3d flown_to(const vector3d& start, const vector3d& v, const vector3d& target)
{
  const vector3d d = target - start;
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  const float t = across / std::sqrt(v.x * v.x + v.z * v.z);
  return start + v * t + vector3d{0.0f, -0.5f * g_gravity * t * t, 0.0f};
}
} // namespace

TEST(thrown_item_aim, the_target_vector_carries_the_grenade_to_its_point_at_the_launch_speed)
{
  level_services services;
  thrown_item launcher(entity_id("LAUNCHER"), 0, false);
  EXPECT_TRUE(thrown_item::get_live_grenades().empty()) << "a launcher is no live grenade";
  launcher.launch_speed = 12.0f;
  const struct
  {
    vector3d start, target;
  } reachable[] = {
      {{0, 1, 0}, {8, 0, 3}},
      {{0, 0, 0}, {0, 3, 10}},
      {{2, 5, -1}, {-6, 0, -7}},
      {{0, 0, 0}, {0.5f, 0, 0}},
  };
  for (const auto& c : reachable)
  {
    const vector3d v = launcher.calculate_target_vector(c.start, c.target);
    EXPECT_NEAR(v.length(), 12.0f, 1e-3f);
    const vector3d end = flown_to(c.start, v, c.target);
    EXPECT_NEAR((end - c.target).length(), 0.0f, 2e-3f) << c.target.x << " " << c.target.z;
    EXPECT_LT(std::asin(v.y / 12.0f), 0.7854f + 0.01f) << "the lower arc";
  }
  const struct
  {
    vector3d target;
    vector3d expected;
  } plumb[] = {
      {{0, 5, 0}, {0, 12, 0}},    // straight up, within reach
      {{0, -3, 0}, {0, -12, 0}},  // straight down
      {{0, 8, 0}, {0, 0, 0}},     // higher than the speed carries it
      {{30, 0, 0}, {0, 0, 0}},    // beyond its range
      {{0, 0, 0}, {0, 0, 0}},     // the start itself
  };
  for (const auto& c : plumb)
  {
    const vector3d v = launcher.calculate_target_vector({0, 0, 0}, c.target);
    EXPECT_NEAR((v - c.expected).length(), 0.0f, 1e-4f) << c.target.x << " " << c.target.y;
  }
  launcher.launch_speed = 0.0f;
  EXPECT_EQ(launcher.calculate_target_vector({0, 0, 0}, {1, 0, 0}).length2(), 0.0f) << "no speed, no throw";
}

TEST(thrown_item_aim, launch_vectors_turn_between_the_holders_frame_and_the_world)
{
  level_services services;
  thrown_item launcher(entity_id("LAUNCHER"), 0, false);
  const vector3d v{0.3f, 0.4f, 0.866f};
  EXPECT_EQ(launcher.transform_launch_vec(v).x, v.x) << "nobody holds it: world and hand agree";
  entity holder(entity_id("HOLDER"), 0);
  po turned;
  turned.set_rotate_y(1.5707964f);
  turned.set_position({3, 0, 0});
  entity_set_abs_po(&holder, turned);
  launcher.set_owner(&holder);
  const vector3d ahead = launcher.transform_launch_vec({0, 0, 1});
  EXPECT_NEAR((ahead - holder.get_abs_po().get_z_facing()).length(), 0.0f, 1e-5f) << "the holder's facing";
  const vector3d back = launcher.transform_launch_vec(launcher.invert_launch_vec(v));
  EXPECT_NEAR((back - v).length(), 0.0f, 1e-5f);
  EXPECT_GT((launcher.invert_launch_vec(v) - v).length(), 0.1f) << "the frame does turn it";
}
