/*
 * Drives a crawler over the floor, walls, ceiling and ledge of a small room and checks the routes
 * it plans, its turns from one surface to the next and the ways it lets go. A route is a list of
 * FACE, GOTO and ZIP commands: set_destination and construct_command_list plan it, or a test
 * appends a walk by hand, and the AI's frames then carry it out. The surface a crawler clings to
 * shows in its own up direction, so the tests place it by position, facing and up, and read the up
 * direction back afterwards. Events are caught through a hook into a list that all tests share.
 */
#include "ai/ai_hooks.h"
#include "ai/ai_loco_command.h"
#include "ai/ai_locomotion_crawl.h"
#include "ai/death_ai_goal.h"
#include "ai/exploded_ai_goal.h"
#include "ai_route_fixture.h"
#include "core/chunk_file.h"
#include "core/path_graph.h"
#include "core/random.h"
#include "entity/physical_interface.h"
#include "visual/material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Used both as facings and as up directions. A crawler on the wall at x = -5 has east as its up,
// and one on the ceiling has down.
constexpr vector3d east{1.0f, 0.0f, 0.0f};
constexpr vector3d west{-1.0f, 0.0f, 0.0f};
constexpr vector3d up{0.0f, 1.0f, 0.0f};
constexpr vector3d down{0.0f, -1.0f, 0.0f};

// Not emptied by the fixture, so a test should look at the last line or clear the list first.
std::vector<std::string> event_lines;

// The room with a ledge: x from 1 to 5 raised 2.5, its face at x = 1 facing -x.
class ai_crawl : public ai_floor
{
protected:
  void SetUp() override { load(blocked_room_terrain({{{1.0f, -1.0f, -5.0f}, {5.0f, 2.5f, 5.0f}}})); }
  ~ai_crawl() override { g_ai_service_hooks.event_line = nullptr; }

  ai_locomotion_crawl* crawler(const vector3d& at, const vector3d& fwd, const vector3d& top,
                               const char* name = "CRAWLER")
  {
    auto* l = mover<ai_locomotion_crawl>(name, at);
    entity* e = l->get_my_entity();
    // The pose gives facing, up and position together. The up direction is what puts the crawler
    // on a floor, a wall or a ceiling.
    e->set_rel_po(po(fwd, top, at));
    place(e, at);
    // Crawlers turn about their own up, which takes a physics component; this one is not
    // managed, so it never finds itself without support.
    give_physics(e, false, false)->set_allow_manage_standing(false);
    e->ai_ifc()->add_goal(std::make_unique<scored_goal>(e->ai_ifc(), "BUSY", 0.5f));
    return l;
  }
  // The kinds of the commands planned for the destination.
  static std::vector<std::string> plan(ai_locomotion_crawl* l, const vector3d& dest, float radius = 1.0f)
  {
    l->set_destination(dest, radius, false, false, false);
    // Planned at once, without waiting for the frame in which a running AI would do it.
    l->construct_command_list();
    return kinds(l);
  }
  static std::vector<std::string> kinds(const ai_locomotion_crawl* l)
  {
    std::vector<std::string> out;
    for (const ai_loco_command* c : l->get_commands())
    {
      stringx t(c->get_type().unpack_string());
      // Put in capitals so that the tests compare with one spelling whatever case the type name
      // unpacks to.
      t.to_upper();
      out.emplace_back(t.c_str());
    }
    return out;
  }
  static void walk_to(ai_locomotion_crawl* l, const vector3d& dest)
  {
    // Adds a walk without the planner, so a test can choose a path the planner would not. The four
    // names are the running and walking animations for floors and for walls.
    goto_ai_loco_command* g = goto_ai_loco_command::acquire(l);
    g->setup(dest, false, 0.5f, true, stringx("RUN"), stringx("WALK"), stringx("RUN_WALL"), stringx("WALK_WALL"));
    l->append(g);
    g->going_into_service(nullptr);
  }
  // In service on a route of one walk to the point.
  static void start_walk(ai_locomotion_crawl* l, const vector3d& dest)
  {
    // The planned route is thrown away again. What stays is the destination and the locomotion in
    // service, and then the single walk takes the route's place.
    l->set_destination(dest, 0.5f, false, false, false);
    l->construct_command_list();
    l->dump_command_list(true);
    walk_to(l, dest);
  }
  // Runs the AI alone for 0.05 seconds. The world's frame, with its collision, takes no part.
  static void frame(ai_locomotion_crawl* l) { l->get_my_entity()->ai_ifc()->frame_advance(0.05f); }
  // Each text is copied into a string, since the pointer need not last beyond the call.
  void listen() { g_ai_service_hooks.event_line = [](const char* text) { event_lines.emplace_back(text); }; }

