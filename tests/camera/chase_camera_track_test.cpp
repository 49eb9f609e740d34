// The chase camera on camera paths: attaching, the search that holds the distance along
// straight and curved edges, floating off the path, detaching and re-attaching, moving on
// to the next edge at a node, and the view it takes along the path.
#include "box_room.h"
#include "camera/tarnok_camera.h"
#include "core/path_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace
{
using spline_pos = path_graph_spline::spline_pos_t;

// The fixture's find_region hook answers with this one region whatever point it is asked about, so
// region lookups on a test path cannot come back null.
region_node track_region{nullptr};
// Text and seconds of each message the camera posts, in order. It sits at namespace scope because
// the hook that fills it is a lambda without captures; the fixture empties it so that nothing
// carries over between tests.
std::vector<std::pair<std::string, float>> posted;

// A hero whose bounds accept any point and leave it uncorrected, so a position the camera ends at
// comes from the path search and not from a bounds correction. The control lock is the one call it
// records.
struct test_locomotion : chase_camera_locomotion
{
  bool point_within_cam_bounds(const vector3d&) const override { return true; }
  void correct_point_within_cam_bounds(vector3d*) const override {}
  void lock_control_orientation(bool lock) override { locked = lock; }
  bool crawling() const override { return false; }
  bool grapple_zip() const override { return false; }
  bool is_transition() const override { return false; }
  bool locked = false;
};
test_locomotion hero_locomotion;

// The camera with its focus point set by the test, as the frame would settle it.
struct track_camera : tarnok_camera
{
  using tarnok_camera::tarnok_camera;
  // Writing the focus directly lets a test run the search alone, without the rest of a frame.
  void set_focus(const vector3d& f) { focus = f; }
};

// A camera path through the points: straight edges between neighbours, or one spline edge
// through them all. It holds no distance limits and does not float unless a test says so.
std::unique_ptr<path_graph> camera_path(const std::vector<vector3d>& points, bool spline)
{
  // Nodes are numbered in the order they are added, so node i is points[i]. Tests that extend the
  // graph rely on this: after four points the next two nodes are 4 and 5.
  auto g = std::make_unique<path_graph>();
  g->make_camera_path();
  for (const vector3d& p : points)
    g->add_node(p, 0);
  const int n = static_cast<int>(points.size());
  if (spline)
  {
    std::vector<int> order(points.size());
    std::iota(order.begin(), order.end(), 0);
    // The control points are handed over as node indices 0 to n - 1, which gives a single edge,
    // number 0, whatever the number of points.
    g->add_spline(n, order.data(), 0, 1.0f);
  }
  else
    for (int i = 0; i + 1 < n; ++i)
      g->add_edge(i, i + 1, 0, 1.0f);
  // This needs make_camera_path to have run: a graph without that call has no track record to
  // dereference.
  camera_track_params& t = *g->get_camera_track();
  t.detach_min_distance_squared = 0.0f;
  // Both limits are squared distances, so 1000 lets the focus be about 31.6 away before the track
  // counts as lost.
  t.detach_max_distance_squared = 1000.0f;
  t.floating = false;
  return g;
}

// Declaration order matters here: members are destroyed in reverse, so the camera goes before the
// hero it was given and both go before the registry.
struct chase_track : ::testing::Test
{
  registry_scope registry;
  entity hero{entity_id("HERO"), 0};
  track_camera cam{entity_id("CHASE"), &hero};

  chase_track()
  {
    g_path_graph_hooks.find_region = [](const vector3d&) { return &track_region; };
    g_camera_world_hooks.post_message = [](const stringx& text, float seconds) {
      posted.emplace_back(text.c_str(), seconds);
    };
    g_chase_camera_hooks.hero_locomotion = [](const entity*) -> chase_camera_locomotion* { return &hero_locomotion; };
    posted.clear();
    // The locomotion object is shared by the whole file, so a lock left by an earlier test has to
    // be undone here.
    hero_locomotion.locked = false;
  }
  ~chase_track() override
  {
    // The hooks are global and would otherwise stay set for whatever test runs next. This body
    // runs before the members are destroyed, so the camera and hero are torn down with the hooks
    // already cleared.
    g_path_graph_hooks.find_region = nullptr;
    g_camera_world_hooks.post_message = nullptr;
    g_chase_camera_hooks.hero_locomotion = nullptr;
  }

  void place(const vector3d& at, const vector3d& facing = {0, 0, 1}) { cam.set_rel_po(po(facing, {0, 1, 0}, at)); }
  // What the frame sets before the search: the distance the camera wants.
  void want(float distance)
  {
    cam.desired_distance = cam.track_distance = distance;
    // The distance is kept in two forms that have to agree: want(5) stores 5 and 25.
    cam.track_distance_sq = distance * distance;
  }
  // Rides the track as frames would: the search, then the camera at the point it found.
  void ride(const vector3d& focus)
  {
    cam.set_focus(focus);
    // A failed ASSERT returns from this helper only. The camera is then not moved, but the
    // caller's loop goes on to its next check.
    ASSERT_TRUE(cam.select_target_position());
    place(cam.desired_position);
  }
  static void expect_on(const vector3d& p, const vector3d& q, const char* what)
  {
    EXPECT_NEAR((p - q).length(), 0.0f, 1e-4f) << what;
  }
  // Measured from the point the search found, not from where the camera stands, so it holds before
  // place() has moved the camera.
  float distance_to_focus() const { return (cam.desired_position - cam.get_focus()).length(); }
};
} // namespace

