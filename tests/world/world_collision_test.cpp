#include "world/world_dynamics_system.h"
#include "world/world_state.h"

#include "entity/entity.h"
#include "entity/entity_collision_tests.h"
#include "entity/entity_placement.h"
#include "entity/physical_interface.h"
#include "entity/world_hooks.h"
#include "support/collision_level.h"
#include "geometry/cg_mesh.h"
#include "geometry/collision_geometry.h"
#include "geometry/contact_tests.h"
#include "geometry/terrain.h"
#include "world/intersection_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
const float frame = 1.0f / 60.0f;

void expect_vec(const vector3d& got, const vector3d& want, float tol = 1e-3f)
{
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

bool listed(const std::vector<entity*>& list, const entity* e)
{
  return std::find(list.begin(), list.end(), e) != list.end();
}

// One room: open inside [-5, 5] x [0, 4] x [-5, 5].
class collision_pass : public collision_level
{
protected:
  void SetUp() override { load(box_room_terrain()); }

  // A body that falls and stands.
  collision_body* crate(const char* name, const vector3d& at)
  {
    collision_body* b = add_body(name, at, 0.4f, 1.0f);
    give_physics(b, true, true);
    return b;
  }

  // Places b for case k of a pair check beside a: every fifth case with its capsule's
  // placement invalidated, every seventh at a radius scale of 1.3.
  static void place_case(entity* a, entity* b, const po& placed, int k)
  {
    entity_set_abs_po(b, placed);
    a->get_colgeom()->xform(a->get_abs_po());
    auto* cap_b = static_cast<collision_capsule*>(b->get_colgeom());
    cap_b->xform(placed);
    if (k % 5 == 2)
      cap_b->invalidate();
    if (k % 7 == 3)
      cap_b->apply_radius_scale(1.3f);
  }

  // Two thin walls 0.6 apart along x, too close for a capsule of radius 0.4 between them.
  void squeeze()
  {
    add_prop("NORTH_WALL", {0.2f, 1, 0.4f}, {0.3f, 1, 0.1f});
    add_prop("SOUTH_WALL", {0.2f, 1, -0.4f}, {0.3f, 1, 0.1f});
  }
};
} // namespace

TEST_F(collision_pass, a_body_dropped_onto_the_floor_or_onto_another_stops_and_stands)
{
  collision_body* below = crate("BELOW", {1, 2, 1});
  run(90, frame);
  ASSERT_TRUE(below->physical_ifc()->is_effectively_standing());
  expect_vec(below->get_abs_position(), {1, 0, 1}, 1e-2f);

  collision_body* above = crate("ABOVE", {1, 3, 1});
  run(180, frame);
  // The upper one rests on the lower one instead of falling through it.
  EXPECT_GT(above->get_abs_position().y, 0.9f);
  EXPECT_LT(above->get_abs_position().y, 1.2f);
  EXPECT_NEAR(below->get_abs_position().y, 0.0f, 1e-2f);
  EXPECT_LT(above->physical_ifc()->get_velocity().length(), 1.0f);
}

