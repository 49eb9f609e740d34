/*
 * Draws a small grid of rooms through a real camera and checks what a render leaves behind: the
 * regions reached and their screen rectangles, the entities and lights picked, and the parameters
 * an entity was drawn with. The tests share one path: look() poses the camera and loads the view,
 * draw() runs the world's render, and the assertions read the render data through reached() and
 * record(), or the values a prop noted down in its own render(). That data describes the latest
 * render, so whatever is to be compared across two draws has to be copied out in between. World
 * hooks are globals, so a test that installs one empties it again before it ends.
 */
#include "world/world_dynamics_system.h"

#include "camera/camera.h"
#include "visual/geometry_manager.h"
#include "console/os.h"
#include "entity/entity.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_system.h"
#include "support/collision_level.h"
#include "platform/gfx/vrx_light.h"
#include "platform/gfx/vrx_render.h"
#include "support/gfx_fixture.h"
#include "visual/light_manager.h"
#include "entity/light_source.h"
#include "world/particle_generator.h"
#include "world/sky.h"
#include "geometry/portal.h"
#include "world/render_data.h"
#include "geometry/terrain.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// A drawable entity of the given visual radius that counts its render calls.
class prop : public entity
{
public:
  prop(const char* name, float radius) : entity(entity_id(name), ENTITY, EFLAG_VISIBLE | EFLAG_HAS_VISUAL)
  {
    // The radius is set in the body because shape{} is zeroed by its member initializer, which
    // runs after the entity base is built and before this line.
    shape.SphereRadius = radius;
    // The entity's mesh pointer aims into this same object, so a prop must stay at its address; a
    // copied one would still point at the first one's shape.
    mesh = &shape;
  }
  // Submits no mesh itself. It builds the parameters a drawn entity would use and keeps them, so a
  // test can inspect the light context after the frame is over. The position filled into the local
  // is dropped.
  void render(float, unsigned int passes, float alpha) override
  {
    ++renders;
    last_passes = passes;
    last_alpha = alpha;
    po at;
    make_render_params(alpha, last_params, at);
  }
  int renders = 0;
  unsigned last_passes = 0;
  // Lies outside the 0 to 1 range of a fade, so a prop that was not drawn cannot be mistaken for
  // one drawn fully transparent.
  float last_alpha = -1.0f;
  vrxRenderParams last_params;
  vrxMesh shape{};
};

// Three by three rooms r<i>_<j> of 4 x 4 x 4 (x and z from 0 to 12) joined by portals,
// drawn through a camera with the graphics library started.
class world_render : public collision_level
{
protected:
  // The terrain is loaded before the camera is made and handed to the world. With zoom 1 the
  // expected screen rectangles are plain ratios of offset to distance, and the far plane at 300 is
  // well beyond the 12 units the rooms cover.
  void SetUp() override
  {
    load(grid_rooms_terrain(3, 4.0f));
    gfx_fixture::start_library();
    PROJ_ZOOM = 1.0f;
    PROJ_FAR_PLANE_D = 300.0f;
    cam = new camera(nullptr, entity_id("VIEW"), CAMERA);
    world->add_to_entities(cam);
  }
  void TearDown() override
  {
    // The sender is waited for before threading is switched off, so the flag does not change while
    // a frame is still being sent.
    vrxWaitForSender();
    vrxDoNotThread = 1;
    console::os::set_deterministic_time(false);
  }

  // The helpers built on this use the result without a check, so the name has to be that of a room
  // in the grid.
  region_node* node(const char* name) { return world->get_the_terrain()->find_region(stringx(name)); }
  // Looks through the edges leaving a for the one that ends in b, and returns null if the rooms do
  // not adjoin. Callers use the portal directly, so they must name neighbours.
  portal* between(const char* a, const char* b)
  {
    for (auto& edge : node(a)->get_edges())
      if (edge.get_dest() == node(b))
        return *edge.get_data();
    return nullptr;
  }

  // The camera at the point looking along the direction, loaded into the view.
  void look(const vector3d& at, const vector3d& facing)
  {
    // The order matters: the region is worked out from the new pose, and the view is loaded last,
    // once the pose and the region agree. Loading it earlier would leave the render with the view
    // of the previous call.
    cam->set_rel_po(po(facing, {0.0f, 1.0f, 0.0f}, at));
    cam->dirty_family(false);
    cam->compute_sector(*world->get_the_terrain(), false);
    cam->adjust_geometry_pipe(false);
  }
  // Uses the pose from the last look(), so a test can close a portal or move an entity and draw
  // again from the same view.
  void draw() { world->render(*cam, 0); }