TEST_F(chase_track, entering_tracked_mode_takes_the_distances_of_the_track_and_starts_on_its_first_edge)
{
  const struct
  {
    // A negative value means not set. With one of the two set the other counts as 0: 4 and -1 give
    // a record of 4 and 0 and a distance of sqrt(16 + 0) = 4, while 4 and 2 give sqrt(16 + 4).
    float xz, y;
    float record_xz, record_y, track_distance;
  } cases[] = {
      {4.0f, 2.0f, 4.0f, 2.0f, std::sqrt(20.0f)},
      {4.0f, -1.0f, 4.0f, 0.0f, 4.0f},
      {-1.0f, 3.0f, 0.0f, 3.0f, 3.0f},
      // Neither set: the record keeps what it had, the distance stays the camera's own.
      {-1.0f, -1.0f, 1.5f, 2.5f, 6.0f},
  };
  for (const auto& c : cases)
  {
    auto g = camera_path({{-10, 1, -3}, {0, 1, -3}, {10, 1, -3}}, false);
    g->get_camera_track()->xz_distance = c.xz;
    g->get_camera_track()->y_distance = c.y;
    g->get_camera_track()->correct_collision = false;
    // The camera outlives the graph of each case. Without an edge, entry starts on the first edge
    // of the new graph instead of going on from one that belonged to the last.
    cam.track_edge = nullptr;
    cam.desired_distance = 6.0f;
    camera_defining_params& r = cam.mode_params[tarnok_camera::TRACKED_MODE];
    // Each of these starts at a value that differs from what entry should write, so a field that
    // entry leaves alone shows up. The last case relies on the opposite: 1.5 and 2.5 must survive.
    r.xz_distance = 1.5f;
    r.y_distance = 2.5f;
    r.focus_offset = {1, 2, 3};
    r.shake = false;
    cam.lock_pending = true;
    place({0, 1, -3}, {1, 0, 0});
    cam.set_tracked_mode(0.7f, g.get(), true);
    EXPECT_EQ(cam.mode, tarnok_camera::TRACKED_MODE);
    EXPECT_EQ(cam.track_graph, g.get());
    EXPECT_EQ(cam.track_edge, g->get_edge(0)) << "the first edge, from its start";
    EXPECT_EQ(cam.track_pos.distance, 0.0f);
    EXPECT_EQ(cam.track_pos.section, 0);
    EXPECT_TRUE(cam.track_forced);
    EXPECT_FALSE(cam.lock_pending);
    EXPECT_FLOAT_EQ(r.xz_distance.value, c.record_xz) << c.xz << ", " << c.y;
    EXPECT_FLOAT_EQ(r.y_distance.value, c.record_y) << c.xz << ", " << c.y;
    EXPECT_FLOAT_EQ(cam.track_distance, c.track_distance) << c.xz << ", " << c.y;
    EXPECT_EQ(r.focus_offset.length2(), 0.0f);
    EXPECT_FALSE(r.collide) << "the track's correct_collision";
    EXPECT_TRUE(r.shake);
    EXPECT_EQ(r.y_euler_angle.value, cam.get_heading()) << "the heading starts from the current one";
    EXPECT_EQ(r.y_euler_angle.target, camera_heading(cam.get_abs_po().get_z_facing())) << "toward the camera's own";
    // The graph is destroyed at the end of this pass, so the camera must let go of it first.
    cam.track_graph = nullptr;
  }
}