TEST_F(collision_pass, a_body_dropped_onto_a_prop_comes_to_rest_on_top)
{
  add_prop("CRATE", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
  collision_body* body = crate("BODY", {0, 3, 0});
  for (int i = 0; i < 180; ++i)
  {
    run(1, frame);
    ASSERT_GT(body->get_abs_position().y, 0.9f) << "frame " << i;
  }
  EXPECT_LT(body->get_abs_position().y, 1.1f);
}

TEST_F(collision_pass, two_capsules_walked_into_each_other_separate)
{
  struct pairing
  {
    const char* what;
    bool character_collisions;
    bool ignored;
    bool kept_apart;
  };
  const pairing pairings[] = {{"character collisions on", true, false, true},
                              {"off on one side", false, false, false},
                              {"one ignores the other", true, true, false}};
  for (const pairing& p : pairings)
  {
    SCOPED_TRACE(p.what);
    world.reset();
    world = std::make_unique<world_dynamics_system>();
    g_world_ptr = world.get();
    load(box_room_terrain());
    // Their origins at the centres of the capsules' bases, so that the responses push
    // them apart level.
    collision_body* a = add_body("A", {-2, 0.4f, 0}, 0.4f, 1.8f);
    collision_body* b = add_body("B", {2, 0.4f, 0}, 0.4f, 1.8f);
    for (collision_body* body : {a, b})
      static_cast<collision_capsule*>(body->get_colgeom())->set_capsule({{0, 0, 0}, {0, 1, 0}, 0.4f});
    give_physics(a, false, false);
    give_physics(b, false, false);
    b->set_character_collisions_active(p.character_collisions);
    if (p.ignored)
      b->add_collision_ignorance(a);
    a->walk({0.05f, 0, 0});
    b->walk({-0.05f, 0, 0});
    float closest = 10.0f;
    for (int i = 0; i < 60; ++i)
    {
      run(1, frame);
      closest = std::min(closest, b->get_abs_position().x - a->get_abs_position().x);
    }
    if (p.kept_apart)
    {
      EXPECT_GT(closest, 0.8f - 0.02f);
      EXPECT_NEAR(a->get_abs_position().y, 0.4f, 1e-3f);
      EXPECT_EQ(a->physical_ifc()->get_last_collided_entity(), b);
    }
    else
      EXPECT_LT(closest, 0.0f) << "they walk through each other";
  }
}

TEST_F(collision_pass, a_walker_is_kept_out_only_by_its_own_and_the_others_character_collisions)
{
  // Only the walker moves, so only its own searches meet the other: its own flag must count.
  for (const bool walker_collides : {true, false})
  {
    SCOPED_TRACE(walker_collides ? "walker collides" : "walker's character collisions off");
    world.reset();
    world = std::make_unique<world_dynamics_system>();
    g_world_ptr = world.get();
    load(box_room_terrain());
    collision_body* walker = add_body("WALKER", {-2, 0.4f, 0}, 0.4f, 1.8f);
    collision_body* still = add_body("STILL", {1, 0.4f, 0}, 0.4f, 1.8f);
    for (collision_body* body : {walker, still})
      static_cast<collision_capsule*>(body->get_colgeom())->set_capsule({{0, 0, 0}, {0, 1, 0}, 0.4f});
    give_physics(walker, false, false);
    give_physics(still, false, false);
    walker->set_character_collisions_active(walker_collides);
    walker->walk({0.05f, 0, 0});
    run(80, frame);
    if (walker_collides)
      EXPECT_LT(walker->get_abs_position().x, still->get_abs_position().x - 0.8f + 0.02f);
    else
      EXPECT_GT(walker->get_abs_position().x, still->get_abs_position().x) << "it walks through";
  }
}

TEST_F(collision_pass, a_crowded_region_finds_the_same_contacts_as_an_empty_one)
{
  // Two capsules walked into each other, alone and then among bystanders in the same
  // region, far enough never to touch them: many candidates take the region's grid.
  std::vector<vector3d> alone, crowded;
  for (std::vector<vector3d>* track : {&alone, &crowded})
  {
    world.reset();
    world = std::make_unique<world_dynamics_system>();
    g_world_ptr = world.get();
    load(box_room_terrain());
    collision_body* a = add_body("A", {-2, 0.4f, 0}, 0.4f, 1.8f);
    collision_body* b = add_body("B", {2, 0.4f, 0}, 0.4f, 1.8f);
    for (collision_body* body : {a, b})
    {
      static_cast<collision_capsule*>(body->get_colgeom())->set_capsule({{0, 0, 0}, {0, 1, 0}, 0.4f});
      give_physics(body, false, false);
    }
    if (track == &crowded)
      for (int i = 0; i < 20; ++i)
        give_physics(add_body(("BYSTANDER" + std::to_string(i)).c_str(), {-4.5f + 0.45f * i, 0.4f, i % 2 ? 4.0f : -4.0f},
                              0.2f, 1.0f),
                     false, false);
    a->walk({0.05f, 0, 0});
    b->walk({-0.05f, 0, 0});
    for (int i = 0; i < 60; ++i)
    {
      run(1, frame);
      track->push_back(a->get_abs_position());
      track->push_back(b->get_abs_position());
    }
    if (track == &crowded)
    {
      ASSERT_GE(world->get_the_terrain()->get_regions().front()->get_possible_collide_entities().size(), 16u);
    }
  }
  ASSERT_EQ(alone.size(), crowded.size());
  for (std::size_t i = 0; i < alone.size(); ++i)
  {
    EXPECT_EQ(alone[i].x, crowded[i].x) << i;
    EXPECT_EQ(alone[i].y, crowded[i].y) << i;
    EXPECT_EQ(alone[i].z, crowded[i].z) << i;
  }
  // They did meet.
  EXPECT_GT(crowded.back().x - crowded[crowded.size() - 2].x, 0.8f - 0.02f);
  EXPECT_LT(crowded.back().x - crowded[crowded.size() - 2].x, 1.5f);
}

TEST_F(collision_pass, a_fast_body_is_not_carried_through_a_thin_wall)
{
  add_prop("WALL", {0, 1, 0}, {0.05f, 1, 2});
  collision_body* runner = add_body("RUNNER", {-3, 0, 0}, 0.4f, 1.8f);
  give_physics(runner, false, false);
  // Two units a frame: from one frame to the next it would be well past the wall.
  runner->walk({2, 0, 0});
  for (int i = 0; i < 6; ++i)
  {
    run(1, frame);
    ASSERT_LT(runner->get_abs_position().x, 0.0f) << "frame " << i;
  }
}

// The terrain step casts each mover along its move; the cast must never stop at the mover's
// own geometry, whether its collisions are switched off for the cast or its kind is skipped.
TEST_F(collision_pass, a_mover_crossing_open_floor_is_never_stopped_by_itself)
{
  struct mover_case
  {
    const char* name;
    bool mesh;
  };
  for (const mover_case& m : {mover_case{"MESH_MOVER", true}, mover_case{"CAPSULE_MOVER", false}})
  {
    SCOPED_TRACE(m.name);
    const vector3d at{-2, 0.5f, 1}, step{0.5f, 0, 0.25f};
    collision_body* mover = m.mesh ? static_cast<collision_body*>(add_prop(m.name, at, {0.1f, 0.1f, 0.1f}))
                                   : add_body(m.name, at, 0.2f, 1.0f);
    physical_interface* phys = give_physics(mover, false, false);
    mover->walk(step);
    run(1, frame);
    const vector3d end = mover->get_abs_position();
    EXPECT_EQ(end.x, at.x + step.x);
    EXPECT_EQ(end.z, at.z + step.z);
    EXPECT_FALSE(phys->is_flagged(physical_interface::COLLIDED_THIS_FRAME));
    EXPECT_TRUE(mover->are_collisions_active());
    mover->remove_from_regions();
    world->destroy_entity(mover);
  }
}

TEST_F(collision_pass, a_body_that_cannot_be_freed_goes_back_with_a_collision_normal)
{
  squeeze();
  collision_body* wedged = add_body("WEDGED", {-0.6f, 0, 0}, 0.4f, 1.8f);
  physical_interface* phys = give_physics(wedged, false, false);
  wedged->walk({0.6f, 0, 0});
  run(1, frame);
  expect_vec(wedged->get_abs_position(), {-0.6f, 0, 0});
  // From where the last attempt left it back towards where it stood.
  const vector3d n = phys->get_last_collision_normal();
  EXPECT_NEAR(n.length(), 1.0f, 1e-4f);
  EXPECT_LT(n.x, -0.9f);
  EXPECT_TRUE(phys->is_flagged(physical_interface::COLLIDED_THIS_FRAME));
  EXPECT_TRUE(phys->is_flagged(physical_interface::EXT_COLLIDED_LAST_FRAME));
}

TEST_F(collision_pass, the_hero_gets_more_attempts_than_others)
{
  squeeze();
  for (const bool hero : {false, true})
  {
    SCOPED_TRACE(hero ? "hero" : "other");
    collision_body* wedged = add_body(hero ? "HERO" : "OTHER", {-0.6f, 0, 0}, 0.4f, 1.8f);
    give_physics(wedged, false, false);
    if (hero)
      world->set_hero(0, wedged);
    wedged->walk({0.6f, 0, 0});
    const uint32_t attempts_before = entity::visit_key2;
    run(1, frame);
    // Every attempt of the world phase, then one of the entity phase that finds nothing.
    EXPECT_EQ(entity::visit_key2 - attempts_before, hero ? 22u : 7u);
    wedged->remove_from_regions();
    world->destroy_entity(wedged);
  }
}

TEST_F(collision_pass, a_scene_animation_driven_body_is_left_alone)
{
  add_prop("CRATE", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
  collision_body* acted = add_body("ACTED", {0.6f, 0, 0}, 0.4f, 1.8f);
  collision_body* free_body = add_body("FREE", {-0.6f, 0, 0}, 0.4f, 1.8f);
  for (collision_body* b : {acted, free_body})
    give_physics(b, true, false)->set_velocity({0.6f, 0, 0});
  acted->set_ext_flag(EXFLAG_SCENE_ANIM_DRIVEN, true);
  run(1, frame);
  EXPECT_FALSE(listed(world->get_collision_candidates(), acted));
  expect_vec(acted->get_abs_position(), {0.61f, 0, 0});
  EXPECT_FLOAT_EQ(acted->physical_ifc()->get_velocity().x, 0.6f);
  // The other one, as deep in the crate, is pushed out and stops.
  EXPECT_LT(free_body->get_abs_position().x, -0.85f);
  EXPECT_FLOAT_EQ(free_body->physical_ifc()->get_velocity().x, 0.0f);
}

TEST_F(collision_pass, the_force_mark_keeps_horizontal_velocity)
{
  collision_body* pushed = add_body("PUSHED", {-2, 0, 0}, 0.4f, 1.8f);
  collision_body* unpushed = add_body("UNPUSHED", {2, 0, 0}, 0.4f, 1.8f);
  for (collision_body* b : {pushed, unpushed})
    give_physics(b, true, false)->set_velocity({1, 0, 0.5f});
  pushed->physical_ifc()->set_flag(physical_interface::KEEP_HORIZONTAL_VELOCITY, true);
  run(1, frame);
  expect_vec(pushed->physical_ifc()->get_velocity(), {1, 0, 0.5f});
  expect_vec(unpushed->physical_ifc()->get_velocity(), {0, 0, 0});
}

TEST_F(collision_pass, the_pair_check_hands_every_borrowed_thing_back)
{
  entity* shelf = add_prop("SHELF", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
  entity* holder = add_prop("HOLDER", {2, 0, 0}, {0.1f, 0.1f, 0.1f});
  // The shelf hangs from a holder before a sibling; the check leaves both where they hang.
  entity* sibling = add_prop("SIBLING", {2, 1, 0}, {0.1f, 0.1f, 0.1f});
  const po world_pose = shelf->get_abs_po();
  shelf->link_ifc()->set_parent(holder);
  shelf->set_rel_po(world_pose * holder->get_abs_po().inverse());
  sibling->link_ifc()->set_parent(holder);
  const po rel = shelf->get_rel_po();
  collision_body* body = add_body("BODY", {0.8f, 0, 0}, 0.4f, 1.8f);
  collision_body* far_body = add_body("FAR", {3.5f, 0, 0}, 0.4f, 1.8f);
  for (collision_body* b : {body, far_body})
  {
    SCOPED_TRACE(b->get_name().c_str());
    const bool touches = b == body;
    EXPECT_EQ(world->entity_entity_collision_check(b, shelf, frame), touches);
    EXPECT_EQ(hit_list.empty(), !touches);
    EXPECT_TRUE(terrain_collision);
    EXPECT_EQ(shelf->link_ifc()->get_parent(), holder);
    EXPECT_EQ(holder->link_ifc()->get_first_child(), shelf);
    EXPECT_EQ(shelf->link_ifc()->get_next_sibling(), sibling);
    expect_vec(shelf->get_rel_po().get_position(), rel.get_position());
    expect_vec(shelf->get_abs_position(), {0, 1, 0});
    EXPECT_EQ(b->get_colgeom()->get_owner(), b);
    EXPECT_EQ(shelf->get_colgeom()->get_owner(), shelf);
    // The mover's capsule is back in world coordinates at scale 1.
    const auto* cap = static_cast<const collision_capsule*>(b->get_colgeom());
    expect_vec(cap->get_world_base(), b->get_abs_position() + vector3d(0, 0.4f, 0));
    EXPECT_FLOAT_EQ(cap->get_core_radius(), 0.4f);
    expect_vec(abs_base_point, cap->get_world_base());
    hit_list.clear();
    normal_list1.clear();
    normal_list2.clear();
  }
}

TEST_F(collision_pass, a_fast_core_of_no_radius_keeps_a_radius_scale_of_one)
{
  add_prop("WALL", {0, 1, 0}, {0.05f, 1, 2});
  collision_body* needle = add_body("NEEDLE", {-0.5f, 0, 0.3f}, 0.0f, 1.0f);
  // Tilted across the wall and moving fast: the scale would divide by its radius.
  static_cast<collision_capsule*>(needle->get_colgeom())->set_capsule({{-0.5f, 1, 0}, {1, 1, 0}, 0.0f});
  needle->get_colgeom()->invalidate();
  needle->set_frame_delta_trans({1, 0, 0}, frame);
  EXPECT_TRUE(world->entity_entity_collision_check(needle, world->get_entity(stringx("WALL")), frame));
  for (const vector3d& h : hit_list)
    EXPECT_TRUE(std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z));
  hit_list.clear();
  normal_list1.clear();
  normal_list2.clear();
}

TEST_F(collision_pass, an_entity_that_leaves_the_world_is_forgotten_as_the_last_one_touched)
{
  collision_body* a = add_body("A", {0, 0, 0}, 0.4f, 1.8f);
  collision_body* b = add_body("B", {0.6f, 0, 0}, 0.4f, 1.8f);
  give_physics(a, false, false);
  give_physics(b, false, false);
  ASSERT_TRUE(world->entity_entity_collision(a, b, frame));
  EXPECT_EQ(a->physical_ifc()->get_last_collided_entity(), b);
  EXPECT_EQ(b->physical_ifc()->get_last_collided_entity(), a);
  b->remove_from_regions();
  world->destroy_entity(b);
  EXPECT_EQ(a->physical_ifc()->get_last_collided_entity(), nullptr);
  EXPECT_TRUE(hit_list.empty()) << "the lists are empty between pairs";
}

namespace
{
std::uint64_t hash_floats(std::uint64_t h, const vector3d& v)
{
  for (const float f : {v.x, v.y, v.z})
  {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    h = (h ^ bits) * 0x100000001b3ull;
  }
  return h;
}

// The bodies' places and velocities, bit for bit.
std::uint64_t crowd_hash(const std::vector<collision_body*>& crowd)
{
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const collision_body* b : crowd)
    h = hash_floats(hash_floats(h, b->get_abs_position()), b->physical_ifc()->get_velocity());
  return h;
}

// Moves the body by `move`, reported as its frame movement, as a locomotion would.
void step_body(collision_body* b, const vector3d& move, float dt)
{
  b->invalidate_frame_delta();
  b->invalidate_colgeom();
  entity_set_abs_position(b, b->get_abs_position() + move);
  b->set_frame_delta_trans(move, dt);
}
} // namespace

TEST_F(collision_pass, a_crowd_among_turned_props_ends_where_it_always_has)
{
  // Props turned about each axis, one hung from another, and a crowd stepping through them
  // in eight directions: every body's place and velocity after 150 passes, bit for bit.
  std::vector<entity*> props;
  for (int i = 0; i < 20; ++i)
  {
    const vector3d at{-4.0f + 2.0f * static_cast<float>(i % 5), 0.6f, -3.6f + 2.4f * static_cast<float>(i / 5)};
    entity* prop = add_prop(("PROP" + std::to_string(i)).c_str(), at, {0.3f + 0.05f * (i % 3), 0.6f, 0.25f});
    po turned;
    if (i % 3 == 0)
      turned.set_rotate_y(0.3f * static_cast<float>(i));
    else if (i % 3 == 1)
      turned.set_rotate_x(0.2f);
    else
      turned.set_rotate_z(-0.25f);
    turned.set_position(at);
    entity_set_abs_po(prop, turned);
    prop->compute_bounding_box();
    props.push_back(prop);
  }
  const po hung_at = props[7]->get_abs_po();
  props[7]->link_ifc()->set_parent(props[6]);
  props[7]->set_rel_po(hung_at * props[6]->get_abs_po().inverse());
  world->get_the_terrain()->sort_entities_within_each_region();

  std::vector<collision_body*> crowd;
  for (int i = 0; i < 30; ++i)
  {
    const vector3d at{-4.5f + 1.5f * static_cast<float>(i % 6), 0.0f, -4.0f + 2.0f * static_cast<float>(i / 6)};
    crowd.push_back(add_moving_body("WALKER" + std::to_string(i), at, 0.3f + 0.02f * (i % 4), 1.6f, frame));
  }
  run(1, frame);

  const vector3d ways[8] = {{0.09f, 0, 0},   {0.06f, 0, 0.06f},  {0, 0, 0.09f},  {-0.06f, 0.01f, 0.06f},
                            {-0.09f, 0, 0}, {-0.06f, 0, -0.06f}, {0, 0, -0.09f}, {0.06f, -0.01f, -0.06f}};
  for (int pass = 0; pass < 150; ++pass)
  {
    if (pass == 75)
    {
      // A prop turns where it stands and one hangs from it: placements change mid-run.
      po turned = props[6]->get_abs_po();
      turned.set_rotate_y(1.1f);
      turned.set_position(props[6]->get_abs_position());
      entity_set_abs_po(props[6], turned);
      for (entity* p : {props[6], props[7]})
        p->compute_bounding_box();
    }
    for (std::size_t i = 0; i < crowd.size(); ++i)
    {
      const vector3d move = ways[(static_cast<std::size_t>(pass / 5) + i) % 8];
      step_body(crowd[i], move, frame);
    }
    world->do_all_collisions(frame);
  }
  EXPECT_EQ(crowd_hash(crowd), 8754009644367421021u);
}

namespace
{
// A crowd pushing through a field of props in the room, its searches bucketed or walking
// whole lists, its checks against the props made through the proxy or not: the bits of
// every body's place and velocity after each pass.
class crowd_run : public collision_level
{
public:
  explicit crowd_run(bool bucketed, bool through_proxy = false)
  {
    load(box_room_terrain());
    world->internals().bucketed_searches = bucketed;
    world->check_pairs_through_proxy(through_proxy);
  }
  void TestBody() override {}

  // pace_scale speeds every body up; at 3 the fastest outrun their radii each frame. A
  // thrown body also carries its step as its own velocity, which responses bend.
  std::vector<std::uint64_t> passes(int count, float pace_scale = 1.0f, bool thrown = false)
  {
    for (int i = 0; i < 24; ++i)
    {
      const vector3d at{-4.2f + 1.7f * static_cast<float>(i % 6), 0.5f, -3.9f + 2.5f * static_cast<float>(i / 6)};
      add_prop(("POST" + std::to_string(i)).c_str(), at, {0.15f + 0.1f * static_cast<float>(i % 3), 0.5f, 0.2f});
    }
    world->get_the_terrain()->sort_entities_within_each_region();
    std::vector<collision_body*> crowd;
    for (int i = 0; i < 40; ++i)
    {
      const vector3d at{-4.4f + 1.1f * static_cast<float>(i % 9), 0.0f, -4.4f + 2.0f * static_cast<float>(i / 9)};
      crowd.push_back(add_moving_body("PUSHER" + std::to_string(i), at, 0.25f + 0.03f * (i % 5), 1.5f, frame));
    }
    run(1, frame);
    std::vector<std::uint64_t> out;
    for (int pass = 0; pass < count; ++pass)
    {
      for (std::size_t i = 0; i < crowd.size(); ++i)
      {
        // Each body heads for a point of its own that moves on every few passes, at its own
        // pace: some crowd the middle, some cross the room fast enough to pass cells at once.
        const auto k = static_cast<float>(static_cast<std::size_t>(pass / 9) * 7 + i * 3);
        const vector3d goal{4.0f * std::sin(k), 0.0f, 4.0f * std::cos(1.3f * k)};
        vector3d move = goal - crowd[i]->get_abs_position();
        move.y = 0.0f;
        const float len = move.length();
        const float pace = pace_scale * (0.04f + 0.05f * static_cast<float>(i % 6));
        if (len > pace)
          move *= pace / len;
        step_body(crowd[i], move, frame);
        if (thrown)
          crowd[i]->physical_ifc()->set_velocity(move / frame);
      }
      world->do_all_collisions(frame);
      out.push_back(crowd_hash(crowd));
    }
    return out;
  }
};
} // namespace

TEST(collision_pass_grids, a_pushing_crowd_ends_each_pass_as_whole_list_walks_leave_it)
{
  const std::vector<std::uint64_t> walked = crowd_run(false).passes(80);
  const std::vector<std::uint64_t> bucketed = crowd_run(true).passes(80);
  ASSERT_EQ(walked.size(), bucketed.size());
  for (std::size_t pass = 0; pass < walked.size(); ++pass)
    ASSERT_EQ(bucketed[pass], walked[pass]) << "pass " << pass;
}

namespace
{
// Segment queries made inside world frames (where the AI's would be), each after a body has
// moved, grown, been scaled or been given another shape, its searches bucketed or walking
// whole lists: the bits of every answer.
class frame_queries : public collision_level
{
public:
  explicit frame_queries(bool bucketed)
  {
    load(box_room_terrain());
    world->internals().bucketed_searches = bucketed;
  }
  ~frame_queries() override { g_world_hooks.ai_advance = nullptr; }
  void TestBody() override {}

  std::vector<std::uint32_t> answers(int frames)
  {
    for (int i = 0; i < 12; ++i)
      add_prop(("POST" + std::to_string(i)).c_str(),
               {-4.0f + 2.0f * static_cast<float>(i % 4), 0.5f, -3.0f + 2.5f * static_cast<float>(i / 4)},
               {0.2f, 0.5f, 0.2f});
    for (int i = 0; i < 30; ++i)
      bodies.push_back(add_moving_body("BODY" + std::to_string(i),
                                       {-4.5f + 1.5f * static_cast<float>(i % 7), 0.0f,
                                        -4.0f + 2.0f * static_cast<float>(i / 7)},
                                       0.3f, 1.6f, frame));
    run(1, frame);
    running = this;
    g_world_hooks.ai_advance = [](float) { running->probe(); };
    run(frames, frame);
    g_world_hooks.ai_advance = nullptr;
    running = nullptr;
    return out;
  }

  int hits = 0;

private:
  float any(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }

  // A body changes, then a segment is cast near it, with one of the flag words the AI uses.
  void change(std::size_t k)
  {
    collision_body* b = bodies[k % bodies.size()];
    switch (k % 6)
    {
    case 0:
      entity_set_abs_position(b, {any(-4.5f, 4.5f), 0.0f, any(-4.5f, 4.5f)});
      break;
    case 1:
      b->set_radius(any(0.5f, 3.0f));
      break;
    case 2:
      b->get_updated_colgeom(nullptr, any(0.5f, 6.0f));
      break;
    case 3:
    {
      auto* cap = new collision_capsule(b);
      const float r = any(0.2f, 2.5f);
      cap->set_capsule({{0, r, 0}, {0, r + any(0.0f, 2.0f), 0}, r});
      b->set_colgeom(cap);
      cap->xform(b->get_abs_po());
      break;
    }
    case 4:
      b->update_colgeom(nullptr);
      break;
    default:
      // A brain comes or goes: a query of sight blockers alone never takes a brain's entity.
      if (b->has_ai_ifc())
        b->destroy_ai_ifc();
      else
        b->create_ai_ifc();
      break;
    }
  }

  void probe()
  {
    static constexpr unsigned flag_words[] = {QUERY_ENTITY_COLLISION | QUERY_TERRAIN,
                                              QUERY_ENTITY_COLLISION | QUERY_SKIP_CAPSULES | QUERY_TERRAIN,
                                              QUERY_BLOCKS_SIGHT | QUERY_CAPSULES, QUERY_CAPSULES | QUERY_FAST,
                                              QUERY_BLOCKS_SIGHT, QUERY_BLOCKS_SIGHT | QUERY_TERRAIN};
    for (std::size_t k = 0; k < 40; ++k, ++step)
    {
      change(step);
      const vector3d near = bodies[step % bodies.size()]->get_abs_position();
      const vector3d a{near.x + any(-3.0f, 3.0f), any(0.1f, 2.0f), near.z + any(-3.0f, 3.0f)};
      const vector3d b{near.x + any(-3.0f, 3.0f), any(0.1f, 2.0f), near.z + any(-3.0f, 3.0f)};
      vector3d hit{0, 0, 0}, normal{0, 0, 0};
      entity* who = nullptr;
      region_node* start = world->get_the_terrain()->find_sector_node(a);
      const bool found = start && find_intersection(a, b, start, flag_words[(step / 7) % 6], &hit, &normal, nullptr, &who);
      hits += found && who;
      out.push_back(found ? 1u : 0u);
      out.push_back(static_cast<std::uint32_t>(std::find(bodies.begin(), bodies.end(), who) - bodies.begin()));
      for (const float f : {hit.x, hit.y, hit.z})
      {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        out.push_back(bits);
      }
    }
  }

  static inline frame_queries* running = nullptr;
  std::vector<collision_body*> bodies;
  std::vector<std::uint32_t> out;
  std::mt19937 random{7};
  std::size_t step = 0;
};
} // namespace

TEST(frame_grids, casts_between_moves_and_changes_of_reach_find_what_whole_list_walks_find)
{
  frame_queries walked(false);
  const std::vector<std::uint32_t> walked_answers = walked.answers(30);
  frame_queries bucketed(true);
  const std::vector<std::uint32_t> bucketed_answers = bucketed.answers(30);
  EXPECT_GT(walked.hits, 100) << "the casts should meet bodies often";
  ASSERT_EQ(bucketed_answers.size(), walked_answers.size());
  for (std::size_t i = 0; i < walked_answers.size(); ++i)
    ASSERT_EQ(bucketed_answers[i], walked_answers[i]) << "answer " << i / 5;
}

TEST(collision_pass_carried, fast_bodies_end_each_pass_as_checks_through_the_proxy_leave_them)
{
  // The proxy's checks read every velocity afresh; the pass's own keep the current body's
  // until a touch. Fast bodies' radii grow with their speed, so a stale speed shows.
  const std::vector<std::uint64_t> proxied = crowd_run(true, true).passes(60, 3.0f, true);
  const std::vector<std::uint64_t> placed = crowd_run(true, false).passes(60, 3.0f, true);
  ASSERT_EQ(proxied.size(), placed.size());
  for (std::size_t pass = 0; pass < proxied.size(); ++pass)
    ASSERT_EQ(placed[pass], proxied[pass]) << "pass " << pass;
}

namespace
{
// Everything a pair check leaves behind, as bits.
struct check_outcome
{
  std::vector<std::uint32_t> bits;

  void add(float f)
  {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, sizeof b);
    bits.push_back(b);
  }
  void add(const vector3d& v)
  {
    for (const float f : {v.x, v.y, v.z})
      add(f);
  }
  void add(const std::vector<vector3d>& list)
  {
    bits.push_back(static_cast<std::uint32_t>(list.size()));
    for (const vector3d& v : list)
      add(v);
  }
};

check_outcome check_and_record(world_dynamics_system& world, entity* first, entity* second, collision_body* body,
                               float dt)
{
  check_outcome out;
  out.bits.push_back(world.entity_entity_collision_check(first, second, dt) ? 1u : 0u);
  out.bits.push_back(terrain_collision ? 1u : 0u);
  out.add(hit_list);
  out.add(normal_list1);
  out.add(normal_list2);
  out.add(abs_base_point);
  const auto* cap = static_cast<const collision_capsule*>(body->get_colgeom());
  out.bits.push_back(cap->is_transformed() ? 1u : 0u);
  out.bits.push_back(cap->get_owner() == body ? 1u : 0u);
  for (const vector3d& v : {cap->get_world_base(), cap->get_world_end(), cap->get_trailing_point()})
    out.add(v);
  out.add(cap->get_core_radius());
  out.add(cap->get_radius());
  hit_list.clear();
  normal_list1.clear();
  normal_list2.clear();
  return out;
}

// A placement d from the prop's place at angle a about it and y above it, turned by `tilt`
// about z when that is not 0.
po placed_around(const entity& prop, float a, float d, float y, float tilt)
{
  po placed;
  if (tilt != 0.0f)
    placed.set_rotate_z(tilt);
  placed.set_position(prop.get_abs_position() + vector3d(d * std::cos(a), y, d * std::sin(a)));
  return placed;
}
} // namespace

