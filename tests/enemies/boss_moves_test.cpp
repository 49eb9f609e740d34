/*
 * Checks the helper functions that boss moves share: finding the ground under an entity,
 * collecting numbered markers, sorting spots by distance and switching physics and flinching for a
 * leap. The helpers are called directly on entities built by the fixture, and frames are stepped
 * where a result depends on the simulation having run. The leap helpers work as a sequence: the
 * old gravity and flinch setting are saved first, then come launch and landing, and end_leap puts
 * the saved values back.
 */
#include "enemies/boss_moves.h"

#include "entity/physical_interface.h"
#include "support/fight_fixture.h"
#include "world/marker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class boss_moves : public fight_fixture
{
protected:
  marker* place_marker(const char* name, const vector3d& at)
  {
    // The fixture owns the markers through unique_ptr, so the raw pointers handed out stay valid
    // while the vector grows and until the test ends.
    markers.push_back(std::make_unique<marker>(entity_id(name), EFLAG_MAY_MOVE));
    po where = po_identity_matrix;
    where.set_position(at);
    markers.back()->set_rel_po(where);
    markers.back()->dirty_family(false);
    return markers.back().get();
  }

  std::vector<std::unique_ptr<marker>> markers;
};
} // namespace

TEST_F(boss_moves, ground_below_is_lifted_off_the_floor_and_missing_without_a_region)
{
  entity* boss = fighter("BOSS", {1.0f, 2.0f, 1.0f});
  frames(1);
  const std::optional<ground_hit> g = ground_below(*boss);
  ASSERT_TRUE(g.has_value());
  // The body hangs at height 2, yet the point found is 0.25 above the floor at height 0; x stays
  // 1, so the probe goes straight down.
  EXPECT_NEAR(g->point.y, 0.25f, 1e-3f);
  EXPECT_NEAR(g->point.x, 1.0f, 1e-4f);
  EXPECT_NEAR(g->normal.y, 1.0f, 1e-4f);

  // Feet resting on the floor: the probe starts inside the body, so the floor is still found.
  entity* standing = fighter("STANDING", {-1.0f, 0.0f, 1.0f});
  frames(1);
  const std::optional<ground_hit> under_feet = ground_below(*standing);
  ASSERT_TRUE(under_feet.has_value()) << "a character standing exactly on the floor finds it";
  EXPECT_NEAR(under_feet->point.y, 0.25f, 1e-3f);

  entity loose(entity_id("LOOSE"), ENTITY, 0);
  po where = po_identity_matrix;
  where.set_position({3.0f, 2.0f, 0.0f});
  loose.set_rel_po(where);
  loose.dirty_family(false);
  EXPECT_FALSE(ground_below(loose).has_value());
  // With no ground to report, the entity's own position is returned, so callers get a usable point
  // either way.
  const vector3d fallback = ground_point_or_position(loose);
  EXPECT_FLOAT_EQ(fallback.x, 3.0f);
  EXPECT_FLOAT_EQ(fallback.y, 2.0f);
}

TEST_F(boss_moves, numbered_markers_run_from_000_to_the_first_gap)
{
  marker* m0 = place_marker("JUMP_UPPER_000", {0.0f, 1.0f, 0.0f});
  marker* m1 = place_marker("JUMP_UPPER_001", {1.0f, 1.0f, 0.0f});
  place_marker("JUMP_UPPER_003", {3.0f, 1.0f, 0.0f});
  place_marker("JUMP_LOWER_001", {0.0f, 0.0f, 0.0f});
  // A non-marker of a family name does not count.
  entity plain(entity_id("TOP_TRAIN_UPPER_000"), ENTITY, 0);

  // 002 is missing, so the count stops there and 003 is left out although it exists.
  EXPECT_EQ(numbered_markers("JUMP_UPPER"), (std::vector<entity*>{m0, m1}));
  EXPECT_TRUE(numbered_markers("JUMP_LOWER").empty()) << "no 000";
  EXPECT_TRUE(numbered_markers("TOP_TRAIN_UPPER").empty());
}

TEST_F(boss_moves, spots_sort_by_float_distance_keeping_ties_in_order)
{
  // 0.3 and 0.4 would both truncate to 0; the ties at 2 keep their order.
  marker* far = place_marker("S_A", {0.0f, 0.0f, 5.0f});
  marker* tie1 = place_marker("S_B", {2.0f, 0.0f, 0.0f});
  marker* near_b = place_marker("S_C", {0.4f, 0.0f, 0.0f});
  marker* tie2 = place_marker("S_D", {0.0f, 0.0f, -2.0f});
  marker* near_a = place_marker("S_E", {0.3f, 0.0f, 0.0f});
  marker* tie3 = place_marker("S_F", {-2.0f, 0.0f, 0.0f});
  // The input is deliberately out of order. The three spots at distance 2 come in as tie1, tie2,
  // tie3 and must leave in that order, which an unstable sort would not promise.
  std::vector<entity*> spots{far, tie1, near_b, tie2, near_a, tie3};
  sort_spots_by_distance(spots, {0.0f, 0.0f, 0.0f});
  EXPECT_EQ(spots, (std::vector<entity*>{near_a, near_b, tie1, tie2, tie3, far}));
}

TEST_F(boss_moves, a_leap_saves_sets_and_restores_gravity_and_flinch)
{
  entity* boss = fighter("BOSS", {0.0f, 0.0f, 0.0f});
  ai_interface& ai = *boss->ai_ifc();
  EXPECT_FLOAT_EQ(begin_leap_gravity(*boss, 1.25f), 1.0f) << "no physics";

  physical_interface* phys = give_physics(boss, false, true);
  phys->set_gravity_multiplier(0.5f);
  phys->set_flag(physical_interface::FROM_ENTITY_FILE, true);
  ai.set_flag(ai_interface::flag_hit_reactions, true);

  // The call returns the old multiplier, 0.5, while setting 1.25. Both old values must be kept
  // here because end_leap needs them as arguments.
  const float saved_gravity = begin_leap_gravity(*boss, 1.25f);
  const bool saved_flinch = hold_flinch(ai);
  EXPECT_FLOAT_EQ(saved_gravity, 0.5f);
  EXPECT_TRUE(saved_flinch);
  EXPECT_FLOAT_EQ(phys->get_gravity_multiplier(), 1.25f);
  EXPECT_FALSE(ai.get_flag(ai_interface::flag_hit_reactions));

  // The boss starts out stationary, so the rise checked below shows that the launch gets even a
  // body at rest moving.
  boss->set_stationary(true);
  launch_leap(*boss, {0.0f, 5.0f, 0.0f});
  EXPECT_TRUE(phys->is_enabled());
  EXPECT_FALSE(phys->is_flagged(physical_interface::FROM_ENTITY_FILE));
  frames(3);
  EXPECT_GT(boss->get_abs_position().y, 0.05f) << "the impulse lifts it";
  land_leap(*boss);
  // launch_leap cleared this flag and land_leap sets it again, so the two calls have to be paired.
  EXPECT_TRUE(phys->is_flagged(physical_interface::FROM_ENTITY_FILE));

  end_leap(*boss, ai, saved_gravity, saved_flinch);
  EXPECT_FLOAT_EQ(phys->get_gravity_multiplier(), 0.5f);
  EXPECT_TRUE(ai.get_flag(ai_interface::flag_hit_reactions));
}