TEST_F(chase_track, a_later_entry_goes_on_from_the_stored_edge_and_position)
{
  auto first = camera_path({{-10, 1, -3}, {0, 1, -3}, {10, 1, -3}}, false);
  auto second = camera_path({{-10, 1, 3}, {10, 1, 3}}, false);
  cam.set_tracked_mode(0.0f, first.get(), false);
  // Edge and position are set by hand to a state that entry would not choose itself, so a restart
  // at edge 0 and distance 0 would be noticed.
  cam.track_edge = first->get_edge(1);
  cam.track_pos = {3.0f, 0, 0.0f};
  cam.set_tracked_mode(0.0f, first.get(), false);
  EXPECT_EQ(cam.track_edge, first->get_edge(1)) << "the same graph";
  EXPECT_EQ(cam.track_pos.distance, 3.0f);
  // Entry replaces the graph but keeps an edge that is already set, so the edge still points into
  // the first graph. Both graphs live to the end of the test, which keeps that pointer valid.
  cam.set_tracked_mode(0.0f, second.get(), false);
  EXPECT_EQ(cam.track_edge, first->get_edge(1)) << "another graph while an edge is still set";
  EXPECT_EQ(cam.track_graph, second.get());
}

TEST_F(chase_track, no_graph_an_empty_graph_or_a_graph_without_a_track_record_gives_no_track_to_ride)
{
  place({0, 1, -3});
  want(5.0f);
  // With no graph there is no edge, and both the search and the frame step must cope with that
  // rather than dereference it.
  cam.set_tracked_mode(0.7f, nullptr, true);
  EXPECT_EQ(cam.track_edge, nullptr);
  EXPECT_TRUE(cam.select_target_position()) << "no edge: nothing to search";
  cam.critical_process_tracked(0.02f);

  path_graph empty;
  // This graph does have a track record, so it is the lack of edges that leaves nothing to start
  // on or attach to.
  empty.make_camera_path();
  cam.set_tracked_mode(0.7f, &empty, true);
  EXPECT_EQ(cam.track_edge, nullptr);
  EXPECT_FALSE(cam.try_to_attach_to_camera_path(&empty));

  // A plain path graph has edges but no camera-track record: the track is lost at once.
  path_graph plain;
  plain.add_node({-10, 1, -3}, 0);
  plain.add_node({10, 1, -3}, 0);
  plain.add_edge(0, 1, 0, 1.0f);
  // The camera stands right on this edge, so distance cannot be the reason for the refusal.
  EXPECT_FALSE(cam.try_to_attach_to_camera_path(&plain));
  // Entering is less strict than attaching: it takes the first edge even without a record, and
  // with no correct_collision to copy the mode ends up colliding. The loss comes with the next
  // frame step.
  cam.set_tracked_mode(0.7f, &plain, false);
  ASSERT_EQ(cam.track_edge, plain.get_edge(0));
  EXPECT_TRUE(cam.mode_params[tarnok_camera::TRACKED_MODE].collide);
  cam.critical_process_tracked(0.02f);
  EXPECT_EQ(cam.track_edge, nullptr);
  EXPECT_EQ(cam.mode, tarnok_camera::NORMAL_MODE);
  EXPECT_TRUE(posted.empty()) << "not a detach";
}

TEST_F(chase_track, a_camera_attaches_to_the_nearest_segment_within_reach_whose_point_is_neither_too_near_nor_too_far)
{
  const struct
  {
    const char* what;
    // The camera's x of 1 makes (1, 1, -3) the nearest point of the path. Reach is measured from
    // the camera: 2 away still attaches, 2.5 does not.
    vector3d camera, focus;
    int type;
    bool attaches;
  } cases[] = {
      {"near the path", {1, 1, -3.5f}, {0, 1, 0}, camera_track_params::DEFAULT, true},
      {"exactly the attach distance away", {1, 1, -5}, {0, 1, 0}, camera_track_params::STICKY, true},
      {"too far from the path", {1, 1, -5.5f}, {0, 1, 0}, camera_track_params::DEFAULT, false},
      {"its point too near the focus", {1, 1, -3.5f}, {1, 1, -2}, camera_track_params::DEFAULT, false},
      {"its point too far from the focus", {1, 1, -3.5f}, {1, 1, 2}, camera_track_params::DEFAULT, false},
      {"a track of state 2", {1, 1, -3.5f}, {0, 1, 0}, camera_track_params::SPECIAL, false},
  };
  for (const auto& c : cases)
  {
    auto g = camera_path({{-10, 1, -3}, {10, 1, -3}}, false);
    camera_track_params& t = *g->get_camera_track();
    // These bound the squared distance from the path point to the focus. A focus at (0, 1, 0)
    // gives 1 + 9 = 10 and fits; (1, 1, -2) gives 1, too near; (1, 1, 2) gives 25, too far.
    t.detach_min_distance_squared = 2.0f;
    t.detach_max_distance_squared = 16.0f;
    // The SPECIAL case has the same camera and focus as the first one, so the type alone makes the
    // difference.
    t.type = c.type;
    cam.track_edge = nullptr;
    place(c.camera);
    cam.set_focus(c.focus);
    EXPECT_EQ(cam.try_to_attach_to_camera_path(g.get()), c.attaches) << c.what;
    if (!c.attaches)
    {
      EXPECT_EQ(cam.track_edge, nullptr) << c.what;
      continue;
    }
    EXPECT_EQ(cam.track_edge, g->get_edge(0)) << c.what;
    // The edge starts at x = -10 and the nearest point is at x = 1, hence 11.
    EXPECT_FLOAT_EQ(cam.track_pos.distance, 11.0f) << "measured from the edge's start";
    EXPECT_EQ(cam.track_pos.section, 0);
    EXPECT_FLOAT_EQ(cam.track_pos.error, 10.0f) << "the squared distance from the focus";
  }
}