TEST_F(collision_pass, a_capsule_placed_in_a_shared_mesh_frame_finds_what_the_proxy_finds)
{
  // Turned, tilted and hung props, and capsules upright and leaning, slow and fast, placed
  // plainly, between two poses, left unplaced, scaled or reshaped since: each pair checked
  // in both orders directly and through the proxy leaves the same bits behind.
  entity* turned = add_prop("TURNED", {0, 0.6f, 0}, {0.5f, 0.6f, 0.3f});
  entity* tilted = add_prop("TILTED", {3, 0.8f, 0}, {0.4f, 0.4f, 0.4f});
  entity* hung = add_prop("HUNG", {0, 1.2f, 3}, {0.6f, 0.1f, 0.6f});
  po pose;
  pose.set_rotate_y(0.7f);
  pose.set_position(turned->get_abs_position());
  entity_set_abs_po(turned, pose);
  pose.set_rotate_x(-0.35f);
  pose.set_position(tilted->get_abs_position());
  entity_set_abs_po(tilted, pose);
  const po hung_at = hung->get_abs_po();
  hung->link_ifc()->set_parent(turned);
  hung->set_rel_po(hung_at * turned->get_abs_po().inverse());
  collision_body* body = add_body("BODY", {0, 0, 0}, 0.35f, 1.6f);
  give_physics(body, true, false);
  int hits = 0, misses = 0;
  for (entity* prop : {turned, tilted, hung})
    for (int k = 0; k < 160; ++k)
    {
      SCOPED_TRACE(std::string(prop->get_name().c_str()) + " case " + std::to_string(k));
      const float a = 0.41f * static_cast<float>(k);
      const float d = 0.3f + 0.025f * static_cast<float>(k % 40);
      const float y = -0.8f + 0.02f * static_cast<float>(k % 50);
      const po placed = placed_around(*prop, a, d, y, k % 3 == 1 ? 0.9f : 0.0f);
      const vector3d at = placed.get_position();
      entity_set_abs_po(body, placed);
      auto* cap = static_cast<collision_capsule*>(body->get_colgeom());
      body->invalidate_frame_delta();
      body->set_frame_delta_trans({k % 5 == 0 ? 0.9f : 0.02f, 0, 0}, frame);
      const float dt = k % 7 == 3 ? 0.0f : frame;
      const auto state_before = [&] {
        cap->set_capsule(k % 4 == 2 ? capsule{{-0.4f, 0.35f, 0}, {0.5f, 1.25f, 0.2f}, 0.35f}
                                    : capsule{{0, 0.35f, 0}, {0, 1.25f, 0}, 0.35f});
        po older = placed;
        older.set_position(at - vector3d(0.2f, 0, 0));
        if (k % 6 == 0)
          cap->split_xform(placed, older, 0);
        else
          cap->xform(placed);
        if (k % 6 == 5)
          cap->invalidate();
        if (k % 8 == 7)
          cap->apply_radius_scale(1.7f);
        if (k % 9 == 4)
          cap->set_capsule({{0, 0.3f, 0}, {0, 1.5f, 0}, 0.3f});
      };
      for (const bool body_first : {true, false})
      {
        entity* first = body_first ? static_cast<entity*>(body) : prop;
        entity* second = body_first ? prop : static_cast<entity*>(body);
        state_before();
        world->check_pairs_through_proxy(true);
        const check_outcome reference = check_and_record(*world, first, second, body, dt);
        state_before();
        world->check_pairs_through_proxy(false);
        const check_outcome direct = check_and_record(*world, first, second, body, dt);
        EXPECT_EQ(direct.bits, reference.bits) << (body_first ? "body first" : "prop first");
        ++(reference.bits[0] ? hits : misses);
      }
    }
  EXPECT_GT(hits, 100);
  EXPECT_GT(misses, 100);
}