  using kinds_t = std::vector<std::string>;
};
} // namespace

TEST_F(ai_crawl, the_zip_chance_grows_with_distance_between_never_and_always)
{
  auto* l = crawler({-3.0f, 0.0f, 0.0f}, east, up);
  struct chance_case
  {
    float min, max, d, chance;
  };
  // Halfway from 5 to 50 is 27.5, which gives 0.5. The ends lie just outside 0 and 1, so a draw
  // between 0 and 1 can never tie with them. With both distances at 10 the chance jumps from never
  // to always just past 10.
  for (const chance_case c : {chance_case{5, 50, 5, -0.001f}, chance_case{5, 50, 50, 1.001f}, chance_case{5, 50, 27.5f, 0.5f},
                              chance_case{5, 50, 2, -0.001f}, chance_case{10, 10, 10, -0.001f},
                              chance_case{10, 10, 10.01f, 1.001f}})
  {
    l->min_zip_dist = c.min;
    l->max_zip_dist = c.max;
    EXPECT_NEAR(l->calc_zip_percent(c.d), c.chance, 1e-5f) << c.min << " " << c.max << " " << c.d;
  }
}

TEST_F(ai_crawl, each_pair_of_surfaces_has_its_route_pattern)
{
  // One start pose and destination with the exact list of commands expected between them.
  struct pattern_case
  {
    vector3d at, fwd, top, dest;
    bool allow_zip;
    kinds_t route;
    const char* what;
  };
  // The floor is at y = 0, the ceiling at y = 4 and the wall at x = -5. Destinations lie 0.05 off
  // their surface, as in 3.95 for the ceiling. A destination to the side, as in the first case,
  // needs no turn, while one behind, as in the second, does.
  const pattern_case cases[] = {
      {{-3, 0, 0}, east, up, {-3, 0.05f, 3}, true, {"GOTO"}, "floor to floor, near: a walk"},
      {{-3, 0, 0}, east, up, {-4.5f, 0.05f, 0}, true, {"FACE", "GOTO"}, "floor to floor behind: a turn first"},
      {{-3, 4, 0}, east, down, {-1, 0.05f, 0}, true, {"ZIP", "GOTO"}, "ceiling to floor: a zip down"},
      {{-5, 2, 0}, up, east, {-2, 0.05f, 0}, true, {"ZIP", "FACE", "GOTO"},
       "wall to floor: a zip over the target, then a turn, since it faced up the wall away from it"},
      {{-3, 0, 0}, east, up, {-3, 3.95f, 2}, true, {"ZIP", "GOTO"}, "floor to ceiling: a zip up"},
      {{-3, 0, 0}, east, up, {-4.95f, 2, 2}, true, {"ZIP", "GOTO"}, "floor to wall"},
      {{-3, 4, 0}, east, down, {-4.95f, 2, 2}, true, {"ZIP", "GOTO"}, "ceiling to wall"},
      {{-5, 2, 0}, up, east, {-3, 3.95f, 2}, true, {"ZIP", "GOTO"}, "wall to ceiling"},
      {{-3, 4, 0}, east, down, {-3, 3.95f, 3}, true, {"GOTO"}, "ceiling to ceiling, near: a walk"},
      {{-5, 2, 0}, up, east, {-4.95f, 2, 3}, true, {"GOTO"}, "wall to wall, near: a walk"},
      {{-3, 0, 0}, east, up, {-1, 3.95f, 0}, false, {"GOTO"}, "no zips: it walks"},
  };
  for (const pattern_case& c : cases)
  {
    auto* l = crawler(c.at, c.fwd, c.top);
    l->allow_zip = c.allow_zip;
    EXPECT_EQ(plan(l, c.dest), c.route) << c.what;
    // The crawlers share one name and one room. Without its AI the one just tested does nothing
    // more while the next is planned.
    l->get_my_entity()->destroy_ai_ifc();
  }
}

