/*
 * Checks how a physical_interface answers contact: bouncing, sticking, pushing bodies apart and
 * moving a capsule against the ground. The flat_world holds the hits, normals and obstacles a test
 * sets up and counts the casts, sphere tests and joints asked of it. Some tests call bounce,
 * resolve_collision or add_position_increment directly to compare one step with exact numbers;
 * others run whole frames through world_frame until a flag shows that contact was made.
 */
#include "entity/damage_interface.h"
#include "physics_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float dt = 1.0f / 60.0f;

class physics_collision_test : public ::testing::Test
{
protected:
  // The returned pointer stays valid while the list grows, as only the owning pointers move; the
  // entity lives until the test ends.
  entity* add(const vector3d& position)
  {
    owned.push_back(make_physical_entity(position));
    return owned.back().get();
  }

  flat_world world;
  // Declared after the world, so the entities are destroyed before it.
  std::vector<std::unique_ptr<entity>> owned;
};

void expect_near(const vector3d& got, const vector3d& want, float tolerance = 1e-5f)
{
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

TEST_F(physics_collision_test, bounce_keeps_the_slide_and_bounce_shares)
{
  // The velocity along the normal is turned round and halved, and the rest keeps 0.65: (3, -4)
  // becomes (1.95, 2). The ball is then set 0.1 back from the hit against its travel; (3, -4) has
  // length 5, which gives (-0.06, 0.08). A ball at rest has no travel to go back along and is set
  // 0.1 out along the normal.
  const struct
  {
    vector3d in;
    vector3d out;
    vector3d placed;
  } cases[] = {
      {{0.0f, -10.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, {0.0f, 0.1f, 0.0f}},
      {{3.0f, -4.0f, 0.0f}, {1.95f, 2.0f, 0.0f}, {-0.06f, 0.08f, 0.0f}},
      {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}},
  };
  for (const auto& c : cases)
  {
    entity* ball = add({0.0f, 1.0f, 0.0f});
    physical_interface& phys = *ball->physical_ifc();
    phys.set_flag(physical_interface::BOUNCY, true);
    phys.set_velocity(c.in);
    phys.bounce({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, nullptr);
    expect_near(phys.get_velocity(), c.out);
    expect_near(ball->get_abs_position(), c.placed);
    EXPECT_TRUE(phys.is_flagged(physical_interface::HAS_BOUNCED));
    vector3d norm{0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(phys.get_ifc_vec(pstring("BOUNCE_NORM"), norm));
    EXPECT_EQ(norm.y, 1.0f);
  }
}

TEST_F(physics_collision_test, bouncing_ball_falls_and_comes_back_up_by_its_bounce_factor)
{
  entity* ball = add({0.0f, 1.0f, 0.0f});
  physical_interface& phys = *ball->physical_ifc();
  phys.set_flag(physical_interface::BOUNCY, true);
  float falling = 0.0f;
  for (int n = 0; n < 60 && !phys.is_flagged(physical_interface::HAS_BOUNCED); ++n)
  {
    // Gravity is added before the bounce within a frame, so the speed at impact is the one before
    // the frame plus that frame's share, 9.8 / 60.
    falling = phys.get_velocity().y - 9.8f * dt;
    world_frame(world, {ball}, dt);
  }
  ASSERT_TRUE(phys.is_flagged(physical_interface::HAS_BOUNCED));
  EXPECT_NEAR(phys.get_velocity().y, -0.5f * falling, 1e-4f);
  EXPECT_NEAR(ball->get_abs_position().y, 0.1f, 1e-4f);
  // The flag lasts one frame.
  world_frame(world, {ball}, dt);
  EXPECT_FALSE(phys.is_flagged(physical_interface::HAS_BOUNCED));
  EXPECT_GT(ball->get_abs_position().y, 0.1f);
}

TEST_F(physics_collision_test, sticky_dart_rides_its_target_until_the_target_dies)
{
  entity* target = add({0.0f, 0.0f, 0.0f});
  // With its physics off the target stays put while the dart falls.
  target->physical_ifc()->set_flag(physical_interface::ENABLED, false);
  damage_interface* damage = target->create_damage_ifc();
  damage->set_hit_points(10);
  entity* dart = add({0.0f, 2.0f, 0.0f});
  physical_interface& phys = *dart->physical_ifc();
  phys.set_flag(physical_interface::STICKY, true);
  // Makes the ground report the target as the entity hit, so that the falling dart sticks to it.
  world.ground_entity = target;

  for (int n = 0; n < 120 && !phys.is_flagged(physical_interface::IS_STUCK); ++n)
    world_frame(world, {target, dart}, dt);
  ASSERT_TRUE(phys.is_flagged(physical_interface::IS_STUCK));
  EXPECT_FALSE(phys.is_flagged(physical_interface::GRAVITY));
  EXPECT_EQ(phys.get_velocity().length2(), 0.0f);
  EXPECT_EQ(phys.get_bounce_entity(), target);
  ASSERT_TRUE(dart->has_parent());
  EXPECT_EQ(dart->link_ifc()->get_parent(), target);
  // Resting sticky_offset back along its facing from the hit.
  expect_near(dart->get_abs_position(), {0.0f, 0.0f, -0.025f});

  po moved = target->get_rel_po();
  moved.set_position({5.0f, 0.0f, 0.0f});
  target->set_rel_po(moved);
  world_frame(world, {target, dart}, dt);
  expect_near(dart->get_abs_position(), {5.0f, 0.0f, -0.025f});

  // At 0 hit points the target counts as dead: the next frame unlinks the dart, gives its gravity
  // back and leaves it at the same world position.
  damage->set_hit_points(0);
  world_frame(world, {target, dart}, dt);
  EXPECT_FALSE(dart->has_parent());
  EXPECT_FALSE(phys.is_flagged(physical_interface::IS_STUCK));
  EXPECT_TRUE(phys.is_flagged(physical_interface::GRAVITY));
  expect_near(dart->get_abs_position(), {5.0f, 0.0f, -0.025f});
}

TEST_F(physics_collision_test, touching_bodies_push_each_other_apart_by_mass)
{
  // The bodies reach 0.5 each and stand 0.8 apart, so they overlap by 0.2, with 0.001 more to part
  // them. Each moves by the other's share of the mass: at 3 to 1 the heavy one goes a quarter of
  // 0.201, the light one three quarters.
  const float depth = 0.5f + 0.5f - 0.8f + 0.001f;
  const struct
  {
    float ma;
    float mb;
    unsigned int b_flags;
    float a_moves;
    float b_moves;
  } cases[] = {
      {1.0f, 1.0f, 0, -depth / 2, depth / 2},
      {3.0f, 1.0f, 0, -depth / 4, 3 * depth / 4},
      {1.0f, 1.0f, physical_interface::IMMOVABLE, -depth, 0.0f},
      // Massless bodies share the separation rather than dividing by zero.
      {0.0f, 0.0f, 0, -depth / 2, depth / 2},
  };
  world.hit_list = {{0.4f, 0.0f, 0.0f}};
  for (const auto& c : cases)
  {
    entity* a = add({0.0f, 0.0f, 0.0f});
    entity* b = add({0.8f, 0.0f, 0.0f});
    a->physical_ifc()->set_mass(c.ma);
    b->physical_ifc()->set_mass(c.mb);
    b->physical_ifc()->set_flag(c.b_flags, true);
    physical_interface::resolve_collision(a, b, dt, false);
    EXPECT_NEAR(a->get_abs_position().x, c.a_moves, 1e-5f);
    EXPECT_NEAR(b->get_abs_position().x, 0.8f + c.b_moves, 1e-5f);
    EXPECT_EQ(a->physical_ifc()->is_flagged(physical_interface::ENTITY_COLLIDED), c.a_moves != 0.0f);
    EXPECT_EQ(b->physical_ifc()->is_flagged(physical_interface::ENTITY_COLLIDED), c.b_moves != 0.0f);
  }
}

TEST_F(physics_collision_test, fixed_pairs_and_joint_requests_move_nobody)
{
  world.hit_list = {{0.4f, 0.0f, 0.0f}};
  world.normal_list2 = {{1.0f, 0.0f, 0.0f}};
  entity* a = add({0.0f, 0.0f, 0.0f});
  entity* b = add({0.8f, 0.0f, 0.0f});
  // One body is immovable and the other stationary, two ways of being fixed that both rule out a
  // push.
  a->physical_ifc()->set_flag(physical_interface::IMMOVABLE, true);
  b->set_stationary(true);
  physical_interface::resolve_collision(a, b, dt, false);
  EXPECT_EQ(a->get_abs_position().x, 0.0f);
  EXPECT_EQ(b->get_abs_position().x, 0.8f);
  EXPECT_EQ(world.joints, 0);
  // The last argument asks for a joint, which shows here as a count in the world.
  physical_interface::resolve_collision(a, b, dt, true);
  EXPECT_EQ(world.joints, 1);
}

TEST_F(physics_collision_test, capsule_is_pushed_out_of_the_ground_but_slides_where_it_stands)
{
  entity* body = add({0.0f, 0.5f, 0.0f});
  give_capsule(world, *body, 0.5f, 1.0f);
  physical_interface& phys = *body->physical_ifc();
  // The full move would end at 0.5 - 0.8 = -0.3, under the floor.
  vector3d move{0.0f, -0.8f, 0.0f};
  phys.add_position_increment(move, false);
  EXPECT_TRUE(phys.is_flagged(physical_interface::EXT_COLLIDED_LAST_FRAME));
  EXPECT_GE(body->get_abs_position().y, -1e-4f);
  EXPECT_LT(body->get_abs_position().y, 0.5f);

  // Standing a hair inside the floor, a sideways move is not lifted.
  po placement = body->get_rel_po();
  placement.set_position({0.0f, -0.001f, 0.0f});
  body->set_rel_po(placement);
  phys.manage_standing(true);
  // Set again so that the sideways move starts at -0.001 whatever manage_standing did to the
  // position.
  placement.set_position({0.0f, -0.001f, 0.0f});
  body->set_rel_po(placement);
  ASSERT_TRUE(phys.is_effectively_standing());
  vector3d sideways{0.3f, 0.0f, 0.0f};
  EXPECT_TRUE(phys.add_position_increment(sideways, false));
  expect_near(body->get_abs_position(), {0.3f, -0.001f, 0.0f});
}

TEST_F(physics_collision_test, no_move_no_test_and_no_collisions_full_move)
{
  entity* body = add({0.0f, 0.5f, 0.0f});
  give_capsule(world, *body, 0.5f, 1.0f);
  physical_interface& phys = *body->physical_ifc();
  vector3d none{0.0f, 0.0f, 0.0f};
  EXPECT_TRUE(phys.add_position_increment(none, false));
  EXPECT_EQ(world.casts, 0);
  body->set_collisions_active(false, false);
  vector3d down{0.0f, -3.0f, 0.0f};
  EXPECT_TRUE(phys.add_position_increment(down, false));
  // With collisions off the whole move is made, through the floor to 0.5 - 3 = -2.5.
  EXPECT_EQ(body->get_abs_position().y, -2.5f);
}
TEST_F(physics_collision_test, hits_without_a_normal_or_on_its_own_child_stay_sound)
{
  entity* ball = add({0.0f, 1.0f, 0.0f});
  physical_interface& phys = *ball->physical_ifc();
  phys.set_flag(physical_interface::BOUNCY, true);
  phys.set_velocity({0.0f, -10.0f, 0.0f});
  // The zero normal gives no direction to turn about, so the velocity keeps its heading and is
  // just halved.
  phys.bounce({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, nullptr);
  expect_near(phys.get_velocity(), {0.0f, -5.0f, 0.0f});

  // Sticking to a child of its own would make the dart its own ancestor.
  entity* dart = add({0.0f, 1.0f, 0.0f});
  entity child(ANONYMOUS, 0);
  child.link_ifc()->set_parent(dart);
  dart->physical_ifc()->set_flag(physical_interface::STICKY, true);
  dart->physical_ifc()->bounce({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, &child);
  EXPECT_TRUE(dart->physical_ifc()->is_flagged(physical_interface::IS_STUCK));
  EXPECT_FALSE(dart->has_parent());
  EXPECT_EQ(child.link_ifc()->get_parent(), dart);
}
TEST_F(physics_collision_test, capsule_that_cannot_get_free_stays_where_it_was)
{
  world.boxed_in = true;
  for (const bool hero : {false, true})
  {
    entity* body = add({0.0f, 2.0f, 0.0f});
    give_capsule(world, *body, 0.5f, 1.0f);
    world.hero = hero ? body : nullptr;
    world.sphere_tests = 0;
    vector3d move{0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(body->physical_ifc()->add_position_increment(move, false));
    // The move is passed by reference and comes back as zero, which tells the caller that no
    // distance was covered.
    EXPECT_EQ(move.length2(), 0.0f);
    expect_near(body->get_abs_position(), {0.0f, 2.0f, 0.0f});
    EXPECT_TRUE(body->physical_ifc()->is_flagged(physical_interface::EXT_COLLIDED_LAST_FRAME));
    // The middle sphere, then one end sphere per pass.
    EXPECT_EQ(world.sphere_tests, hero ? 21 : 6);
  }
}
} // namespace