namespace
{
std::vector<std::uint32_t> capsule_bits(const entity* e)
{
  check_outcome out;
  const auto* cap = static_cast<const collision_capsule*>(e->get_colgeom());
  out.bits.push_back(cap->is_transformed() ? 1u : 0u);
  for (const vector3d& v : {cap->get_world_base(), cap->get_world_end(), cap->get_trailing_point()})
    out.add(v);
  out.add(cap->get_core_radius());
  out.add(cap->get_radius());
  return out.bits;
}
} // namespace

TEST_F(collision_pass, a_capsule_pushed_off_a_prop_stands_as_placing_it_again_would_leave_it)
{
  // Bodies upright and leaning, around a prop by a wall, sunk deep into the floor or standing:
  // after each pair's response the capsule is left as a fresh placement at its entity's.
  entity* prop = add_prop("PROP", {4.3f, 0.6f, 0}, {0.4f, 0.6f, 0.4f});
  collision_body* body = add_body("BODY", {0, 0, 0}, 0.35f, 1.4f);
  give_physics(body, true, false);
  auto* cap = static_cast<collision_capsule*>(body->get_colgeom());
  int responded = 0, moved = 0;
  for (int k = 0; k < 180; ++k)
  {
    SCOPED_TRACE("case " + std::to_string(k));
    const float a = 0.53f * static_cast<float>(k);
    const float d = 0.45f + 0.02f * static_cast<float>(k % 20);
    const float y = -0.9f + 0.1f * static_cast<float>(k % 13);
    const po placed = placed_around(*prop, a, d, y, k % 4 == 1 ? 0.8f : 0.0f);
    const vector3d at = placed.get_position();
    entity_set_abs_po(body, placed);
    cap->xform(placed);
    body->physical_ifc()->set_velocity({0, 0, 0});
    entity* first = k % 2 ? static_cast<entity*>(body) : prop;
    entity* second = k % 2 ? prop : static_cast<entity*>(body);
    if (world->entity_entity_collision(first, second, frame))
      ++responded;
    if ((body->get_abs_position() - at).length2() > 0.0f)
      ++moved;
    const std::vector<std::uint32_t> left = capsule_bits(body);
    body->update_colgeom(nullptr);
    EXPECT_EQ(left, capsule_bits(body));
    hit_list.clear();
    normal_list1.clear();
    normal_list2.clear();
  }
  EXPECT_GT(responded, 60);
  EXPECT_GT(moved, 60);
}

