/*
 * Checks that moving or reparenting an entity in world terms leaves the right relative placement
 * behind. Each test builds entities on the stack, links them with set_parent, calls one of the
 * entity_set_abs functions and reads the result back through the relative and absolute getters.
 * Transformed values are compared within 1e-4.
 */
#include "entity/entity.h"
#include "entity/entity_placement.h"
#include "entity_fixture.h"

namespace
{
void expect_near(const vector3d& a, const vector3d& b)
{
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

po turned(float angle, const vector3d& at)
{
  po p;
  p.set_rotate_y(angle);
  p.set_position(at);
  return p;
}
} // namespace

using placement_test = entity_test;

TEST_F(placement_test, abs_position_under_a_rotated_parent)
{
  entity parent(ANONYMOUS, 0), child(ANONYMOUS, 0);
  parent.set_rel_po(turned(1.5707964f, {10, 0, 0}));
  child.link_ifc()->set_parent(&parent);
  entity_set_abs_position(&child, {10, 2, 5});
  expect_near(child.get_abs_position(), {10, 2, 5});
  // The target lies (0, 2, 5) from the parent, so once the quarter turn is undone the relative
  // position keeps y = 2 and has its 5 along x, with a sign set by the sense of the turn.
  expect_near(child.get_rel_po().get_position(), parent.get_abs_po().inverse_xform({10, 2, 5}));
  entity loner(ANONYMOUS, 0);
  entity_set_abs_position(&loner, {1, 2, 3});
  expect_near(loner.get_rel_po().get_position(), {1, 2, 3});
}

TEST_F(placement_test, reparenting_keeps_the_world_transform)
{
  entity a(ANONYMOUS, 0), b(ANONYMOUS, 0), e(ANONYMOUS, 0);
  a.set_rel_po(turned(0.7f, {3, 1, 0}));
  b.set_rel_po(turned(-2.0f, {0, 4, 8}));
  e.set_rel_po(turned(0.3f, {1, 1, 1}));
  e.link_ifc()->set_parent(&a);
  const po before = e.get_abs_po();
  // Starting under a, the three passes cover parent to parent, parent to root and root to parent.
  for (entity* p : {&b, static_cast<entity*>(nullptr), &a})
  {
    entity_set_abs_parent(&e, p);
    EXPECT_EQ(e.link_ifc()->get_parent(), p);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(e.get_abs_po().m[r][c], before.m[r][c], 1e-4f);
  }
}

TEST_F(placement_test, reparenting_to_the_same_parent_or_detaching_a_root_changes_nothing)
{
  entity parent(ANONYMOUS, 0), e(ANONYMOUS, 0), root(ANONYMOUS, 0);
  e.link_ifc()->set_parent(&parent);
  // Reading the world placement settles the dirty flags first, so a flag found set below can only
  // come from the reparenting calls.
  e.get_abs_po();
  root.get_abs_po();
  entity_set_abs_parent(&e, &parent);
  entity_set_abs_parent(&root, nullptr);
  EXPECT_FALSE(e.get_bone_flag(bone::BONE_DIRTY));
  EXPECT_FALSE(root.get_bone_flag(bone::BONE_DIRTY));
}

TEST_F(placement_test, a_refused_parent_leaves_the_entity_where_it_was)
{
  entity a(ANONYMOUS, 0), b(ANONYMOUS, 0);
  b.link_ifc()->set_parent(&a);
  b.set_rel_po(turned(0.0f, {1, 0, 0}));
  const po rel = a.get_rel_po();
  // b already hangs under a, so accepting it as a's parent would close a loop.
  reports_of([&] { entity_set_abs_parent(&a, &b); });
  EXPECT_FALSE(a.has_parent());
  EXPECT_EQ(a.get_rel_po().m[3][0], rel.m[3][0]);
}

TEST_F(placement_test, distance_and_corrected_axes)
{
  entity a(ANONYMOUS, 0), b(ANONYMOUS, 0);
  entity_set_abs_position(&a, {1, 2, 3});
  entity_set_abs_position(&b, {4, 6, 3});
  EXPECT_FLOAT_EQ(entity_to_entity_distance_sq(&a, &b), 25.0f);

  a.set_rel_po(turned(0.5f, {0, 0, 0}));
  const po& w = a.get_abs_po();
  vector3d x, y, z;
  get_corrected_axis_info(&a, x, y, z);
  expect_near(x, w.get_x_facing());
  expect_near(z, w.get_z_facing());
  // With bone index 0 the x and y facings trade places and all three axes are negated.
  a.set_bone_idx(0);
  get_corrected_axis_info(&a, x, y, z);
  expect_near(x, -w.get_y_facing());
  expect_near(y, -w.get_x_facing());
  expect_near(z, -w.get_z_facing());
  get_corrected_axis_info(nullptr, x, y, z);
}