  // Names come in the order of the records, which makes the front one the region where the walk
  // started.
  std::vector<std::string> reached() const
  {
    std::vector<std::string> out;
    for (const render_data::region_info& r : world->get_render_data().regions)
      out.emplace_back((*r.node->get_data())->get_name().c_str());
    return out;
  }
  // Gives null for a region that was not reached. The pointer leads into the world's render data,
  // so a rectangle needed after another draw() must be copied first.
  const render_data::region_info* record(const char* name)
  {
    for (const render_data::region_info& r : world->get_render_data().regions)
      if (r.node == node(name))
        return &r;
    return nullptr;
  }
  static bool contains(const std::vector<std::string>& list, const char* name)
  {
    return std::find(list.begin(), list.end(), name) != list.end();
  }

  // Returns the type it was given, so a test keeps a prop* or light_source* without a cast. The
  // entity joins the world before it is placed, and the tests leave it there without deleting it.
  template <class T>
  T* add(T* e, const vector3d& at)
  {
    world->add_to_entities(e);
    place(e, at);
    return e;
  }

  geometry_manager view;
  camera* cam = nullptr;
};

// Rectangles are in screen units where the whole screen runs from -1 to 1 on both axes. The
// tolerance of a thousandth absorbs the rounding of the projection.
void expect_rect(const rectf& r, float x0, float y0, float x1, float y1, const char* what)
{
  EXPECT_NEAR(r.x0, x0, 1e-3f) << what;
  EXPECT_NEAR(r.y0, y0, 1e-3f) << what;
  EXPECT_NEAR(r.x1, x1, 1e-3f) << what;
  EXPECT_NEAR(r.y1, y1, 1e-3f) << what;
}
} // namespace

TEST_F(world_render, the_walk_narrows_the_view_at_each_portal_and_stops_at_closed_ones)
{
  look({1, 2, 2}, {1, 0, 0});
  draw();
  std::vector<std::string> seen = reached();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "r0_0");
  expect_rect(record("r0_0")->rect, -1, -1, 1, 1, "the camera's own room sees the whole screen");
  // At distance d an edge 2 to the side lands at 2/d, and one 2 up at 2/(0.75 d), the screen being
  // wider than tall. So d = 3 gives 2/3 and 2/2.25, and d = 7 gives 2/7 and 2/5.25.
  ASSERT_TRUE(contains(seen, "r1_0") && contains(seen, "r2_0")) << "straight ahead through two portals";
  // The portal at x = 4 spans 2 either side and 2 above and below the eye, 3 ahead.
  expect_rect(record("r1_0")->rect, -2.0f / 3.0f, -2.0f / 2.25f, 2.0f / 3.0f, 2.0f / 2.25f, "narrowed by the first portal");
  // The next one is 7 ahead and no wider, so it narrows the rectangle again.
  expect_rect(record("r2_0")->rect, -2.0f / 7.0f, -2.0f / 5.25f, 2.0f / 7.0f, 2.0f / 5.25f, "narrowed by the second");
  for (const std::string& name : seen)
    EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 1) << name << " has one record";
  // Compared in both directions: a reached region must be active, and one that was not reached
  // must be inactive.
  for (region* r : world->get_the_terrain()->get_regions())
    EXPECT_EQ(r->is_active(), contains(seen, r->get_name().c_str())) << r->get_name().c_str();

  // Every way into r2_0 closed; r2_1 is still seen through the slightly enlarged corners.
  for (const char* from : {"r1_0", "r2_1"})
    between(from, "r2_0")->set_closed(1);
  // The camera has not moved, so any change in the reached rooms comes from the closed portals.
  // r2_0 is a corner room with two neighbours, and both ways in are shut.
  draw();
  seen = reached();
  EXPECT_TRUE(contains(seen, "r1_0") && contains(seen, "r2_1"));
  EXPECT_FALSE(contains(seen, "r2_0")) << "a closed portal stops the walk";

  // The first draw made this region active, so the render has to switch it off again, not merely
  // leave it out of the list.
  EXPECT_FALSE((*node("r2_0")->get_data())->is_active());
}

