/*
 * Checks the angles from an entity to a direction and the cache of facts about a target. The angle
 * functions are tried on a table of directions, then on vector pairs and a turned transform. A
 * target_info computes an answer when first asked, marks it in its valid bits and repeats it until
 * the caller passes true to force a new one, so the tests move the target between questions to
 * tell old answers from new.
 */
#include "entity/target_info.h"

#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float pi = 3.14159265358979f;

// Both entities begin at the same point with the same facing, so a test sets just the placement it
// needs.
class target_info_test : public entity_test
{
protected:
  entity self{entity_id("SELF"), 0};
  entity other{entity_id("OTHER"), 0};
};
} // namespace

TEST_F(target_info_test, relative_angles_keep_their_signs_and_end_cases)
{
  // A direction to the right has a negative xz angle and one above a positive yz angle. Where
  // nothing of the direction lies in the plane, the result is pi/2, as for straight up in xz. A
  // direction 0.001 off straight behind would measure pi - 0.001, outside the tolerance, so it
  // must snap to pi, positive on either side.
  struct angle_case
  {
    vector3d dir;
    float xz;
    float yz;
  };
  // The entity faces +z with +x to its right and +y up.
  const angle_case cases[] = {
      {{0, 0, 1}, 0.0f, 0.0f},
      {{0, 0, -1}, pi, pi},
      {{-0.001f, 0, -1}, pi, pi},
      {{0.001f, 0, -1}, pi, pi},
      {{1, 0, 0}, -pi / 2, pi / 2},
      {{-1, 0, 0}, pi / 2, pi / 2},
      {{0, 1, 0}, pi / 2, pi / 2},
      {{0, -1, 0}, pi / 2, -pi / 2},
      {{1, 0, 1}, -pi / 4, 0.0f},
      {{0, 0, 0}, pi / 2, pi / 2},
  };
  for (const angle_case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.dir.x << " " << c.dir.y << " " << c.dir.z);
    EXPECT_NEAR(calculate_xz_angle_relative_to_local_po(&self, c.dir), c.xz, 1e-4f);
    EXPECT_NEAR(calculate_yz_angle_relative_to_local_po(&self, c.dir), c.yz, 1e-4f);
  }
  // Between two given vectors, and on a transform's rows.
  EXPECT_NEAR(calculate_xz_angle_relative_to_local_po(&self, {1, 0, 0}, {0, 0, 1}), pi / 2, 1e-4f);
  po turned = po_identity_matrix;
  turned.set_rotate_y(pi / 2);
  // The two directions are a quarter turn apart; the sign is left open here.
  EXPECT_NEAR(std::fabs(calculate_xz_angle_relative_to_local_po(turned, turned.get_z_facing(), {0, 0, 1})), pi / 2,
              1e-4f);
  EXPECT_NEAR(calculate_xz_angle_relative_to_local_po(turned, turned.get_z_facing(), turned.get_z_facing()), 0.0f,
              1e-6f);
}

TEST_F(target_info_test, cached_answers_hold_until_forced)
{
  target_info info(&self);
  info.target = &other;
  entity_set_abs_position(&other, {3, 4, 0});
  EXPECT_FLOAT_EQ(info.distance_to_target_sq(false), 25.0f);
  entity_set_abs_position(&other, {0, 0, 10});
  // The distance was not asked for before, yet it comes from the stored square: the root of 25,
  // not the current 10.
  EXPECT_FLOAT_EQ(info.distance_to_target(false), 5.0f) << "the cached square is reused";
  EXPECT_FLOAT_EQ(info.distance_to_target_sq(false), 25.0f);
  EXPECT_FLOAT_EQ(info.distance_to_target(true), 10.0f);
  EXPECT_EQ(info.valid & (target_info::DISTANCE_SQ | target_info::DISTANCE), 0x3u);
  EXPECT_FLOAT_EQ(info.y_distance_to_target(false), 0.0f);
  EXPECT_FLOAT_EQ(info.vector_self_to_target(false).z, 10.0f);

  EXPECT_NEAR(info.xz_rotation_to_target(false), 0.0f, 1e-5f);
  entity_set_abs_position(&other, {5, 0, 0});
  EXPECT_NEAR(info.xz_rotation_to_target(false), 0.0f, 1e-5f) << "cached";
  // The sign is opposite to that of the angle functions above, which give -pi/2 for a direction to
  // the right.
  EXPECT_NEAR(info.xz_rotation_to_target(true), pi / 2, 1e-4f) << "a target on the right turns positive";
  EXPECT_NEAR(info.xz_rotation_to_self(false), -pi / 2, 1e-4f) << "self lies to the target's left";
  EXPECT_FLOAT_EQ(info.cos_angle_between_facings(false), 1.0f);
  EXPECT_TRUE(info.has_los_to_target(false, 0x5)) << "no world, nothing blocks";
  EXPECT_EQ(info.valid & target_info::LINE_OF_SIGHT, target_info::LINE_OF_SIGHT);
}

TEST_F(target_info_test, a_target_at_the_same_point_gives_a_zero_vector_and_distance)
{
  target_info info(&self);
  info.target = &other;
  const vector3d* u = info.unit_vector_self_to_target(false);
  EXPECT_FLOAT_EQ(u->x, 0.0f);
  EXPECT_FLOAT_EQ(u->y, 0.0f);
  EXPECT_FLOAT_EQ(u->z, 0.0f);
  EXPECT_FLOAT_EQ(info.distance_to_target(false), 0.0f);
  // The two distance answers make up 0x3; the remaining bit comes with the unit vector.
  EXPECT_EQ(info.valid, 0x7u);
  entity_set_abs_position(&other, {0, 0, -2});
  EXPECT_FLOAT_EQ(info.unit_vector_self_to_target(true)->z, -1.0f);
  // Not forced, yet up to date: forcing the unit vector also renewed the distance.
  EXPECT_FLOAT_EQ(info.distance_to_target(false), 2.0f);
}