TEST_F(ai_crawl, a_long_floor_route_is_always_zipped_and_a_short_one_never)
{
  // The destination's random offset may put the landing under the floor: one known draw.
  tarnok::srand(1);
  auto* l = crawler({-4.0f, 0.0f, -4.0f}, east, up);
  // The route is 8 m long, past the greatest distance of 2, so the chance is over 1 and every draw
  // zips.
  l->min_zip_dist = 1.0f;
  l->max_zip_dist = 2.0f;
  EXPECT_EQ(plan(l, {-4.0f, 0.05f, 4.0f}), (kinds_t{"ZIP", "GOTO"}));
  // Now 3 m against a least distance of 20: the chance is below 0 and no draw can zip.
  l->min_zip_dist = 20.0f;
  l->max_zip_dist = 30.0f;
  EXPECT_EQ(plan(l, {-1.0f, 0.05f, -4.0f}), (kinds_t{"GOTO"}));
}

TEST_F(ai_crawl, a_trail_climbs_the_ledge_face_and_goes_round_its_edge)
{
  auto* l = crawler({0.0f, 0.0f, 0.0f}, east, up);
  // Otherwise the planner could zip up to the ledge, and there would be no trail to look at.
  l->allow_zip = false;
  // One walk to the face, one over the edge and one to the destination. The assertion also guards
  // the three indexed points and the casts to walks below.
  ASSERT_EQ(plan(l, {4.5f, 2.55f, 0.0f}), (kinds_t{"GOTO", "GOTO", "GOTO"}));
  std::vector<vector3d> points;
  for (const ai_loco_command* c : l->get_commands())
    points.push_back(static_cast<const goto_ai_loco_command*>(c)->get_dest());
  EXPECT_NEAR(points[0].x, 1.0f, 1e-3f) << "on the face";
  EXPECT_GT(points[0].y, 1.0f);
  EXPECT_LT(points[0].y, 2.5f);
  EXPECT_NEAR(points[1].y, 2.5f, 1e-3f) << "over the edge, on the top";
  EXPECT_GT(points[1].x, 1.0f);
  EXPECT_NEAR((points[2] - vector3d{4.5f, 2.55f, 0.0f}).length(), 0.0f, 1e-4f);

  std::vector<ai_locomotion_crawl::crawl_trail_pt> trail;
  // Both points are on the floor with nothing between them, so the call returns false and leaves
  // the list empty.
  EXPECT_FALSE(l->calc_crawl_trail(trail, {-3, 0, 0}, up, {-3, 0, 3}, up)) << "in plain sight: no trail";
  EXPECT_TRUE(trail.empty());
}

TEST_F(ai_crawl, a_zip_over_the_crawl_path_graph_is_preferred_to_crawling)
{
  auto aux = std::make_unique<path_graph>();
  // Three nodes in a chain, 0 to 1 to 2, from the floor near the crawler up to a point above the
  // ledge near the destination.
  disc.write("aux.txt", "node -2 0 -2 0\nnode 0 3 -2 0\nnode 3 3 2 0\nedge 0 1 1 0\nedge 1 2 1 0\nchunkend\n");
  chunk_file f;
  f.open(stringx("aux.txt"), chunk_file::text_only | 1);
  stringx label("AUX_CRAWL_PATH");
  aux->read_data(f, label);
  ASSERT_EQ(aux->get_num_nodes(), 3);
  // The world takes over the graph, so aux is empty after this. The next line checks that it can
  // be found as the crawl path.
  world->keep_path_graph(std::move(aux));
  ASSERT_NE(world->get_aux_crawl_path(), nullptr);

  auto* l = crawler({-3.0f, 0.0f, -2.0f}, east, up);
  l->force_zip_use_path = true;
  const kinds_t route = plan(l, {3.0f, 2.55f, 2.0f});
  EXPECT_TRUE(l->aux_path_was_found());
  // A turn, a walk and at least two zips. The size is asserted because the first two are read by
  // index.
  ASSERT_GE(route.size(), 4u);
  EXPECT_EQ(route[0], "FACE") << "the first node is walked to";
  EXPECT_EQ(route[1], "GOTO");
  EXPECT_GE(std::count(route.begin(), route.end(), "ZIP"), 2) << "then zips from node to node";
  // The same destination with the graph still in the world, so only this switch can account for
  // the difference.
  l->allow_zip = false;
  const kinds_t walked = plan(l, {3.0f, 2.55f, 2.0f});
  EXPECT_EQ(std::count(walked.begin(), walked.end(), "ZIP"), 0) << "without zips the graph is not used";
}