TEST_F(chase_track, the_nearest_segment_wins_and_the_position_counts_from_its_section_start)
{
  // A spline whose control points lie 4, sqrt(20) and 4 apart, and a straight edge further off.
  auto g = camera_path({{0, 1, -3}, {4, 1, -3}, {8, 1, -1}, {12, 1, -1}}, true);
  // The spline took nodes 0 to 3 and edge 0, so these are nodes 4 and 5 and the straight edge is
  // edge 1.
  g->add_node({0, 1, -2.2f}, 0);
  g->add_node({12, 1, -2.2f}, 0);
  g->add_edge(4, 5, 0, 1.0f);
  place({9, 1, -1.5f});
  cam.set_focus({9, 1, 1});
  ASSERT_TRUE(cam.try_to_attach_to_camera_path(g.get()));
  EXPECT_EQ(cam.track_edge, g->get_edge(0)) << "0.5 from the spline's third segment beats 0.7";
  EXPECT_EQ(cam.track_pos.section, 2);
  // Whole sections before the hit add up first, 4 and sqrt(20), and then the 1 from the control
  // point at x = 8 to the camera's x = 9: about 9.47 in all.
  EXPECT_NEAR(cam.track_pos.distance, 4.0f + std::sqrt(20.0f) + 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(cam.track_pos.error, 4.0f);

  // Two edges at the same distance: the first.
  auto twins = camera_path({{-10, 1, -3}, {10, 1, -3}}, false);
  twins->add_node({-10, 1, -4}, 0);
  twins->add_node({10, 1, -4}, 0);
  twins->add_edge(2, 3, 0, 1.0f);
  // Halfway between z = -3 and z = -4 both edges are 0.5 away. A later edge has to be strictly
  // nearer to replace an earlier one.
  place({0, 1, -3.5f});
  cam.set_focus({0, 1, 0});
  ASSERT_TRUE(cam.try_to_attach_to_camera_path(twins.get()));
  EXPECT_EQ(cam.track_edge, twins->get_edge(0));
}

TEST_F(chase_track, on_a_straight_edge_the_search_holds_the_distance_as_the_hero_moves_along)
{
  auto g = camera_path({{-10, 1, -3}, {10, 1, -3}}, false);
  cam.set_tracked_mode(0.0f, g.get(), false);
  // This comes after entering the mode, because entry sets track_distance itself and would
  // overwrite the wanted value.
  want(5.0f);
  place({3.5f, 1, -3});
  cam.set_focus({0, 1, 0});
  // Entry leaves the position at the path's start, x = -10. Attaching measures it again from the
  // camera, 13.5 along, so the search begins close to the fitting point at x = 4.
  ASSERT_TRUE(cam.try_to_attach_to_camera_path(g.get()));
  ASSERT_TRUE(cam.select_target_position());
  EXPECT_NEAR(cam.desired_position.x, 4.0f, 0.04f) << "5 from the focus on the path";
  EXPECT_EQ(cam.desired_position.y, 1.0f);
  EXPECT_EQ(cam.desired_position.z, -3.0f);
  EXPECT_FALSE(cam.track_floated);
  for (int frame = 1; frame <= 15; ++frame)
  {
    // The focus moves from x = 0.2 to 3, so the fitting point goes from 4.2 to 7 and stays clear
    // of the path's end at 10.
    ride({0.2f * static_cast<float>(frame), 1, 0});
    EXPECT_NEAR(distance_to_focus(), 5.0f, 0.03f) << frame;
    // With the path 3 to the side, two points are 5 from the focus, 4 ahead and 4 behind, since 16
    // + 9 = 25. The distance alone would also pass if the camera jumped to the other one; the sign
    // rules that out.
    EXPECT_NEAR(cam.desired_position.x - cam.get_focus().x, 4.0f, 0.04f) << "trailing on its side";
  }
}

TEST_F(chase_track, on_a_curved_spline_edge_the_search_holds_the_distance_on_the_curve)
{
  auto g = camera_path({{-6, 1, -3}, {-2, 1, -4.5f}, {2, 1, -4.5f}, {6, 1, -3}}, true);
  // The cast holds because the graph was built with spline set, which makes edge 0 a spline edge.
  const auto& spline = static_cast<const path_graph_spline&>(*g->get_edge(0));
  cam.set_tracked_mode(0.0f, g.get(), false);
  want(5.0f);
  place({-3.0f, 1, -4.3f});
  cam.set_focus({-0.5f, 1, 0});
  ASSERT_TRUE(cam.try_to_attach_to_camera_path(g.get()));
  for (int frame = 0; frame <= 12; ++frame)
  {
    ride({-0.5f + 0.25f * static_cast<float>(frame), 1, 0});
    EXPECT_NEAR(distance_to_focus(), 5.0f, 0.05f) << frame;
    // A copy goes into the call, so anything it changes in the position stays out of the camera's
    // own.
    spline_pos at = cam.track_pos;
    vector3d on_curve;
    spline.calculate_pos_on_spline(at, on_curve);
    EXPECT_NEAR((on_curve - cam.desired_position).length(), 0.0f, 1e-5f) << "a point of the curve";
    EXPECT_GE(cam.track_pos.section, 0);
    // Four control points bound three sections, 0 to 2.
    EXPECT_LE(cam.track_pos.section, 2);
  }
  EXPECT_GT(cam.track_pos.section, 0) << "carried on past the first section";
}

TEST_F(chase_track, a_floating_track_leaves_the_path_to_hold_the_distance_when_no_point_fits)
{
  const struct
  {
    // At 3 no point of the path is near enough, so the camera must leave it. Beyond 4 a fitting
    // point does exist: sqrt(16.81 - 16) = 0.9 to the side for 4.1 and sqrt(17.64 - 16) = 1.28 for
    // 4.2. The camera stays on the path for the first and floats for the second.
    float distance;
    bool floats;
  } cases[] = {{3.0f, true}, {4.0f, false}, {4.1f, false}, {4.2f, true}};
  for (const auto& c : cases)
  {
    // The nearest point of the path is 4 from the focus.
    auto g = camera_path({{-10, 1, -4}, {10, 1, -4}}, false);
    g->get_camera_track()->floating = true;
    cam.track_edge = nullptr;
    cam.set_tracked_mode(0.0f, g.get(), false);
    want(c.distance);
    place({0, 1, -4});
    cam.set_focus({0, 1, 0});
    // Position 10 is x = 0, the point nearest the focus, so the search starts from the closest fit
    // the path has.
    cam.track_pos = {10.0f, 0, 0.0f};
    cam.track_floated = false;
    ASSERT_TRUE(cam.select_target_position()) << c.distance;
    EXPECT_EQ(cam.track_floated, c.floats) << c.distance;
    if (c.floats)
      EXPECT_NEAR(distance_to_focus(), c.distance, 1e-4f) << "held off the path";
    else
      EXPECT_EQ(cam.desired_position.z, -4.0f) << "on the path";
    cam.track_graph = nullptr;
  }
}

TEST_F(chase_track, a_track_point_out_of_the_detach_range_re_attaches_or_lets_the_camera_go)
{
  // The camera rides a path at z = -3; a second path at z = -1 lies 2 from it.
  const struct
  {
    const char* what;
    vector3d focus;
    float distance;
    bool second_path, forced, blending;
    bool kept;
    const char* message;
  } cases[] = {
      {"too far, no other path", {4, 1, 0.5f}, 3.5f, false, false, false, false, "Detach 3.5"},
      {"too close", {4, 1, -2.5f}, 0.5f, false, false, false, false, "Detach 0.5"},
      {"too far, the second path takes it", {4, 1, 0.5f}, 3.5f, true, false, false, true, "Re-attached 3.5"},
      {"forced", {4, 1, 0.5f}, 3.5f, false, true, false, true, ""},
      {"while blending", {4, 1, 0.5f}, 3.5f, false, false, true, true, ""},
      {"in range", {4, 1, -0.5f}, 2.5f, false, false, false, true, ""},
  };
  for (const auto& c : cases)
  {
    auto g = camera_path({{-10, 1, -3}, {10, 1, -3}}, false);
    if (c.second_path)
    {
      // From the focus at z = 0.5 this path is 1.5 away, 2.25 squared, which is inside the limits
      // of 2 and 9. It is also just within attaching reach of the camera, 2 away at z = -3.
      g->add_node({-10, 1, -1}, 0);
      g->add_node({10, 1, -1}, 0);
      g->add_edge(2, 3, 0, 1.0f);
    }
    camera_track_params& t = *g->get_camera_track();
    t.detach_min_distance_squared = 2.0f;
    t.detach_max_distance_squared = 9.0f;
    cam.track_edge = nullptr;
    cam.set_tracked_mode(0.0f, g.get(), c.forced);
    cam.track_edge = g->get_edge(0);
    // Position 14 is x = 4, straight across from the focus. Its squared distance is 12.25 for a
    // focus at z = 0.5, 0.25 at z = -2.5 and 6.25 at z = -0.5; only the last lies between 2 and 9.
    cam.track_pos = {14.0f, 0, 0.0f};
    cam.blend_rate = 2.0f;
    // Time left in a blend holds back the detaching, so the out-of-range track is kept until the
    // blend is over.
    cam.blend_time_left = c.blending ? 0.25f : 0.0f;
    // The wanted distance equals the real one at the starting point. The search has no reason to
    // move along the path, and the range check alone decides the case.
    want(c.distance);
    place({4, 1, -3});
    cam.set_focus(c.focus);
    posted.clear();
    EXPECT_EQ(cam.select_target_position(), c.kept) << c.what;
    if (!c.message[0])
    {
      EXPECT_TRUE(posted.empty()) << c.what;
      EXPECT_EQ(cam.track_edge, g->get_edge(0)) << c.what;
    }
    else
    {
      ASSERT_EQ(posted.size(), 1u) << c.what;
      // rfind with a start of 0 can match at the very beginning only, so this is a prefix test.
      // The ending of the message is checked separately.
      EXPECT_EQ(posted[0].first.rfind(c.message, 0), 0u) << posted[0].first;
      EXPECT_FLOAT_EQ(posted[0].second, 2.0f);
      if (!c.kept)
      {
        const std::string end = c.focus.z > 0.0f ? " too far" : " too close";
        EXPECT_EQ(posted[0].first.substr(posted[0].first.size() - end.size()), end);
        EXPECT_EQ(cam.track_edge, nullptr) << c.what;
      }
      else
        EXPECT_EQ(cam.track_edge, g->get_edge(1)) << c.what;
    }
    cam.track_graph = nullptr;
  }
}

TEST_F(chase_track, a_lost_track_locks_the_controls_and_returns_the_camera_to_normal_mode)
{
  auto g = camera_path({{-10, 1, -3}, {10, 1, -3}}, false);
  g->get_camera_track()->detach_max_distance_squared = 9.0f;
  cam.set_tracked_mode(0.0f, g.get(), false);
  cam.track_edge = g->get_edge(0);
  cam.track_pos = {14.0f, 0, 0.0f};
  cam.desired_distance = 5.0f;
  place({4, 1, -3});
  // The focus is 8 from the path point, 64 squared against a limit of 9, and there is no other
  // edge to take over.
  cam.set_focus({4, 1, 5});
  // The frame step runs the search itself and reacts when it reports the track lost, so the lock
  // and the mode change follow from this single call.
  cam.critical_process_tracked(0.02f);
  EXPECT_EQ(cam.track_edge, nullptr);
  EXPECT_TRUE(hero_locomotion.locked);
  EXPECT_EQ(cam.mode, tarnok_camera::NORMAL_MODE);
  ASSERT_EQ(posted.size(), 1u);
}

TEST_F(chase_track, at_a_node_a_poor_fit_moves_the_camera_on_to_the_neighbouring_edge)
{
  // Along x to the corner (0, 1, -3), then away from the focus along -z; the distance wanted
  // is met 0.5 past the corner.
  const struct
  {
    const char* what;
    // Reversed, the edge runs from z = -13 to the corner, so the camera enters at its far end: the
    // point 0.5 past the corner is then at position 9.5 instead of 0.5. Moving on has to work out
    // which end the shared node is.
    bool reversed;
    float distance;
    bool moves_on;
  } cases[] = {
      {"an edge that starts at the node", false, 3.5f, true},
      {"an edge that ends at the node", true, 3.5f, true},
      {"a good fit at the corner", false, 3.0f, false},
  };
  for (const auto& c : cases)
  {
    auto g = camera_path({{-10, 1, -3}, {0, 1, -3}}, false);
    g->add_node({0, 1, -13}, 0);
    if (c.reversed)
      g->add_edge(2, 1, 0, 1.0f);
    else
      g->add_edge(1, 2, 0, 1.0f);
    const path_graph_edge* corner = g->get_edge(1);
    // The last case's graph is gone and this one may have its address: forgotten, so that the
    // camera starts on this graph's first edge.
    cam.track_graph = nullptr;
    cam.track_edge = nullptr;
    cam.set_tracked_mode(0.0f, g.get(), false);
    // This is the full length of the first edge, which puts the camera exactly on the corner node.
    // From there the focus is 3 away, a perfect fit for the last case and 0.5 short for the
    // others.
    cam.track_pos = {10.0f, 0, 0.0f};
    want(c.distance);
    place({0, 1, -3});
    cam.set_focus({0, 1, 0});
    ASSERT_TRUE(cam.select_target_position()) << c.what;
    EXPECT_EQ(cam.track_edge == corner, c.moves_on) << c.what;
    if (!c.moves_on)
    {
      expect_on(cam.desired_position, {0, 1, -3}, c.what);
      continue;
    }
    EXPECT_NEAR(cam.desired_position.x, 0.0f, 1e-5f) << "on the edge past the corner";
    EXPECT_LT(cam.desired_position.z, -3.0f) << c.what;
    EXPECT_NEAR(distance_to_focus(), c.distance, 0.05f) << c.what;
    // Riding on, the distance holds, whichever edge at the corner fits.
    for (int frame = 0; frame < 5; ++frame)
    {
      // The first edge also has a point 3.5 from the focus, at x = -sqrt(12.25 - 9), about -1.8.
      // That is why the loop checks the distance and not which edge the camera is on.
      ride({0, 1, 0});
      EXPECT_NEAR(distance_to_focus(), c.distance, 0.05f) << c.what;
    }
  }
}

TEST_F(chase_track, a_search_that_cannot_narrow_ends_instead_of_recursing_without_end)
{
  // Comparisons with NaN are false and half of infinity is still infinity, so a search that stops
  // once its window is small enough would not stop on either.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct
  {
    const char* what;
    float search, position;
    vector3d focus;
  } cases[] = {
      {"NaN search distance", nan, 10.0f, {0, 1, 0}},
      {"infinite search distance", inf, 10.0f, {0, 1, 0}},
      {"NaN position", 1.0f, nan, {0, 1, 0}},
      {"infinite position", 1.0f, inf, {0, 1, 0}},
      {"NaN focus", 1.0f, 10.0f, {nan, 1, 0}},
      {"infinite focus", 1.0f, 10.0f, {0, inf, 0}},
  };
  for (const auto& c : cases)
    for (const bool spline : {false, true})
    {
      auto g = camera_path({{-10, 1, -3}, {0, 1, -3}, {10, 1, -3}}, spline);
      g->get_camera_track()->search_distance = c.search;
      g->get_camera_track()->floating = true;
      cam.track_edge = nullptr;
      // Forced, the camera keeps its track even when the focus is at no usable distance, so losing
      // the track cannot stand in for the search ending by itself.
      cam.set_tracked_mode(0.0f, g.get(), true);
      cam.track_pos = {c.position, 0, 0.0f};
      want(5.0f);
      place({0, 1, -3});
      cam.set_focus(c.focus);
      // Under the sanitizers a search that recursed without end would overflow the stack.
      cam.select_target_position();
      cam.track_graph = nullptr;
    }

  // Not forced, a distance to the focus that is not finite is out of the detach range: the track is lost.
  {
    auto g = camera_path({{-10, 1, -3}, {10, 1, -3}}, false);
    cam.track_edge = nullptr;
    cam.set_tracked_mode(0.0f, g.get(), false);
    cam.track_pos = {10.0f, 0, 0.0f};
    cam.set_focus({nan, 1, 0});
    posted.clear();
    EXPECT_FALSE(cam.select_target_position());
    EXPECT_EQ(cam.track_edge, nullptr);
    EXPECT_EQ(posted.size(), 1u);
    cam.track_graph = nullptr;
  }

  // A window too wide for its midpoint to lie between its ends in float.
  auto g = camera_path({{-10, 1, -3}, {10, 1, -3}}, false);
  cam.set_tracked_mode(0.0f, g.get(), true);
  // Floats near 1e9 are 64 apart, so these two are neighbours and their midpoint rounds back onto
  // an end. The search has to stop there and return the end with the smaller error, lo with 1
  // against 2.
  spline_pos lo{1e9f, 0, 1.0f}, hi{std::nextafter(1e9f, 2e9f), 0, 2.0f};
  EXPECT_EQ(cam.recursive_check_pos(g->get_edge(0), lo, hi).distance, 1e9f);
}

TEST_F(chase_track, the_view_looks_at_the_hero_or_along_the_path_by_the_focus_lock)
{
  // The camera at the path's point 5 from the hero; the path runs along +x.
  const struct
  {
    const char* what;
    bool spline;
    float lock;
    vector3d focus;
    // The path's direction the lock leans toward: ahead when the hero is ahead, else behind.
    vector3d along;
  } cases[] = {
      {"no focus lock", true, 0.0f, {4, 1, 0}, {0, 0, 0}},
      {"looking down at the hero", true, 0.0f, {3, 4, 0}, {0, 0, 0}},
      {"a straight edge has no lock", false, 1.0f, {4, 1, 0}, {0, 0, 0}},
      {"locked, the hero ahead", true, 1.0f, {4, 1, 0}, {1, 0, 0}},
      {"locked, the hero behind", true, 1.0f, {-4, 1, 0}, {-1, 0, 0}},
      {"half locked", true, 0.5f, {4, 1, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases)
  {
    auto g = camera_path({{-10, 1, -3}, {0, 1, -3}, {10, 1, -3}}, c.spline);
    g->get_camera_track()->focus_lock = c.lock;
    cam.track_edge = nullptr;
    cam.set_tracked_mode(0.0f, g.get(), true);
    // Position 10 is x = 0: the middle control point of the spline, or the end of the first
    // straight edge.
    cam.track_pos = {10.0f, 0, 0.0f};
    // The square is left alone on purpose. The frame step has to derive it, which the check for 25
    // at the end confirms.
    cam.desired_distance = cam.track_distance = 5.0f;
    place({0, 1, -3});
    cam.set_focus(c.focus);
    cam.critical_process_tracked(0.02f);
    const vector3d to_hero = normalized(c.focus - cam.desired_position);
    // A zero direction in the table marks a case where the lock has no effect. The blend is not
    // normalised again: half locked, (1, 0, 0) and (0.8, 0, 0.6) mix to (0.9, 0, 0.3), whose
    // length 0.949 shortens the expected xz distance to about 4.74.
    const vector3d d = c.along.length2() == 0.0f ? to_hero : c.lock * c.along + (1.0f - c.lock) * to_hero;
    const camera_defining_params& r = cam.mode_params[tarnok_camera::TRACKED_MODE];
    EXPECT_NEAR(r.xz_distance.value, 5.0f * std::hypot(d.x, d.z), 1e-3f) << c.what;
    EXPECT_NEAR(r.y_distance.value, 5.0f * std::fabs(d.y), 1e-3f) << c.what;
    EXPECT_EQ(r.xz_distance.time_left, 0.0f) << "at once";
    EXPECT_NEAR(r.y_euler_angle.value, camera_heading(d), 1e-3f) << c.what;
    EXPECT_FLOAT_EQ(cam.track_distance_sq, 25.0f);
    cam.track_graph = nullptr;
  }
}

TEST_F(chase_track, locked_at_the_very_start_of_the_path_the_view_looks_back_along_it)
{
  auto g = camera_path({{0, 1, -3}, {5, 1, -3}, {10, 1, -3}}, true);
  g->get_camera_track()->focus_lock = 1.0f;
  cam.set_tracked_mode(0.0f, g.get(), true);
  cam.track_pos = {0.0f, 0, 0.0f};
  cam.desired_distance = cam.track_distance = 5.0f;
  place({0, 1, -3});
  // The start of the path is sqrt(16 + 9) = 5 from this focus, already the wanted distance, so the
  // search has no cause to leave position 0. The hero is toward -x, which makes the lock point
  // backward.
  cam.set_focus({-4, 1, 0});
  cam.critical_process_tracked(0.02f);
  EXPECT_FLOAT_EQ(cam.track_pos.distance, 0.001f) << "moved off the start to have a direction";
  EXPECT_NEAR(cam.desired_position.x, 0.001f, 1e-5f);
  const camera_defining_params& r = cam.mode_params[tarnok_camera::TRACKED_MODE];
  EXPECT_NEAR(r.xz_distance.value, 5.0f, 1e-3f) << "along the path, not a zero direction";
  EXPECT_NEAR(r.y_euler_angle.value, camera_heading({-1, 0, 0}), 1e-3f);
}