TEST_F(collision_pass, capsules_called_clear_or_apart_are_left_as_the_pair_check_would_leave_them)
{
  // Pairs at distances from `nearest` up, upright, leaning a little or much, placed,
  // unplaced, scaled or between two poses: whenever the pair is left out, the check finds
  // nothing and changes neither capsule.
  collision_body* a = add_body("A", {0, 0, 0}, 0.4f, 1.8f);
  collision_body* b = add_body("B", {1, 0, 0}, 0.3f, 1.4f);
  entity* prop = add_prop("PROP", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
  auto* cap_b = static_cast<collision_capsule*>(b->get_colgeom());
  // Around the reach of the bounds, and around that of the cores, where the bounds touch.
  const struct
  {
    const char* what;
    bool (*left_out)(const entity*, const entity*);
    float nearest;
  } cases[] = {{"clear", capsules_clear, 2.2f}, {"apart", capsules_apart, 2.2f}, {"apart", capsules_apart, 0.3f}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    int left_out = 0, checked = 0;
    for (int k = 0; k < 240; ++k)
    {
      SCOPED_TRACE("case " + std::to_string(k));
      const float d = c.nearest + 0.01f * static_cast<float>(k % 120);
      const float angle = 0.37f * static_cast<float>(k);
      po placed;
      if (k % 4 == 1)
        placed.set_rotate_x(1.2f);
      else if (k % 8 == 3)
        placed.set_rotate_z(0.05f * static_cast<float>(k % 5));
      placed.set_position({d * std::cos(angle), 0.1f * static_cast<float>(k % 3), d * std::sin(angle)});
      place_case(a, b, placed, k);
      if (k % 11 == 5)
      {
        po older = placed;
        older.set_position(placed.get_position() + vector3d(0.5f, 0, 0));
        cap_b->split_xform(placed, older, 0);
      }
      for (const auto& [first, second] : {std::pair<entity*, entity*>{a, b}, std::pair<entity*, entity*>{b, a}})
      {
        const bool leaves_out = c.left_out(first, second);
        const std::vector<std::uint32_t> before_a = capsule_bits(a), before_b = capsule_bits(b);
        const bool touched = world->entity_entity_collision_check(first, second, frame);
        if (leaves_out)
        {
          EXPECT_FALSE(touched);
          EXPECT_EQ(capsule_bits(a), before_a);
          EXPECT_EQ(capsule_bits(b), before_b);
          EXPECT_TRUE(hit_list.empty());
          ++left_out;
        }
        else
          ++checked;
        hit_list.clear();
        normal_list1.clear();
        normal_list2.clear();
      }
    }
    EXPECT_GT(left_out, 100);
    EXPECT_GT(checked, 100);
    EXPECT_FALSE(c.left_out(a, prop));
    EXPECT_FALSE(c.left_out(prop, a));
  }
}

// The check's own test of two capsules against the shapes' test through their virtual calls,
// with the velocities it read for them: the same answer and the same contacts, bit for bit.
TEST_F(collision_pass, a_capsule_pair_check_finds_the_contacts_the_shapes_test_finds)
{
  collision_body* a = add_body("A", {0, 0, 0}, 0.4f, 1.8f);
  collision_body* b = add_body("B", {1, 0, 0}, 0.3f, 1.4f);
  b->set_frame_delta_trans({0.2f, 0, 0.1f}, frame);
  bool seen_touching = false, seen_apart = false;
  for (int k = 0; k < 200; ++k)
  {
    SCOPED_TRACE("case " + std::to_string(k));
    const float d = 0.1f + 0.012f * static_cast<float>(k);
    const float angle = 0.41f * static_cast<float>(k);
    po placed;
    if (k % 3 == 1)
      placed.set_rotate_z(1.1f);
    placed.set_position({d * std::cos(angle), 0.3f * static_cast<float>(k % 4), d * std::sin(angle)});
    place_case(a, b, placed, k);
    for (const auto& [first, second] : {std::pair<entity*, entity*>{a, b}, std::pair<entity*, entity*>{b, a}})
    {
      check_outcome got;
      got.bits.push_back(world->entity_entity_collision_check(first, second, frame) ? 1u : 0u);
      for (const std::vector<vector3d>* list : {&hit_list, &normal_list1, &normal_list2})
        got.add(*list);
      hit_list.clear();
      normal_list1.clear();
      normal_list2.clear();
      collision_geometry* g1 = first->get_updated_colgeom(nullptr, first->get_inter_capsule_radius_scale());
      collision_geometry* g2 = second->get_updated_colgeom(nullptr, second->get_inter_capsule_radius_scale());
      vector3d v1, v2;
      first->get_velocity(&v1);
      second->get_velocity(&v2);
      check_outcome want;
      const bool hit = collision_geometry::bounds_touch(g1, g2) &&
                       collision_geometry::collides(g1, g2, &hit_list, &normal_list1, &normal_list2,
                                                    contact_whole_mesh, v1 - v2);
      want.bits.push_back(hit ? 1u : 0u);
      for (const std::vector<vector3d>* list : {&hit_list, &normal_list1, &normal_list2})
        want.add(*list);
      hit_list.clear();
      normal_list1.clear();
      normal_list2.clear();
      EXPECT_EQ(got.bits, want.bits);
      (hit ? seen_touching : seen_apart) = true;
    }
  }
  EXPECT_TRUE(seen_touching);
  EXPECT_TRUE(seen_apart);
}

namespace
{
// How a capsule pair was called clear before the capsules' own bounds test: through the
// shapes' virtual calls.
bool clear_through_shapes(const entity* e, const entity* o)
{
  const collision_capsule* a = capsule_of(e);
  const collision_capsule* b = capsule_of(o);
  return a && b && !e->get_flag(EFLAG_SHARED_COLMESH) && !o->get_flag(EFLAG_SHARED_COLMESH) &&
         a->placed_at_scale(e->get_inter_capsule_radius_scale()) &&
         b->placed_at_scale(o->get_inter_capsule_radius_scale()) &&
         !collision_geometry::bounds_touch(a, b);
}
} // namespace

TEST_F(collision_pass, capsule_pairs_at_the_reach_of_their_bounds_are_called_clear_as_the_shapes_bounds_say)
{
  // The second capsule stands a few roundings either side of where the two bounding spheres
  // meet, in every direction and far from the origin, upright or leaning, placed or not.
  collision_body* a = add_body("A", {0, 0, 0}, 0.4f, 1.8f);
  collision_body* b = add_body("B", {1, 0, 0}, 0.3f, 1.4f);
  auto* cap_a = static_cast<collision_capsule*>(a->get_colgeom());
  auto* cap_b = static_cast<collision_capsule*>(b->get_colgeom());
  std::mt19937 draw(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  bool seen_clear = false, seen_touching = false;
  for (int k = 0; k < 400; ++k)
  {
    SCOPED_TRACE("case " + std::to_string(k));
    po at_a;
    if (k % 3 == 1)
      at_a.set_rotate_z(unit(draw));
    const vector3d origin{(k % 2 ? 250.0f : 2.0f) * unit(draw), unit(draw), 60.0f * unit(draw)};
    at_a.set_position(origin);
    entity_set_abs_po(a, at_a);
    cap_a->xform(a->get_abs_po());
    vector3d dir{unit(draw), 0.5f * unit(draw), unit(draw)};
    dir.normalize();
    po at_b;
    if (k % 4 == 2)
      at_b.set_rotate_x(unit(draw));
    at_b.set_position(origin + 2.0f * dir);
    entity_set_abs_po(b, at_b);
    cap_b->xform(b->get_abs_po());
    const float reach = cap_a->get_radius() + cap_b->get_radius();
    const float off = reach * (1.0f + static_cast<float>(k % 9 - 4) * 6e-8f);
    at_b.set_position(origin + off * dir);
    entity_set_abs_po(b, at_b);
    cap_b->xform(b->get_abs_po());
    if (k % 13 == 6)
      cap_b->invalidate();
    for (const auto& [first, second] : {std::pair<entity*, entity*>{a, b}, std::pair<entity*, entity*>{b, a}})
    {
      const bool want = clear_through_shapes(first, second);
      EXPECT_EQ(capsules_clear(first, second), want);
      (want ? seen_clear : seen_touching) = true;
    }
  }
  EXPECT_TRUE(seen_clear);
  EXPECT_TRUE(seen_touching);
}