TEST_F(ai_crawl, a_new_destination_replans_in_service_unless_the_route_already_leads_there)
{
  auto* l = crawler({-3.0f, 0.0f, -3.0f}, east, up);
  // A request in service only marks the route for planning. The commands appear with the next
  // frame.
  ASSERT_TRUE(l->set_destination({-3.0f, 0.0f, 3.0f}, 1.0f, false, false, false));
  EXPECT_TRUE(l->is_replan_pending());
  frame(l);
  EXPECT_FALSE(l->is_replan_pending()) << "planned in the frame after";
  ASSERT_EQ(kinds(l), (kinds_t{"GOTO"}));
  // z = 3.5 is 0.5 from the old destination, inside its radius of 1, so the call succeeds and
  // keeps both the old route and the old destination.
  EXPECT_TRUE(l->set_destination({-3.0f, 0.0f, 3.5f}, 0.5f, false, false, false)) << "inside the old radius";
  EXPECT_FALSE(l->is_replan_pending()) << "the running route leads there: nothing changes";
  EXPECT_NEAR(l->get_destination().z, 3.0f, 1e-6f);
  // Well outside the old radius, so this one replaces the destination and asks for a new route.
  EXPECT_TRUE(l->set_destination({-4.0f, 0.0f, -4.5f}, 0.5f, false, false, false));
  EXPECT_TRUE(l->is_replan_pending());
  frame(l);
  ASSERT_FALSE(l->get_commands().empty());
  EXPECT_NEAR(static_cast<const goto_ai_loco_command*>(l->get_commands().back())->get_dest().z, -4.5f, 1e-5f)
      << "the new route leads to the new destination";
  // While driving, the crawler takes no destination and answers false.
  l->begin_drive(false);
  EXPECT_FALSE(l->set_destination({0.0f, 0.0f, 0.0f}, 0.5f, false, false, false)) << "not while driving";
}

TEST_F(ai_crawl, a_new_path_graph_plans_a_running_route_again_at_the_next_frame_once)
{
  auto* l = crawler({-3.0f, 0.0f, -3.0f}, east, up);
  start_walk(l, {-3.0f, 0.0f, 3.0f});
  // The running walk leads elsewhere than the destination, as a route planned before would.
  l->dump_command_list(true);
  // The destination stays at z = 3 while the walk ends at z = -1. Which z the last command has
  // then tells whether the route was planned again.
  walk_to(l, {-4.0f, 0.0f, -1.0f});
  // Reads the last command as a walk, so the list must not be empty. That is asserted before each
  // use.
  auto walk_z = [&] { return static_cast<const goto_ai_loco_command*>(l->get_commands().back())->get_dest().z; };
  frame(l);
  ASSERT_FALSE(l->get_commands().empty());
  EXPECT_NEAR(walk_z(), -1.0f, 1e-5f) << "without the mark the running walk goes on";

  // Only sets a mark. The next frame reads and clears it, so one change of the graph gives one new
  // plan.
  l->mark_path_changed();
  EXPECT_TRUE(l->is_path_changed());
  frame(l);
  EXPECT_FALSE(l->is_path_changed()) << "read once";
  EXPECT_FALSE(l->is_replan_pending());
  ASSERT_FALSE(l->get_commands().empty());
  EXPECT_NEAR(walk_z(), 3.0f, 1e-5f) << "the route was planned again to the destination";

  // The mark is used up here as well, so it cannot start a route later on.
  l->dump_command_list(true);
  l->mark_path_changed();
  frame(l);
  EXPECT_FALSE(l->is_path_changed());
  EXPECT_TRUE(l->get_commands().empty()) << "with no route running nothing is planned";
}