TEST_F(world_render, portals_behind_the_camera_are_not_passed)
{
  // The doorway at z = 4 is partly ahead, for x from 0 to 1, but there it is at most 1 ahead and 2
  // to the side. It lands at 2 or more, off a screen that ends at 1.
  look({1, 2, 2}, {-1, 0, 0});
  draw();
  EXPECT_EQ(reached(), (std::vector<std::string>{"r0_0"}));
}

TEST_F(world_render, a_camera_standing_in_a_portal_passes_it_without_narrowing)
{
  // In the opening between r0_0 and r1_0, looking along the wall.
  look({3.995f, 2, 2}, {0, 0, 1});
  draw();
  // The eye is 0.005 short of the plane x = 4 and looks along it, so the opening is seen edge on
  // and its projection gives no usable bound.
  ASSERT_NE(record("r1_0"), nullptr);
  expect_rect(record("r1_0")->rect, -1, -1, 1, 1, "the rectangle passes unchanged");
}

TEST_F(world_render, a_region_reached_along_two_paths_gets_the_union_of_both_rectangles)
{
  look({1, 2, 1}, vector3d{1, 0, 1} / std::sqrt(2.0f));
  portal* x_door = between("r0_0", "r1_0");
  portal* z_door = between("r0_0", "r0_1");
  // With one door shut at a time, r1_1 is seen by a single path, which gives each path's rectangle
  // on its own.
  x_door->set_closed(1);
  draw();
  ASSERT_NE(record("r1_1"), nullptr) << "through r0_1";
  const rectf via_z = record("r1_1")->rect;
  x_door->set_closed(0);
  z_door->set_closed(1);
  draw();
  ASSERT_NE(record("r1_1"), nullptr) << "through r1_0";
  const rectf via_x = record("r1_1")->rect;
  // If both paths gave the same rectangle, the union check below would pass without proving
  // anything.
  ASSERT_NE(via_x.x0, via_z.x0) << "the two paths see it through different rectangles";
  // The x door was opened again above, so from here both paths are open.
  z_door->set_closed(0);
  draw();
  const std::vector<std::string> seen = reached();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "r1_1"), 1);
  expect_rect(record("r1_1")->rect, std::min(via_x.x0, via_z.x0), std::min(via_x.y0, via_z.y0),
              std::max(via_x.x1, via_z.x1), std::max(via_x.y1, via_z.y1), "the union");
}

TEST_F(world_render, without_portal_culling_every_region_keeps_the_whole_screen)
{
  // With the option off, a rectangle is handed on as it is, so even rooms two portals away keep
  // the full -1 to 1.
  world->get_render_options().portal_view_culling = false;
  look({1, 2, 1}, vector3d{1, 0, 1} / std::sqrt(2.0f));
  draw();
  const std::vector<std::string> seen = reached();
  EXPECT_TRUE(contains(seen, "r1_1") && contains(seen, "r2_0") && contains(seen, "r0_2"));
  for (const render_data::region_info& r : world->get_render_data().regions)
    expect_rect(r.rect, -1, -1, 1, 1, (*r.node->get_data())->get_name().c_str());
}

TEST_F(world_render, the_walk_starts_in_the_heros_region_when_the_camera_is_outside_its_own)
{
  // At x = 6 and z = 2, with rooms 4 wide, the hero is in r1_0, while the camera at x = -3 is
  // outside the grid. The walk then has to begin at the hero.
  entity* hero = add(new prop("HERO_PROP", 0.5f), {6, 1, 2});
  world->set_hero(0, hero);
  look({-3, 2, 2}, {1, 0, 0});
  draw();
  ASSERT_FALSE(reached().empty());
  EXPECT_EQ(reached().front(), "r1_0");
  world->set_hero(0, nullptr);
}

