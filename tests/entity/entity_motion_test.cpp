/*
 * Checks what an entity does with movement: the frame delta it is told about, the pose and capsule
 * it remembers, its velocity, its aim, and how its collision geometry follows its pose. Reporting
 * a frame delta records a movement but does not move the entity; the pose is set separately with
 * set_rel_po. Deltas reported within one frame combine until invalidate_frame_delta starts the
 * next. Placed geometry is likewise kept until invalidate_colgeom, so the order of moves, reports
 * and invalidations decides what each test sees.
 */
#include "entity/entity.h"

#include "entity/physical_interface.h"
#include "entity_fixture.h"
#include "support/mesh_image.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Anonymous, so that several bodies can live in one test without a report about a name used twice.
class body : public entity
{
public:
  explicit body(unsigned int flags = 0) : entity(ANONYMOUS, flags) {}
  using entity::set_colgeom;
};

po at(const vector3d& p)
{
  po t;
  t.set_position(p);
  return t;
}

po turned_about_y(float angle, const vector3d& p)
{
  po t;
  t.set_rot(vector3d(0, 1, 0), angle);
  t.set_position(p);
  return t;
}

// Forward along +x, side along -z.
const po facing_x({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0});

void expect_near(const vector3d& a, const vector3d& b, float eps = 1e-4f)
{
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Hangs a new capsule on the body and returns it for inspection; the tests do not delete it.
collision_capsule* give_capsule(body& b, const capsule& c)
{
  auto* g = new collision_capsule(&b);
  g->set_capsule(c);
  b.set_colgeom(g);
  return g;
}

} // namespace

using entity_motion = entity_test;

TEST_F(entity_motion, reports_of_one_frame_combine_in_order_and_keep_the_last_time_step)
{
  body e;
  e.set_frame_delta(at({1, 0, 0}), 0.0f);
  EXPECT_FALSE(e.is_frame_delta_valid()) << "a report without time is ignored";

  // A quarter turn, then a step along x: a point is turned first, then stepped.
  e.set_frame_delta(facing_x, 0.02f);
  e.set_frame_delta(at({1, 0, 0}), 0.05f);
  ASSERT_TRUE(e.is_frame_delta_valid());
  // The time is replaced, not summed: 0.05 and not 0.07.
  EXPECT_FLOAT_EQ(e.get_frame_delta_time(), 0.05f);
  // The turn takes (0, 0, 1) to (1, 0, 0) and the step adds 1, giving (2, 0, 0). Combined the
  // other way round, the point would end at (1, 0, -1).
  expect_near(e.get_frame_delta().slow_xform({0, 0, 1}), {2, 0, 0});

  // A translation report adds to the translation and keeps the rotation.
  e.set_frame_delta_trans({0, 2, 0}, 0.1f);
  expect_near(e.get_frame_delta().get_position(), {1, 2, 0});
  expect_near(e.get_frame_delta().get_z_facing(), {1, 0, 0});
  EXPECT_FLOAT_EQ(e.get_frame_delta_time(), 0.1f);

  // Clearing starts a new frame: no delta, the present pose remembered.
  e.set_rel_po(at({3, 4, 5}));
  // The pose must be set before this call, which is the moment the last position is taken.
  e.invalidate_frame_delta();
  EXPECT_FALSE(e.is_frame_delta_valid());
  EXPECT_TRUE(e.is_last_frame_delta_valid());
  expect_near(e.get_frame_delta().get_position(), {0, 0, 0});
  expect_near(e.get_last_position(), {3, 4, 5});
  e.set_frame_delta_trans({0, 0, 1}, 0.1f);
  // Nothing of the earlier (1, 2, 0) is left in the new frame's delta.
  expect_near(e.get_frame_delta().get_position(), {0, 0, 1});
}