TEST_F(ai_crawl, facing_requests_make_one_facing_command_and_wait_for_a_route)
{
  auto* l = crawler({-3.0f, 0.0f, 0.0f}, east, up);
  // 0.05 to the side over 1 ahead is about 2.9 degrees, so the request counts as met without a
  // command.
  EXPECT_TRUE(l->set_facing({1.0f, 0.0f, 0.05f}, 1.0f)) << "within 5 degrees";
  EXPECT_TRUE(l->get_commands().empty());
  // A direction along the surface's normal has no part lying in the surface, so there is nothing
  // to turn to and the call refuses.
  EXPECT_FALSE(l->set_facing(up, 1.0f)) << "along the surface normal";
  EXPECT_TRUE(l->set_facing({0.0f, 0.0f, 1.0f}, 1.0f));
  EXPECT_EQ(kinds(l), (kinds_t{"FACE"}));
  // Changes the aim of the command already waiting, so requests made one after another do not pile
  // up.
  EXPECT_TRUE(l->set_facing({0.0f, 0.0f, -1.0f}, 1.0f)) << "a lone facing command is aimed again";
  EXPECT_EQ(kinds(l), (kinds_t{"FACE"}));
  // At most 40 frames of 0.05, or 2 seconds. A turn that never ends fails the next check and does
  // not hang the test.
  for (int i = 0; i < 40 && !l->get_commands().empty(); ++i)
    frame(l);
  EXPECT_TRUE(l->get_commands().empty());
  EXPECT_NEAR(l->get_my_entity()->get_abs_po().get_facing().z, -1.0f, 1e-3f);
  walk_to(l, {-3.0f, 0.0f, 4.0f});
  EXPECT_FALSE(l->set_facing({1.0f, 0.0f, 0.0f}, 1.0f)) << "a route runs";
}

TEST_F(ai_crawl, dropping_the_route_keeps_a_zip_in_flight_or_a_facing_command_at_its_head)
{
  auto* l = crawler({-3.0f, 0.0f, 0.0f}, east, up);
  zip_ai_loco_command* z = zip_ai_loco_command::acquire(l);
  z->setup(vector3d{-3.0f, 3.9f, 0.0f}, stringx(), nullptr, nullptr, 10.0f, 10.0f, true);
  l->append(z);
  walk_to(l, {0.0f, 0.0f, 0.0f});
  // With false the command at the head stays if it is such a zip or a turn, and the walk behind it
  // goes. With true the list is emptied whatever it holds.
  l->dump_command_list(false);
  EXPECT_EQ(kinds(l), (kinds_t{"ZIP"}));
  l->dump_command_list(true);
  EXPECT_TRUE(l->get_commands().empty());
  l->set_facing({0.0f, 0.0f, 1.0f}, 1.0f);
  walk_to(l, {0.0f, 0.0f, 0.0f});
  l->dump_command_list(false);
  EXPECT_EQ(kinds(l), (kinds_t{"FACE"}));
}

TEST_F(ai_crawl, walking_into_the_ledge_face_turns_onto_it_and_off_its_top_edge_turns_down_it)
{
  listen();
  auto* l = crawler({0.2f, 0.0f, 0.0f}, east, up);
  entity* e = l->get_my_entity();
  // This point lies inside the ledge, so the straight walk to it leads into the face at x = 1.
  start_walk(l, {4.0f, 0.0f, 0.0f});
  e->invalidate_frame_delta();
  frame(l);
  // The turn takes two frames here: the first finds the wall and begins it, the second ends it.
  EXPECT_TRUE(l->is_transition()) << "a wall ahead";
  ASSERT_FALSE(event_lines.empty());
  EXPECT_NE(event_lines.back().find("CRAWLER turns onto a surface (INT_TRANS)"), std::string::npos) << event_lines.back();
  frame(l);
  EXPECT_FALSE(l->is_transition()) << "without its animation it ends at once";
  // The face looks along -x, so a crawler standing on it has -x as its up.
  EXPECT_NEAR(e->get_abs_po().get_y_facing().x, -1.0f, 1e-4f) << "standing on the face";
  EXPECT_NEAR(e->get_abs_po().get_facing().y, 1.0f, 1e-4f) << "facing up it";
  l->dump_command_list(true);

  // On top of the ledge, 0.6 m from its edge at x = 1 and heading for it.
  auto* top = crawler({1.6f, 2.5f, 1.0f}, west, up);
  entity* t = top->get_my_entity();
  start_walk(top, {-3.0f, 2.5f, 1.0f});
  t->invalidate_frame_delta();
  frame(top);
  EXPECT_TRUE(top->is_transition()) << "the edge falls away ahead";
  EXPECT_NE(event_lines.back().find("(EXT_TRANS)"), std::string::npos) << event_lines.back();
  frame(top);
  // The same face as before, reached from above. The up direction agrees with the first crawler's
  // and the facing is the opposite.
  EXPECT_NEAR(t->get_abs_po().get_y_facing().x, -1.0f, 1e-4f) << "on the face below the edge";
  EXPECT_NEAR(t->get_abs_po().get_facing().y, -1.0f, 1e-4f) << "heading down it";
}