TEST_F(world_render, entities_are_picked_once_faded_by_distance_and_marked_rendered)
{
  // Straddling the portal between r1_0 and r2_0: listed in both regions.
  prop* wide = add(new prop("WIDE", 1.0f), {8, 2, 2});
  // Reaches only to x = 0.7, so it is wholly behind the camera at x = 1 although it shares the
  // camera's room.
  prop* behind = add(new prop("BEHIND", 0.2f), {0.5f, 2, 2});
  prop* hidden = add(new prop("HIDDEN", 0.5f), {6, 2, 2});
  hidden->set_visible(false);
  ASSERT_GE(wide->get_regions().size(), 2u);
  look({1, 2, 2}, {1, 0, 0});
  draw();
  EXPECT_EQ(wide->renders, 1) << "drawn once although listed in two reached regions";
  EXPECT_EQ(wide->last_passes, 3u);
  EXPECT_FLOAT_EQ(wide->last_alpha, 1.0f);
  EXPECT_EQ(behind->renders, 0) << "outside the view";
  EXPECT_EQ(hidden->renders, 0);
  EXPECT_TRUE(wide->get_flag(EFLAG_RENDERED)) << "the mark the frame advance reads";
  EXPECT_FALSE(behind->get_flag(EFLAG_RENDERED));
  ASSERT_EQ(world->get_render_data().entities.size(), 1u);

  // 7 away, radius 1: near = min + 1, far = max + 1.
  RenderOptimizations& options = world->get_render_options();
  options.distance_fading = true;
  struct fade_case
  {
    float min_dist, max_dist;
    int renders;
    float alpha;
  };
  // At distance 7 the rows give: near 7, far 8, alpha (8 - 7) / 1 = 1; near 6, far 8, alpha (8 -
  // 7) / 2 = 0.5; near 5, far 6, already past the far end and not drawn.
  const fade_case cases[] = {{6.0f, 7.0f, 1, 1.0f}, {5.0f, 7.0f, 1, 0.5f}, {4.0f, 5.0f, 0, 0.0f}};
  for (const fade_case& c : cases)
  {
    options.fade_min_dist = c.min_dist;
    options.fade_max_dist = c.max_dist;
    wide->renders = 0;
    draw();
    EXPECT_EQ(wide->renders, c.renders) << c.min_dist;
    // An entity that was skipped still holds the alpha of an earlier draw, so the alpha is
    // compared only when it was drawn.
    if (c.renders)
    {
      EXPECT_NEAR(wide->last_alpha, c.alpha, 1e-4f) << c.min_dist;
    }
    EXPECT_EQ(wide->get_flag(EFLAG_RENDERED), c.renders == 1) << "last frame's mark is cleared first";
  }
}

TEST_F(world_render, a_trailed_entity_reaches_its_render_unculled_until_its_trail_is_killed)
{
  // Hidden and behind the camera: only its trail takes it to the render.
  prop* wand = add(new prop("WAND", 0.2f), {0.5f, 2, 2});
  wand->set_visible(false);
  wand->activate_motion_trail(wand, 0.5f, 1, color32(255, 255, 255, 255), 255, 0.1f, 4, false);
  look({1, 2, 2}, {1, 0, 0});
  draw();
  EXPECT_EQ(wand->renders, 1);
  EXPECT_EQ(wand->last_passes, 3u);
  wand->kill_motion_trail();
  draw();
  // The count adds up over both draws, so a value still at 1 means the second draw added nothing.
  EXPECT_EQ(wand->renders, 1) << "no trail, hidden: not drawn";
}

TEST_F(world_render, a_repulsion_entity_shows_only_while_the_hero_stands_in_one_of_its_regions)
{
  prop* hero = add(new prop("HERO_PROP", 0.2f), {2, 1, 2});
  world->set_hero(0, hero);
  prop* screen = add(new prop("SCREEN", 0.5f), {6, 2, 2});
  screen->set_repulsion(true);
  look({1, 2, 2}, {1, 0, 0});
  draw();
  EXPECT_EQ(screen->renders, 0) << "the hero is in r0_0";
  // The camera stays put and r1_0 was in view all along, so only the hero's move from r0_0 to r1_0
  // can bring the entity into the picture.
  place(hero, {6, 1, 3});
  draw();
  EXPECT_EQ(screen->renders, 1);
  world->set_hero(0, nullptr);
}