TEST_F(entity_motion, the_last_capsule_is_the_capsule_placed_at_the_cleared_pose)
{
  body e;
  give_capsule(e, {{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f});
  EXPECT_EQ(e.get_last_capsule(), nullptr);
  expect_near(e.get_last_position(), {0, 0, 0});
  e.set_rel_po(at({2, 0, 0}));
  e.set_frame_delta_trans({1, 0, 0}, 0.1f);
  // The capsule's base (0, 0.5, 0) is moved by the pose (2, 0, 0). The reported step of 1 is not
  // in it, since a report leaves the pose alone.
  const capsule* last = e.get_last_capsule();
  ASSERT_NE(last, nullptr);
  expect_near(last->base, {2, 0.5f, 0});
  expect_near(last->end, {2, 1.5f, 0});
  EXPECT_FLOAT_EQ(last->radius, 0.5f);
}

TEST_F(entity_motion, moving_a_static_walkable_boxed_object_is_reported_and_recorded)
{
  mesh_image m(floor_quad(0, 0, 1, 1, 0));
  body e(EFLAG_WALKABLE);
  e.set_colgeom(m.mesh.release());
  e.compute_bounding_box();
  const std::string reports = reports_of([&] { e.set_frame_delta(at({1, 0, 0}), 0.1f); });
  // Only the start of the message is compared, as the id that follows differs from run to run.
  EXPECT_NE(reports.find("Tried to manipulate static walkable object, ID: "), std::string::npos) << reports;
  EXPECT_TRUE(e.is_frame_delta_valid());
}

TEST_F(entity_motion, velocity_adds_the_reported_movement_and_the_parent_chains_motion)
{
  body e;
  // Filled with nines to show that the call writes zeros when there is no motion.
  vector3d v{9, 9, 9};
  e.get_velocity(&v);
  expect_near(v, {0, 0, 0});
  physical_interface* phys = e.create_physical_ifc();
  phys->set_velocity({0, -1, 0});
  // A movement of 0.5 in 0.5 seconds is a velocity of 1 along x, which adds to the physical
  // velocity of -1 along y.
  e.set_frame_delta_trans({0.5f, 0, 0}, 0.5f);
  e.get_velocity(&v);
  expect_near(v, {1, -1, 0});

  // A child on a moving root: the root's velocity plus the turn of its offset.
  body root, child;
  root.create_physical_ifc()->set_velocity({0, 0, 2});
  child.set_rel_po(at({1, 0, 0}));
  child.link_ifc()->set_parent(&root);
  child.create_physical_ifc();
  child.set_frame_delta_trans({0, 1, 0}, 0.5f);
  child.get_velocity(&v);
  // Its own report counts only while it rides its parent as its control parent.
  expect_near(v, {0, 0, 2});
  child.physical_ifc()->set_control_parent(&root);
  // The two reports of this frame add up to 2 along y, and the last time step is 0.5, so the child
  // contributes 4. The root still adds its 2 along z.
  child.set_frame_delta_trans({0, 1, 0}, 0.5f);
  child.get_velocity(&v);
  expect_near(v, {0, 4, 2});

  vector3d forward;
  e.set_rel_po(facing_x);
  e.get_direction(&forward);
  expect_near(forward, {1, 0, 0});
}

TEST_F(entity_motion, look_at_turns_the_forward_axis_without_roll)
{
  struct aim
  {
    vector3d target;
    vector3d forward;
    vector3d side;
  };
  // The body stands at (2, 1, 2). The last two rows have no ordinary answer: straight up leaves no
  // horizontal direction to take the side axis from, and a target at the body's own position gives
  // no direction at all. They expect the side axis +x, and for the last row the forward axis +z.
  const aim aims[] = {
      {{5, 1, 2}, {1, 0, 0}, {0, 0, -1}},
      {{2, 1, 7}, {0, 0, 1}, {1, 0, 0}},
      {{2, 9, 2}, {0, 1, 0}, {1, 0, 0}},
      {{2, 1, 2}, {0, 0, 1}, {1, 0, 0}},
  };
  for (const aim& a : aims)
  {
    body e;
    // Starts turned, so that a look_at which left the old rotation in place would fail.
    e.set_rel_po(turned_about_y(0.7f, {2, 1, 2}));
    e.look_at(a.target);
    expect_near(e.get_abs_po().get_z_facing(), a.forward);
    expect_near(e.get_abs_po().get_x_facing(), a.side);
    // Zero is allowed because the up axis lies level when the body looks straight up.
    EXPECT_GE(e.get_abs_po().get_y_facing().y, 0.0f) << "no roll";
    expect_near(e.get_abs_position(), {2, 1, 2});
  }

  // Under a turned parent the world forward axis still points at the target.
  body parent, child;
  parent.set_rel_po(turned_about_y(1.0f, {1, 0, 0}));
  child.set_rel_po(at({1, 0, 0}));
  child.link_ifc()->set_parent(&parent);
  const vector3d before = child.get_abs_position();
  // The target is given in world space, 3 along -z from the child, so the child's own rotation has
  // to undo the parent's turn.
  child.look_at(before + vector3d(0, 0, -3));
  expect_near(child.get_abs_po().get_z_facing(), {0, 0, -1});
  expect_near(child.get_abs_position(), before);
}

TEST_F(entity_motion, cancelled_animated_movement_is_taken_back_along_the_surface_normal)
{
  struct cancel
  {
    const char* what;
    vector3d delta;
    vector3d normal;
    float amount;
    vector3d kept;
  };
  // In the first row the move goes 1 into the wall, so 1 is taken back along the normal: (1, 0, 1)
  // becomes (0, 0, 1). A margin of 0.2 takes back 1.2 and leaves x at -0.2. In the third row 1.2
  // exceeds the move's length of 1, so the whole move is undone instead of overshooting.
  const cancel cases[] = {
      {"into the wall: the part along the normal", {1, 0, 1}, {-1, 0, 0}, 0.0f, {0, 0, 1}},
      {"into the wall with a margin", {1, 0, 1}, {-1, 0, 0}, 0.2f, {-0.2f, 0, 1}},
      {"a margin longer than the move: all of it", {1, 0, 0}, {-1, 0, 0}, 0.2f, {0, 0, 0}},
      {"away from the wall: all of it", {1, 0, 1}, {1, 0, 0}, 0.0f, {0, 0, 0}},
  };
  for (const cancel& c : cases)
  {
    SCOPED_TRACE(c.what);
    body e;
    // The body stands where the move from the origin took it, so the pose and the delta must end
    // up the same.
    e.set_rel_po(at(c.delta));
    e.set_frame_delta_trans(c.delta, 0.1f);
    e.cancel_animated_movement(c.normal, c.amount);
    expect_near(e.get_abs_position(), c.kept);
    expect_near(e.get_frame_delta().get_position(), c.kept);
  }
}

TEST_F(entity_motion, a_second_bounding_box_after_a_move_is_the_union_of_both_poses)
{
  mesh_image m(floor_quad(0, 0, 1, 1, 0));
  body e;
  e.set_colgeom(m.mesh.release());
  e.compute_bounding_box();
  e.set_rel_po(at({2, 1, 0}));
  // The first box spans (0, 0, 0) to (1, 0, 1) and the moved quad (2, 1, 0) to (3, 1, 1). The
  // result encloses both.
  e.compute_bounding_box();
  const entity::bounding_box* box = e.get_bounding_box();
  ASSERT_NE(box, nullptr);
  expect_near(box->vmin, {0, 0, 0});
  expect_near(box->vmax, {3, 1, 1});
}

TEST_F(entity_motion, geometry_is_placed_once_per_frame_and_a_shared_bank_shape_never)
{
  for (const bool shared : {false, true})
  {
    SCOPED_TRACE(shared ? "shared bank" : "own");
    body e(shared ? EFLAG_SHARED_COLMESH : 0u);
    collision_capsule* c = give_capsule(e, {{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f});
    // The world position before any placing, which the shared shape has to keep throughout.
    const vector3d unplaced = c->get_world_base();
    e.set_rel_po(at({4, 0, 0}));
    EXPECT_EQ(e.get_updated_colgeom(nullptr, 2.0f), c);
    // The radius of 0.5 times the scale of 2.
    EXPECT_FLOAT_EQ(c->get_core_radius(), 1.0f) << "the scale applies either way";
    expect_near(c->get_world_base(), shared ? unplaced : vector3d(4, 0.5f, 0));
    // Placed already this frame: a move is seen only after the next invalidation.
    e.set_rel_po(at({6, 0, 0}));
    e.get_updated_colgeom(nullptr, 1.0f);
    expect_near(c->get_world_base(), shared ? unplaced : vector3d(4, 0.5f, 0));
    e.invalidate_colgeom();
    e.get_updated_colgeom(nullptr, 1.0f);
    expect_near(c->get_world_base(), shared ? unplaced : vector3d(6, 0.5f, 0));
  }
  body none;
  EXPECT_EQ(none.get_updated_colgeom(nullptr, 1.0f), nullptr);
  EXPECT_FALSE(none.has_entity_collision());
}

TEST_F(entity_motion, entity_and_camera_collision_need_active_collisions_and_the_mesh_flags)
{
  mesh_image m(floor_quad(0, 0, 1, 1, 0));
  body e;
  e.set_colgeom(m.mesh.release());
  EXPECT_FALSE(e.has_entity_collision());
  e.set_collisions_active(true, true);
  EXPECT_TRUE(e.has_entity_collision());
  EXPECT_FALSE(e.has_camera_collision());
  // Replaces the whole set of flags, so entity collision goes off as camera collision comes on.
  static_cast<cg_mesh*>(e.get_colgeom())->set_flags(cg_mesh::camera_collision);
  EXPECT_FALSE(e.has_entity_collision());
  EXPECT_TRUE(e.has_camera_collision());
}

TEST_F(entity_motion, the_collision_ignore_list_holds_each_entity_once)
{
  body a, b;
  EXPECT_FALSE(a.ignores_collisions_with(&b));
  a.add_collision_ignorance(&b);
  a.add_collision_ignorance(&b);
  a.add_collision_ignorance(nullptr);
  EXPECT_TRUE(a.ignores_collisions_with(&b));
  EXPECT_FALSE(b.ignores_collisions_with(&a));
  // One removal is enough after two additions, which shows that the second one was not stored.
  a.remove_collision_ignorance(&b);
  EXPECT_FALSE(a.ignores_collisions_with(&b));
}
