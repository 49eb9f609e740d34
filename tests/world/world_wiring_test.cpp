/*
 * Drives a world frame by frame over a tiny level and checks what its parts do together: animation
 * playback, region lookup, the rules for advancing an animation, a falling body and the physics
 * queries. A test loads a terrain, places entities, registers animation trees by pointer and then
 * calls run, comparing poses after a known amount of world time. The trees are locals of the
 * tests, while entities are created with new and handed to the world. Hooks such as g_world_hooks
 * and g_physics_world are globals, so their state matters to the order of steps.
 */
#include "world/world_dynamics_system.h"

#include "core/signal.h"
#include "entity/anim/entity_anim.h"
#include "entity/anim_id_manager.h"
#include "entity/entity.h"
#include "entity/entity_id.h"
#include "entity/physical_interface.h"
#include "support/anim_fixture.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "geometry/collision_geometry.h"
#include "level/entity_maker.h"
#include "geometry/terrain.h"
#include "world/trigger.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
const char search_paths[] = "[.TERX]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n";
const float frame = 1.0f / 60.0f;

// A body that can be given a collision capsule.
class body : public entity
{
public:
  // Collisions are flagged active from the start, but the shape comes later through set_colgeom,
  // which the using-declaration makes public.
  explicit body(const char* name) : entity(entity_id(name), ENTITY, EFLAG_VISIBLE | EFLAG_COLLISIONS_ACTIVE) {}
  using entity::set_colgeom;
};

// Moves up by 2 over one second.
const char* const rise = R"(
duration 1
node FAKEROOT
  position 0 0 0 0
  position 1 0 2 0
end
)";

// Moves along x from the west room into the east one over one second.
const char* const west_to_east = R"(
duration 1
node FAKEROOT
  position 0 -2 1 0
  position 1 2 1 0
end
)";

// Moves its root, for the eligibility rules.
const char* const walk = R"(
duration 2
node FAKEROOT root_motion
  position 0 0 0 0
  position 2 0 0 4
end
)";

// player_view receives only a player number, so the camera has to reach it through this variable.
entity* view_camera = nullptr;
entity* player_view(int player) { return player == 0 ? view_camera : nullptr; }

// A tiny level on a temporary disc with the registries start-up makes.
class world_wiring : public level_fixture
{
protected:
  world_wiring() : level_fixture(search_paths) { anim_ids.init(); }

  // A fatal assertion in here leaves load only; the calling test goes on with its next statement.
  void load(const terrain_source& floor)
  {
    disc.write("levels\\door.txtmesh", two_room_portal_mesh());
    disc.write("levels\\tiny.terx", floor.items().as_text());
    // The second line names the terrain file written just above, so the two names must match.
    disc.write("levels\\tiny.scn", "tiny\ntiny.terx\nno_script\n");
    disc.write("levels\\tiny.sin", "");
    // Text reported during loading is kept and printed only when the terrain turns out to be null.
    const std::string reports = reports_of([&] { world->load_scene(stringx("levels\\tiny"), stringx("hero")); });
    ASSERT_NE(world->get_the_terrain(), nullptr) << reports;
  }

  // Sets the pose before the world receives the entity, and returns the same pointer so that
  // creation and placing fit in one expression.
  entity* place(entity* e, const vector3d& at)
  {
    po where = po_identity_matrix;
    where.set_position(at);
    e->set_rel_po(where);
    e->dirty_family(false);
    e->po_changed();
    world->add_to_entities(e);
    return e;
  }

  entity* add(const char* name, const vector3d& at)
  {
    return place(new entity(entity_id(name), ENTITY, EFLAG_VISIBLE), at);
  }

  // Requests frames * dt seconds before any time dilation: run(2, 0.25f) is half a second.
  void run(int frames, float dt)
  {
    for (int i = 0; i < frames; ++i)
      world->frame_advance(dt);
  }

  // Both the node and the region pointer it holds may be null; either case gives "(none)", which
  // also reads well in a failed comparison.
  static std::string region_name(const entity* e)
  {
    const region_node* n = e->get_primary_region();
    return n && *n->get_data() ? (*n->get_data())->get_name().c_str() : "(none)";
  }

};