TEST_F(world_render, a_point_light_is_queued_once_and_a_directional_light_only_from_the_lit_region)
{
  light_properties point_props;
  point_props.cutoff_range = 16.0f;
  light_source* point = add(new light_source(point_props, nullptr, entity_id("LAMP")), {6, 2, 2});
  // Same range and place as the point light, so the type alone explains why the two are treated
  // differently.
  light_properties sun_props = point_props;
  sun_props.type = light_properties::directional;
  light_source* sun = add(new light_source(sun_props, nullptr, entity_id("SUN")), {6, 2, 2});
  ASSERT_GE(point->get_regions().size(), 2u);
  prop* hero = add(new prop("HERO_PROP", 0.2f), {2, 1, 10});
  world->set_hero(0, hero);
  look({1, 2, 2}, {1, 0, 0});
  draw();
  // A copy of the list, which is why it has to be fetched again after the second draw.
  std::vector<light_source*> lights = world->get_render_data().lights;
  EXPECT_EQ(std::count(lights.begin(), lights.end(), point), 1);
  EXPECT_EQ(std::count(lights.begin(), lights.end(), sun), 0) << "the hero's region r0_2 is not reached";

  place(hero, {6, 1, 2});
  draw();
  lights = world->get_render_data().lights;
  EXPECT_EQ(std::count(lights.begin(), lights.end(), point), 1);
  EXPECT_EQ(std::count(lights.begin(), lights.end(), sun), 1) << "from the hero's region r1_0";
  world->set_hero(0, nullptr);
}

TEST_F(world_render, each_render_advances_the_particle_render_id_which_never_stands_at_0)
{
  look({1, 2, 2}, {1, 0, 0});
  // Two draws step over the wrap of the 32-bit counter: 0xfffffffe becomes 0xffffffff, and the
  // next step would give 0 but gives 1.
  particle_generator::particle_render_id = 0xfffffffeu;
  draw();
  EXPECT_EQ(particle_generator::particle_render_id, 0xffffffffu);
  draw();
  EXPECT_EQ(particle_generator::particle_render_id, 1u) << "0 is passed over";
}

namespace
{
// The lights of one group of a light context, newest first.
std::vector<float> point_light_xs(const vrxLightContext* ctx, int group)
{
  std::vector<float> xs;
  // The lights form a ring through the context's own node, so the walk ends when it is back there;
  // an empty group ends at once. Each group has its own next link in a node.
  for (const vrxLightNode* n = ctx->lights.next[group]; n != &ctx->lights; n = n->next[group])
    xs.push_back(n->type == vrxDirLight ? -1.0f : static_cast<const vrxPointLightInfo*>(n->info)->pos[0]);
  return xs;
}
} // namespace

TEST_F(world_render, a_lit_entity_is_drawn_with_the_nearest_lights_of_its_regions)
{
  // The entity at x 8 straddles r1_0 and r2_0; lights on both sides, one out of reach.
  prop* lit = add(new prop("LIT", 1.0f), {8, 2, 2});
  lit->create_light_set();
  lit->set_max_lights(2);
  ASSERT_GE(lit->get_regions().size(), 2u);
  light_properties near_props;
  near_props.near_range = 1.0f;
  near_props.cutoff_range = 4.0f;
  light_source* close = add(new light_source(near_props, nullptr, entity_id("CLOSE")), {9.5f, 2, 2});
  light_source* middle = add(new light_source(near_props, nullptr, entity_id("MIDDLE")), {6, 2, 2});
  light_source* farther = add(new light_source(near_props, nullptr, entity_id("FARTHER")), {11, 2, 3});
  light_properties small = near_props;
  // LIT is about 3.16 away from this light. Its range of 1.5 plus the entity's radius of 1 makes
  // 2.5, which does not reach.
  small.cutoff_range = 1.5f;
  add(new light_source(small, nullptr, entity_id("SHORT")), {5, 2, 3});
  ASSERT_TRUE(close && middle && farther);
  look({1, 2, 2}, {1, 0, 0});
  draw();
  ASSERT_EQ(lit->renders, 1);
  const std::vector<light_manager::light_rec>& chosen = lit->get_light_set()->get_light_records();
  ASSERT_EQ(chosen.size(), 2u) << "its maximum";
  EXPECT_EQ(chosen[0].light, close);
  EXPECT_EQ(chosen[1].light, middle);
  EXPECT_LT(chosen[0].dist, chosen[1].dist);
  ASSERT_TRUE(lit->last_params.Flags & vrxRenderLightContext);
  ASSERT_NE(lit->last_params.LightContext, nullptr);
  EXPECT_NE(lit->last_params.LightContext, vrxDefaultLightContext);
  // CLOSE is 1.5 away and MIDDLE 2, so CLOSE is chosen first; the context lists the newest first,
  // which puts MIDDLE's 6 ahead of CLOSE's 9.5.
  EXPECT_EQ(point_light_xs(lit->last_params.LightContext, 0), (std::vector<float>{6.0f, 9.5f}))
      << "its own context holds exactly the chosen lights";
  EXPECT_EQ(vrxCurLightContext, vrxDefaultLightContext) << "the frame's lights still go to the frame's context";

  // More allowed: the short-range light stays out, being out of reach of the entity.
  lit->set_max_lights(3);
  draw();
  EXPECT_EQ(lit->get_light_set()->get_light_records().size(), 3u);
  EXPECT_EQ(lit->get_light_set()->get_light_records()[2].light, farther);

  // A later render without the entity does not hand it last render's context.
  ++particle_generator::particle_render_id;
  // Fresh parameters, so a flag or context found in them could only have been put there by the
  // call below.
  vrxRenderParams later;
  po at;
  lit->make_render_params(1.0f, later, at);
  EXPECT_FALSE(later.Flags & vrxRenderLightContext);
  EXPECT_EQ(later.LightContext, nullptr);
}