// In the world's frames, with the terrain collision taking part: the body is snapped onto the
// face at its floor offset when the turn ends, which the collision must not take for a step
// into the wall and undo (the radius of its capsule reaches past the offset).
TEST_F(ai_crawl, a_turn_onto_the_ledge_face_in_the_world_frame_keeps_the_body_on_the_face)
{
  // This test also checks that a certain line did not come. One left by another test would make it
  // fail, so the list starts empty.
  event_lines.clear();
  listen();
  install_ai_hooks();
  // Starts 0.3 above the floor, the floor offset that the idle animation below is written with.
  auto* l = crawler({0.2f, 0.3f, 0.0f}, east, up);
  l->allow_zip = false;
  entity* e = l->get_my_entity();
  // A still animation of one second, with the floor 0.3 below the root. The crawler takes its
  // distance from the surface from this.
  const std::vector<unsigned char> idle =
      write_anim(*parse_anim_desc("duration 1\nfloor 0.3\nnode - root_motion\n  position 0 0 0 0\nend\n"));
  disc.write("anims\\IDLE.anmb", std::string(idle.begin(), idle.end()));
  disc.write("anims\\CRAWLER.ani", anim_info_source{"", {{"IDLE", {{1, "idle", {}}}}}}.text());
  // Comes after both files are on the disc, since the list read here names the idle animation.
  e->create_animation_ifc()->read_anim_info_file(stringx("anims\\CRAWLER.ani"), false);
  physical_interface* phys = give_physics(e, true, false);
  // crawler() had switched this off. Here the physics must look for the support itself, because
  // losing it is what the test guards against.
  phys->set_allow_manage_standing(true);
  // Its last position is kept from here on, as a walking animation's movement would start it.
  static_cast<collision_body*>(e)->walk({0.0f, 0.0f, 0.0f});
  start_walk(l, {4.0f, 2.55f, 0.0f});
  // Ten frames, a third of a second, of the whole world and not of the AI alone.
  run(10, 1.0f / 30.0f);
  remove_ai_hooks();

  std::string lines;
  for (const std::string& line : event_lines)
    lines += line + "\n";
  EXPECT_NE(lines.find("CRAWLER turns onto a surface (INT_TRANS)"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("loses its support"), std::string::npos) << lines;
  EXPECT_FALSE(l->is_transition());
  EXPECT_TRUE(phys->is_effectively_standing());
  EXPECT_NEAR(e->get_abs_po().get_y_facing().x, -1.0f, 1e-4f) << "standing on the face";
  // The face is at x = 1 and the offset is 0.3, so the body belongs at 0.7.
  EXPECT_NEAR(e->get_abs_position().x, 0.7f, 1e-3f) << "at its floor offset from the face";
}

TEST_F(ai_crawl, a_transition_animation_with_no_time_scale_is_made_at_once)
{
  auto* l = crawler({0.2f, 0.0f, 0.0f}, east, up);
  entity* e = l->get_my_entity();
  give_animations(disc, e, {{"INT_TRANS", {{1, "int_trans", {}}}}});
  // Everything would play at a speed of 0, so a turn that waited for its animation would never
  // end.
  l->speed_modifier = 0.0f;
  start_walk(l, {4.0f, 0.0f, 0.0f});
  e->invalidate_frame_delta();
  frame(l);
  EXPECT_TRUE(l->is_transition());
  EXPECT_EQ(playing(e, 9), "") << "not left playing at a scale of 0";
  // With the animation left out, the body still has to be moved to where the new surface begins.
  EXPECT_NEAR(e->get_abs_position().x, 0.0f, 1e-4f) << "put at the start of the new surface";
  frame(l);
  EXPECT_FALSE(l->is_transition());
}

TEST_F(ai_crawl, losing_the_support_drops_the_route_and_stands_the_character_up_to_fall)
{
  listen();
  auto* l = crawler({-3.0f, 0.0f, 0.0f}, east, up);
  entity* e = l->get_my_entity();
  physical_interface* phys = give_physics(e, true, false);
  phys->set_allow_manage_standing(true);
  start_walk(l, {-3.0f, 0.0f, 4.0f});
  frame(l);
  // Carried off into the air, where the physics finds nothing under it.
  place(e, {-3.0f, 2.0f, 0.0f});
  // Called by hand, because frame() runs the AI and not the physics. It finds nothing below and
  // takes the standing state away.
  phys->manage_standing(false);
  ASSERT_FALSE(phys->is_effectively_standing());
  // Makes sure there is a route to drop when the frame notices the loss.
  walk_to(l, {-3.0f, 2.0f, 4.0f});
  frame(l);
  EXPECT_TRUE(l->get_commands().empty());
  EXPECT_FALSE(l->is_in_service());
  EXPECT_NEAR(e->get_abs_po().get_y_facing().y, 1.0f, 1e-4f) << "upright";
  // Gravity has to be on again, or the upright body would hang in the air.
  EXPECT_TRUE(phys->is_flagged(physical_interface::GRAVITY));
  ASSERT_FALSE(event_lines.empty());
  EXPECT_NE(event_lines.back().find("CRAWLER loses its support and falls"), std::string::npos);
}

TEST_F(ai_crawl, detach_lets_go_of_a_wall_and_leaves_a_floor_alone_unless_the_flag_asks)
{
  auto* l = crawler({-5.0f, 2.0f, 0.0f}, up, east);
  entity* e = l->get_my_entity();
  physical_interface* phys = give_physics(e, true, false);
  walk_to(l, {-5.0f, 3.0f, 0.0f});
  // Letting go of a wall does three things: the route goes, the body is turned upright and gravity
  // comes on.
  l->detach();
  EXPECT_TRUE(l->get_commands().empty());
  EXPECT_NEAR(e->get_abs_po().get_y_facing().y, 1.0f, 1e-4f);
  EXPECT_TRUE(phys->is_flagged(physical_interface::GRAVITY));

  // The first detach left gravity on. It is switched off so that the last check shows the later
  // call turning it on.
  phys->set_gravity(false);
  walk_to(l, {-3.0f, 0.0f, 0.0f});
  // The body has been upright since the first detach, so it now counts as being on a floor.
  l->detach();
  EXPECT_FALSE(l->get_commands().empty()) << "on a floor: nothing happens";
  // With this flag set, detach lets go on a floor as well.
  e->ai_ifc()->set_flag(0x200000, true);
  l->detach();
  EXPECT_TRUE(l->get_commands().empty());
  EXPECT_TRUE(phys->is_flagged(physical_interface::GRAVITY));
}

TEST_F(ai_crawl, a_crawler_that_dies_or_is_blown_away_lets_go_of_its_wall)
{
  const struct
  {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    std::unique_ptr<ai_goal> (*make)(ai_interface*);
  } cases[] = {
      {"DYING", [](ai_interface* ai) -> std::unique_ptr<ai_goal> { return std::make_unique<death_ai_goal>(ai); }},
      {"BLOWN",
       [](ai_interface* ai) -> std::unique_ptr<ai_goal> { return std::make_unique<exploded_ai_goal>(ai); }},
  };
  // Without a physics component the goals stand no one up themselves: the crawl's letting go
  // does.
  float z = -2.0f;
  for (const auto& c : cases)
  {
    const vector3d at{-5.0f, 2.0f, z};
    z += 2.0f;
    // Built by hand and not with crawler(), which would add the physics component this test must
    // do without.
    auto* l = mover<ai_locomotion_crawl>(c.what, at);
    entity* e = l->get_my_entity();
    e->set_rel_po(po(up, east, at));
    place(e, at);
    walk_to(l, {-5.0f, 3.0f, at.z});
    // The AI owns the goal from here on, and the pointer returned only borrows it.
    ai_goal* g = e->ai_ifc()->add_goal(c.make(e->ai_ifc()));
    g->going_into_service();
    EXPECT_TRUE(l->get_commands().empty()) << c.what;
    EXPECT_NEAR(e->get_abs_po().get_y_facing().y, 1.0f, 1e-4f) << c.what << ": upright";
  }
}

namespace
{
int zip_materials_made = 0;
int zip_materials_freed = 0;

// Stands in for the game's material maker. The function that frees a material travels with it, so
// freeing does not need the hook.
ai_service_hooks::owned_material counted_zip_material(const stringx&)
{
  ++zip_materials_made;
  return {new mat_fac, [](mat_fac* m) {
            ++zip_materials_freed;
            delete m;
          }};
}
} // namespace

TEST_F(ai_crawl, the_crawl_frees_its_zip_material_itself_even_after_the_hooks_have_gone)
{
  // The counters are at namespace level and keep their values between runs, so they are set back
  // first.
  zip_materials_made = zip_materials_freed = 0;
  g_ai_service_hooks.make_zip_material = counted_zip_material;
  auto* l = crawler({-3.0f, 0.0f, 0.0f}, east, up);
  // Two names in one file, as each chunk handled below takes one of them.
  disc.write("textures.txt", "web_a web_b\n");
  chunk_file f;
  f.open(stringx("textures.txt"), chunk_file::text_only | 1);
  l->handle_chunk(f, stringx("zipline_texture"));
  l->handle_chunk(f, stringx("zipline_texture"));
  EXPECT_EQ(zip_materials_made, 2);
  EXPECT_EQ(zip_materials_freed, 1) << "the first goes when the second comes";
  ASSERT_NE(l->get_zip_material(), nullptr);
  // The game takes its hooks away before it unloads the level.
  g_ai_service_hooks.make_zip_material = nullptr;
  // Destroys the crawl together with the material it holds. l must not be used after this.
  l->get_my_entity()->ai_ifc()->set_locomotion(nullptr);
  EXPECT_EQ(zip_materials_freed, 2);
}

// A zip hook read into the entity its own file makes: the hook, copied from that file's
// template, is a crawler with the same hook, whose hook is refused with a report instead of
// making hooks without end.
TEST_F(ai_crawl, a_zip_hook_that_is_a_crawler_with_a_hook_of_its_own_is_made_once)
{
  // The template itself has no AI. The crawl is added only by the second file, whose hook names
  // this same template.
  disc.write("lv\\hooky.ent", "NEWENT\nnode hooky\nentity\nchunkend\n");
  disc.write("lv\\crawl.enx", "ai:\nlocomotion: type crawl zip_hook lv\\hooky chunkend\nchunkend\n");
  entity* e = maker.create_entity_or_subclass(stringx("lv\\hooky"), entity_id("HOOKY"), po_identity_matrix,
                                              stringx(), 0, nullptr);
  ASSERT_NE(e, nullptr);
  chunk_file f;
  f.open(stringx("lv\\crawl.enx"), 1);
  // Reading makes the crawl, the crawl makes its hook from the template, and the hook is a crawler
  // with a hook again. The refusal at that second level ends the chain.
  const std::string reports = reports_of([&] { e->read_enx(f); });
  f.close();
  EXPECT_NE(reports.find("zip hook lv\\hooky: the hook being made has a zip hook of its own"), std::string::npos)
      << reports;
  // An entity without an AI gives a null pointer, and so does another kind of locomotion. The
  // assertion below covers both.
  const auto* l = dynamic_cast<const ai_locomotion_crawl*>(e->ai_ifc() ? e->ai_ifc()->get_locomotion() : nullptr);
  ASSERT_NE(l, nullptr) << reports;
  // Only the hook's own hook was refused. The one the file asked for is there.
  EXPECT_NE(l->get_zip_hook(), nullptr) << reports;
}