void expect_near(const vector3d& a, const vector3d& b, float eps = 1e-3f)
{
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

// The entity starts at (1, 0, 1) but is expected at x 0 and z 0, because the keys replace its
// position instead of adding to it.
TEST_F(world_wiring, a_tree_on_the_world_list_plays_on_world_time)
{
  load(floor_terrain());
  entity* e = add("LIFT", {1, 0, 1});
  fixed_anim a(rise);
  entity_anim_tree tree(e);
  tree.construct("rise", a.tree(), 0, 0, 0, -1);
  world->add_anim(&tree);

  // Half of the one-second rise to 2 gives y 1.
  run(2, 0.25f);
  expect_near(e->get_abs_position(), {0, 1, 0});
  // Half speed: two more frames of 0.25 play a quarter second.
  world->set_global_time_dilation(0.5f);
  run(2, 0.25f);
  expect_near(e->get_abs_position(), {0, 1.5f, 0});
  world->set_global_time_dilation(1.0f);
  // Only 0.75 seconds have played so far, so another 0.5 runs past the end; the pose must stop at
  // the last key, y 2.
  run(2, 0.25f);
  expect_near(e->get_abs_position(), {0, 2, 0});
  EXPECT_TRUE(tree.is_finished());
}

TEST_F(world_wiring, a_finished_autokill_tree_leaves_the_list_and_others_stay)
{
  load(floor_terrain());
  entity* kept = add("KEPT", {0, 0, 0});
  entity* killed = add("KILLED", {0, 0, 0});
  fixed_anim a(rise);
  entity_anim_tree keep_tree(kept);
  keep_tree.construct("rise", a.tree(), 0, 0, 0, -1);
  entity_anim_tree kill_tree(killed);
  kill_tree.construct("rise", a.tree(), ANIM_AUTOKILL, 0, 0, -1);
  world->add_anim(&keep_tree);
  world->add_anim(&kill_tree);

  run(3, 0.25f);
  EXPECT_FALSE(kill_tree.is_finished());
  // The fourth quarter second reaches the end of the track. The killed entity must still arrive at
  // y 2, so the final pose is applied before its tree is dropped.
  run(1, 0.25f);
  expect_near(killed->get_abs_position(), {0, 2, 0});
  expect_near(kept->get_abs_position(), {0, 2, 0});

  // A tree still listed poses its entity again; a killed one no longer does.
  for (entity* e : {kept, killed})
  {
    po elsewhere = po_identity_matrix;
    elsewhere.set_position({5, 5, 5});
    e->set_rel_po(elsewhere);
    e->dirty_family(false);
  }
  // The kept tree has already finished, yet it goes on applying its last pose for as long as it is
  // listed.
  run(1, 0.25f);
  expect_near(kept->get_abs_position(), {0, 2, 0});
  expect_near(killed->get_abs_position(), {5, 5, 5});
}

TEST_F(world_wiring, an_animation_that_moves_an_entity_finds_its_region_at_once)
{
  load(two_room_terrain());
  entity* e = add("WALKER", {-2, 1, 0});
  // Establishes the starting region explicitly, so that the later change to "east" can only come
  // from the animation.
  e->compute_sector(*world->get_the_terrain(), false);
  ASSERT_EQ(region_name(e), "west");
  fixed_anim a(west_to_east);
  entity_anim_tree tree(e);
  tree.construct("cross", a.tree(), ANIM_COMPUTE_SECTOR, 0, 0, -1);
  world->add_anim(&tree);

  // x runs from -2 to 2 in one second: a quarter second gives -1, and the three quarters reached
  // by the next run give 1.
  run(1, 0.25f);
  EXPECT_EQ(region_name(e), "west");
  run(2, 0.25f);
  EXPECT_EQ(region_name(e), "east");
}

TEST_F(world_wiring, off_screen_and_distant_root_motion_is_not_eligible)
{
  load(floor_terrain());
  fixed_anim a(walk);
  entity* cam = add("CAMERA", {0, 0, 0});
  view_camera = cam;
  entity* hero = add("HERO", {0, 0, 0});
  world->set_hero(0, hero);
  entity* e = add("WALKER", {0, 0, 0});

  struct rule
  {
    const char* what;
    entity* root;
    unsigned int flags;
    float start;
    bool rendered;
    vector3d camera;
    bool eligible;
  };
  // Undrawn looping rows fail at time 0.5 but pass at time 0, with bit 0x200 or on the hero. Rows
  // with the camera 80 away fail unless bit 0x80 is set or the root is the hero. The row at 75
  // shows that the limit itself still passes. The walk lasts 2 seconds, hence the start of 2.0 for
  // "finished".
  const rule rules[] = {
      {"rendered, camera near", e, 0, 0.5f, true, {0, 0, 0}, true},
      {"paused", e, ANIM_PAUSED, 0.5f, true, {0, 0, 0}, false},
      {"finished", e, 0, 2.0f, true, {0, 0, 0}, false},
      {"looping, not drawn, outside active regions", e, ANIM_LOOPING, 0.5f, false, {0, 0, 0}, false},
      {"looping, not drawn, at its very start", e, ANIM_LOOPING, 0.0f, false, {0, 0, 0}, true},
      {"looping, never frozen", e, ANIM_LOOPING | 0x200, 0.5f, false, {0, 0, 0}, true},
      {"looping hero", hero, ANIM_LOOPING, 0.5f, false, {0, 0, 0}, true},
      {"camera beyond the cull distance", e, 0, 0.5f, true, {0, 0, 80}, false},
      {"camera at the cull distance", e, 0, 0.5f, true, {0, 0, 75}, true},
      {"never culled", e, 0x80, 0.5f, true, {0, 0, 80}, true},
      {"distant hero", hero, 0, 0.5f, true, {0, 0, 80}, true},
  };
  g_world_hooks.current_view_camera = player_view;
  for (const rule& r : rules)
  {
    SCOPED_TRACE(r.what);
    po where = po_identity_matrix;
    where.set_position(r.camera);
    cam->set_rel_po(where);
    cam->dirty_family(false);
    // Rows share the same entities, so the flag is written both ways each time and no row inherits
    // it from the one before.
    r.root->set_flag(EFLAG_RENDERED, r.rendered);
    // The tree is never added to the world; eligibility is asked directly and no frame runs.
    entity_anim_tree tree(r.root);
    tree.construct("walk", a.tree(), r.flags, r.start, 0, -1);
    // Makes sure the root_motion mark in the walk text reached the tree, since the rows are about
    // root motion.
    ASSERT_TRUE(tree.has(ANIM_ROOT_MOTION));
    EXPECT_EQ(world->eligible_for_frame_advance(&tree), r.eligible);
  }
  EXPECT_FALSE(world->eligible_for_frame_advance(nullptr));

  // No view cameras known: nothing is culled by distance.
  g_world_hooks.current_view_camera = nullptr;
  e->set_flag(EFLAG_RENDERED, true);
  // The camera still stands at z 80 from the last row, a distance that culled this walker while
  // the hook was installed.
  entity_anim_tree tree(e);
  tree.construct("walk", a.tree(), 0, 0.5f, 0, -1);
  EXPECT_TRUE(world->eligible_for_frame_advance(&tree));
}

TEST_F(world_wiring, a_dropped_body_falls_onto_the_floor_and_stands)
{
  load(floor_terrain());
  ASSERT_EQ(world->get_generators().size(), 1u);
  auto* b = new body("CRATE");
  auto* c = new collision_capsule(b);
  // The lower end is at 0.5 with radius 0.5, so the capsule's bottom is level with the body's
  // origin. That is why a body standing on the floor at height 0 is expected at y 0.
  c->set_capsule({{0, 0.5f, 0}, {0, 1.5f, 0}, 0.5f});
  b->set_colgeom(c);
  b->set_terrain_collisions_active(true);
  physical_interface* phys = b->create_physical_ifc();
  phys->set_flag(physical_interface::ENABLED | physical_interface::GRAVITY | physical_interface::ALLOW_MANAGE_STANDING,
                 true);
  phys->set_mass(1.0f);
  b->set_stationary(false);
  // Placed only after shape, mass and flags are complete, so the first frame already sees a
  // finished body.
  place(b, {2, 3, 2});
  world->guarantee_active(b);

  // A third of a second: long enough to have started falling, too short to land.
  run(20, frame);
  const float falling = b->get_abs_position().y;
  EXPECT_LT(falling, 3.0f);
  EXPECT_GT(falling, 0.5f);
  EXPECT_FALSE(phys->is_effectively_standing());

  run(100, frame);
  expect_near(b->get_abs_position(), {2, 0, 2}, 1e-2f);
  EXPECT_TRUE(phys->is_effectively_standing());
  // One more second at rest shows that the body neither sinks, slides nor keeps any velocity once
  // it stands.
  run(60, frame);
  expect_near(b->get_abs_position(), {2, 0, 2}, 1e-2f);
  EXPECT_TRUE(phys->is_effectively_standing());
  EXPECT_NEAR(phys->get_velocity().length(), 0.0f, 1e-4f);
}

TEST_F(world_wiring, physics_reads_the_level_only_while_the_world_exists)
{
  // Both hooks are already set before any level is loaded.
  EXPECT_NE(g_physics_world, nullptr);
  EXPECT_NE(anim_compute_sector, nullptr);
  // Before a level is loaded there is no ground and nothing in the way.
  vector3d normal;
  EXPECT_LE(g_physics_world->get_elevation({0, 1, 0}, normal, nullptr, nullptr), -10000.0f);
  EXPECT_EQ(g_physics_world->find_sector_region({0, 1, 0}), nullptr);
  load(floor_terrain());
  EXPECT_NEAR(g_physics_world->get_elevation({0, 1, 0}, normal, nullptr, nullptr), 0.0f, 1e-4f);
  EXPECT_NE(g_physics_world->find_sector_region({0, 1, 0}), nullptr);
  segment_hit hit;
  // The segment crosses the floor halfway, at y 0. The same segment with 2 as the fourth argument
  // finds nothing, so that argument decides whether the floor counts.
  EXPECT_TRUE(g_physics_world->find_intersection({0, 1, 0}, {0, -1, 0}, nullptr, 1, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  EXPECT_FALSE(g_physics_world->find_intersection({0, 1, 0}, {0, -1, 0}, nullptr, 2, hit));
  world.reset();
  // The test clears this pointer itself, but the two hooks checked next must already be null
  // through the reset.
  g_world_ptr = nullptr;
  EXPECT_EQ(g_physics_world, nullptr);
  EXPECT_EQ(anim_compute_sector, nullptr);
}