TEST_F(world_render, an_entity_without_lights_around_it_gets_no_context_of_its_own)
{
  prop* lit = add(new prop("LIT", 0.5f), {6, 2, 2});
  lit->create_light_set();
  look({1, 2, 2}, {1, 0, 0});
  draw();
  ASSERT_EQ(lit->renders, 1);
  EXPECT_TRUE(lit->get_light_set()->get_light_records().empty());
  EXPECT_FALSE(lit->last_params.Flags & vrxRenderLightContext);
}

TEST_F(world_render, the_rendered_mark_reaches_the_next_frame_advance)
{
  // Drawn, the entity's ambient blends toward its region's; not drawn, it jumps there.
  (*node("r1_0")->get_data())->set_ambient(1.0f, 1.0f, 1.0f, 1.0f);
  prop* seen = add(new prop("SEEN", 0.5f), {6, 2, 2});
  prop* unseen = add(new prop("UNSEEN", 0.5f), {6, 2, 2});
  for (prop* p : {seen, unseen})
    p->create_light_set();
  // Both props stand at the same spot with the same kind of light set. Without the visual flag
  // this one is not drawn, which is the difference under test.
  unseen->set_flag(EFLAG_HAS_VISUAL, false);
  look({1, 2, 2}, {1, 0, 0});
  draw();
  ASSERT_TRUE(seen->get_flag(EFLAG_RENDERED));
  seen->frame_advance(0.1f);
  unseen->frame_advance(0.1f);
  EXPECT_LT(seen->get_light_set()->get_current_ambient().r, 1.0f) << "blending, as a drawn entity";
  EXPECT_FLOAT_EQ(unseen->get_light_set()->get_current_ambient().r, 1.0f);
}

TEST_F(world_render, the_sky_follows_the_view_camera_at_its_own_height)
{
  // Static so that the lambda, which captures nothing, can reach it. It is assigned separately
  // because a static's initializer runs once per process, and a repeated test would keep the old
  // camera.
  static entity* view_camera = nullptr;
  view_camera = cam;
  g_world_hooks.current_view_camera = [](int) { return view_camera; };
  auto* s = add(new sky(entity_id("SKY"), 0), {0, 50, 0});
  // The second point is above the sky's own height of 50, to show that x and z follow the camera
  // while y does not.
  for (const vector3d& at : {vector3d{1, 2, 2}, vector3d{5, 80, 7}})
  {
    look(at, {1, 0, 0});
    s->render(1.0f, 3, 1.0f);
    EXPECT_FLOAT_EQ(s->get_abs_position().x, at.x);
    EXPECT_FLOAT_EQ(s->get_abs_position().y, 50.0f);
    EXPECT_FLOAT_EQ(s->get_abs_position().z, at.z);
  }
  g_world_hooks.current_view_camera = nullptr;
}

TEST_F(world_render, the_hero_icons_are_placed_once_per_render_after_the_entities)
{
  static prop* drawn = nullptr;
  static int placed = 0;
  // Starts at -1, so a hook that was not called differs from one called before the entity was
  // drawn, which would leave 0.
  static int renders_when_placed = -1;
  drawn = add(new prop("AHEAD", 0.5f), {3, 2, 2});
  placed = 0;
  g_world_hooks.place_hero_icons = [] {
    ++placed;
    renders_when_placed = drawn->renders;
  };
  look({1, 2, 2}, {1, 0, 0});
  draw();
  g_world_hooks.place_hero_icons = nullptr;
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(renders_when_placed, 1) << "the entities are queued first";
}
