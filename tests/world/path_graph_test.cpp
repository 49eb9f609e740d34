/*
 * Loads path graphs, camera tracks, path assignments and navigation meshes from scene files, and
 * queries graphs built in place. The loading tests write a scene to the fixture's disc, let the
 * world read it and compare both the graphs and the reports it gave. The query tests set a terrain
 * without a scene and fill a graph directly. Both use one level of two rooms parted by a solid
 * wall, so regions and lines of sight have known answers. Nodes and edges are named by index
 * throughout, and those indices count what the graph kept, not what the file listed.
 */
#include "core/path_graph.h"

#include "ai/ai_interface.h"
#include "world/ai_polypath.h"
#include "core/random.h"
#include "entity/entity.h"
#include "support/level_fixture.h"
#include "support/world_fixture.h"
#include "tools/path_writer.h"
#include "tools/polypath_writer.h"
#include "geometry/region.h"
#include "geometry/terrain.h"
#include "world/world_dynamics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace
{
// Gives each extension the one search folder "\", so the tests name files by their path from
// there, such as levels\walls.
const char search_paths[] = "[.TERX]\n\\\n[.PATH]\n\\\n[.TXTMESH]\n\\\n[.SCN]\n\\\n[.SIN]\n\\\n[.ENT]\n\\\n";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Empty for a null node as well as for one outside all regions, so a comparison with a room's name
// fails cleanly instead of reading through null.
std::string region_name(const path_graph_node* n)
{
  return n && n->region ? (*n->region->get_data())->get_name().c_str() : "";
}

void expect_at(const vector3d& got, const vector3d& want, const char* what = "")
{
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// A level whose terrain is two rooms with a solid wall between them: west is x in
// [-5, -1], east x in [1, 5], both [0, 4] high and [-5, 5] deep.
class path_level : public level_fixture
{
protected:
  path_level() : level_fixture(search_paths)
  {
    disc.write("levels\\walls.terx", walled_rooms_terrain().items().as_text());
    disc.write("levels\\walls.sin", "chunkend\n");
    // The two entity files are the least that makes an entity. Neither has an AI; the scene adds
    // one where a test wants it.
    disc.write("levels\\crate.ent", "NEWENT\nnode crate_node\nentity\nchunkend\n");
    disc.write("levels\\guard.ent", "NEWENT\nnode guard_node\nentity\nchunkend\n");
  }

  // The scene's header, then the entity lines (text only), then the path sections.
  std::string load(const path_sections& sections, bool binary = false, const std::string& entities = "")
  {
    // The scene names the terrain file and asks for no script. Sections follow the header in both
    // encodings, but the entity lines are text, so they are left out of a binary scene. In a text
    // scene they come before the sections because path assignments look up entities that must
    // exist by then.
    chunk_items scene;
    scene.word("walls").word("walls.terx").word("no_script");
    std::string bytes;
    if (binary)
    {
      sections.write(scene);
      bytes = scene.as_binary();
    }
    else
    {
      bytes = scene.as_text() + entities;
      chunk_items paths;
      sections.write(paths);
      bytes += paths.as_text();
    }
    disc.write("levels\\walls.scn", bytes);
    return reports_of([&] { world->load_scene(stringx("levels\\walls"), stringx("hero")); });
  }

  // A terrain without a scene, for the queries.
  void load_terrain() { world->set_the_terrain(std::make_unique<terrain>(stringx("levels\\walls.scn"))); }

  // The name is passed on as it is, with no change of case, so callers give it in upper case to
  // match what is stored.
  path_graph* graph(const char* name) { return world->get_path_graph(stringx(name)); }
};

class path_reading : public path_level, public testing::WithParamInterface<bool>
{
};

TEST_P(path_reading, graphs_come_from_the_scene_with_their_nodes_edges_and_splines)
{
  path_graph_source patrol{"patrol", {}, {}, {}, {}};
  // The flags of nodes 0 and 2 differ, 0x10 and 0x20, so the test can tell which of the two was
  // kept. The last node is far outside both rooms.
  patrol.nodes = {{{-4, 1, -4}, 0x10}, {{-4, 1, 4}}, {{-4, 1, -4}, 0x20}, {{-2, 1, 4}}, {{-2, 1, -4}}, {{3, 1, 0}},
                  {{50, 1, 0}}};
  // Node 2 repeats node 0 and adds nothing, so the indices after it count distinct nodes.
  patrol.edges = {{0, 1, 2.0f, 0x0300}, {1, 0}, {1, 2}, {2, 3, 1.5f}, {3, 0}};
  // Edge 1-0 is 0-1 again and the two-point spline 0-1 joins nodes already joined, so neither adds
  // an edge: 5 + 3 - 2 = 6. The three-point spline from 0 to 3 stays although the edge 3-0 has the
  // same ends.
  patrol.splines = {{{0, 2, 3}, 3.0f, 0x0100}, {{0, 1}}, {{3, 4}}};
  path_sections sections;
  sections.paths = {patrol};

  const std::string reports = load(sections, GetParam());
  path_graph* g = graph("PATROL");
  ASSERT_NE(g, nullptr) << reports;
  EXPECT_EQ(graph("patrol"), nullptr) << "names are stored upper-cased and found exactly";
  EXPECT_EQ(g->get_camera_track(), nullptr);
  // Seven nodes are listed and one is a repeat. The distinct ones are 0 (-4, 1, -4), 1 (-4, 1, 4),
  // 2 (-2, 1, 4), 3 (-2, 1, -4), 4 (3, 1, 0) and 5 (50, 1, 0).
  ASSERT_EQ(g->get_num_nodes(), 6);
  EXPECT_EQ(g->get_node(0)->flags, 0x10) << "the repeated node adds nothing";
  expect_at(g->get_node(2)->position, {-2, 1, 4});
  EXPECT_EQ(region_name(g->get_node(0)), "west");
  EXPECT_EQ(region_name(g->get_node(4)), "east");
  EXPECT_EQ(g->get_node(5)->region, nullptr) << "a node outside the world is kept";
  EXPECT_TRUE(contains(reports, "PATROL: a node has been placed outside of the world (50, 1, 0)")) << reports;

  // 0-1, 1-2, 2-3, 3-0, the three-point spline and the straight spline from 3 to 4.
  ASSERT_EQ(g->get_num_edges(), 6);
  const path_graph_edge* first = g->get_edge(0);
  EXPECT_FLOAT_EQ(first->weight, 2.0f);
  EXPECT_EQ(first->flags, 0x0300);
  // From z = -4 to z = 4 at the same x and y, and so along +z from a to b.
  EXPECT_FLOAT_EQ(first->length, 8.0f);
  expect_at(first->direction, {0, 0, 1});
  // The lookup takes the ends in the order 3, 0. Two edges join this pair, and the plain one,
  // listed before the spline, is the one returned.
  EXPECT_EQ(g->get_edge(g->get_node(3), g->get_node(0)), g->get_edge(3));
  EXPECT_EQ(g->get_node(0)->edges.size(), 3u) << "0-1, 3-0 and the spline that starts there";

  ASSERT_TRUE(g->get_edge(4)->is_spline());
  const auto* curve = static_cast<const path_graph_spline*>(g->get_edge(4));
  EXPECT_EQ(curve->a, g->get_node(0));
  EXPECT_EQ(curve->b, g->get_node(3));
  // Node 0 at x = -4 and node 3 at x = -2 are 2 apart in a straight line, which is what length
  // holds; total_length follows the points instead.
  EXPECT_FLOAT_EQ(curve->length, 2.0f) << "the straight part joins the ends";
  EXPECT_FLOAT_EQ(curve->weight, 3.0f);
  EXPECT_EQ(curve->node_indices, (std::vector<int>{0, 2, 3}));
  ASSERT_EQ(curve->sections.size(), 2u);
  EXPECT_FLOAT_EQ(curve->sections[0].start, 0.0f);
  // Node 0 to node 2 is 2 in x and 8 in z, so the root of 4 + 64 = 68. Node 2 to node 3 is 8 in z.
  // Each section starts where the one before ends, so the whole is about 8.25 + 8 = 16.25.
  EXPECT_FLOAT_EQ(curve->sections[0].length, std::sqrt(68.0f));
  EXPECT_FLOAT_EQ(curve->sections[1].start, std::sqrt(68.0f));
  EXPECT_FLOAT_EQ(curve->sections[1].end, std::sqrt(68.0f) + 8.0f);
  EXPECT_FLOAT_EQ(curve->total_length, std::sqrt(68.0f) + 8.0f);
  EXPECT_EQ(curve->curve.type, spline::CATMULL_ROM);
  EXPECT_EQ(curve->curve.samples.size(), 20u) << "two pieces of ten samples";
  EXPECT_EQ(g->get_node(2)->edges.size(), 2u) << "the middle node does not list the spline";

  const auto* straight = static_cast<const path_graph_spline*>(g->get_edge(5));
  ASSERT_TRUE(straight->is_spline());
  // Two points need no curve: the spline turns into a straight one with just its ends as samples.
  EXPECT_EQ(straight->curve.type, spline::STRAIGHT);
  EXPECT_EQ(straight->curve.samples.size(), 2u);
  EXPECT_TRUE(contains(reports, "Path graph PATROL: nodes 6, edges 6")) << reports;
}

TEST_P(path_reading, camera_tracks_keep_their_settings)
{
  path_graph_source track = chain_graph("cam_track", 3, {-4, 1, 0}, {1, 0, 0});
  track.splines = {{{0, 1, 2}}};
  // The second type is unknown and must not undo the first. The last pair has an unknown keyword,
  // and the settings before it must survive that. Distances for detaching are given plain and
  // stored squared, so 3 becomes 9 and 0.5 becomes 0.25.
  track.camera_track = {{"type", "special"},        {"type", "bogus"},     {"attach_distance", "", 1.5f},
                        {"detach_max_distance", "", 3}, {"detach_min_distance", "", 0.5f},
                        {"y_distance", "", 2.5f},    {"speed_limit", "", 0.25f}, {"floating", "no"},
                        {"correct_collision", "off"}, {"auto_correct", "OFF"},   {"attach_auto_correct", "on"},
                        {"zoom", "sticky"}};
  path_graph_source plain = chain_graph("CAM_PLAIN", 2, {2, 1, 0}, {1, 0, 0});
  path_sections sections;
  sections.camera_paths = {track, plain};

  const std::string reports = load(sections, GetParam());
  ASSERT_EQ(world->get_camera_path_graphs().size(), 2u) << reports;
  EXPECT_EQ(world->get_path_graph(stringx("CAM_TRACK")), nullptr) << "camera paths have their own list";
  const path_graph* g = world->get_camera_path_graph(stringx("CAM_TRACK"));
  ASSERT_NE(g, nullptr);
  const camera_track_params* p = g->get_camera_track();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, camera_track_params::SPECIAL) << "an unknown type word leaves the type";
  EXPECT_FLOAT_EQ(p->attach_distance, 1.5f);
  EXPECT_FLOAT_EQ(p->detach_max_distance_squared, 9.0f);
  EXPECT_FLOAT_EQ(p->detach_min_distance_squared, 0.25f);
  EXPECT_FLOAT_EQ(p->y_distance, 2.5f);
  EXPECT_FLOAT_EQ(p->speed_limit, 0.25f);
  EXPECT_FLOAT_EQ(p->xz_distance, 4.0f) << "unset values keep their defaults";
  EXPECT_TRUE(p->floating) << "any word but off";
  EXPECT_FALSE(p->correct_collision);
  EXPECT_FALSE(p->auto_correct);
  // This flag is off unless set, as the plain track below shows, so finding it on proves that the
  // word was read.
  EXPECT_TRUE(p->attach_auto_correct);
  // The unknown keyword reads nothing, so its value word is a keyword too.
  EXPECT_TRUE(contains(reports, "Bad keyword 'zoom' in camera_track 'CAM_TRACK' section!")) << reports;
  EXPECT_TRUE(contains(reports, "Bad keyword 'sticky' in camera_track 'CAM_TRACK' section!")) << reports;
  // Three nodes in a chain give two edges, and the spline over all three is the third.
  EXPECT_EQ(g->get_num_edges(), 3);

  const camera_track_params* defaults = world->get_camera_path_graph(stringx("CAM_PLAIN"))->get_camera_track();
  ASSERT_NE(defaults, nullptr);
  // The default distance is 2, stored squared like one read from the file.
  EXPECT_FLOAT_EQ(defaults->detach_max_distance_squared, 4.0f);
  EXPECT_FLOAT_EQ(defaults->orientation_laziness, 5.0f);
  EXPECT_TRUE(defaults->floating);
  EXPECT_FALSE(defaults->attach_auto_correct);
  EXPECT_TRUE(contains(reports, "Camera path graph CAM_TRACK: nodes 3, edges 3")) << reports;
}

// Each reading test runs once for each encoding of the same sections, so text and binary must give
// the same graph and the same reports.
INSTANTIATE_TEST_SUITE_P(encodings, path_reading, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "binary" : "text"; });

TEST_F(path_level, bad_lines_are_reported_with_the_file_and_graph_and_skipped)
{
  // Each bad line is followed by more input, so a reader that took too few or too many words would
  // go wrong on the next one. The edges and splines up to the camera block see two nodes; the
  // count in the messages is that of the moment and not of the finished graph. The first chunkend
  // at the end closes the graph and the second the whole section.
  disc.write("levels\\walls.scn", "walls walls.terx no_script\n"
                                  "paths:\n"
                                  "faulty\n"
                                  "node -4 1 -4 0\n"
                                  "node -4 1 4 0\n"
                                  "edge 0 7 1 0\n"
                                  "edge -1 1 1 0\n"
                                  "spline 1 1 0 pts 0\n"
                                  "spline 0 1 0 pts\n"
                                  "spline 3 1 0 pts 0 5 1\n"
                                  "camera_track: type sticky floating off chunkend\n"
                                  "node -2 1 0 0\n"
                                  "wobble\n"
                                  "spline 2 1 0 points 0 2\n"
                                  "node 9999999998 4 -4 0\n"
                                  "chunkend\n"
                                  "chunkend\n");
  const std::string reports =
      reports_of([&] { world->load_scene(stringx("levels\\walls"), stringx("hero")); });
  path_graph* g = graph("FAULTY");
  ASSERT_NE(g, nullptr) << reports;
  // The far node was written as 9999999998, which a float rounds to 1e+10, hence the number in the
  // message.
  for (const char* message :
       {"levels\\walls.scn: FAULTY: an edge joins node 0 to node 7, but the graph has 2 nodes; it is skipped",
        "levels\\walls.scn: FAULTY: an edge joins node -1 to node 1, but the graph has 2 nodes; it is skipped",
        "levels\\walls.scn: FAULTY: a spline edge needs two points or more, not 1; it is skipped",
        "levels\\walls.scn: FAULTY: a spline edge needs two points or more, not 0; it is skipped",
        "levels\\walls.scn: FAULTY: a spline edge lists node 5, but the graph has 2 nodes; it is skipped",
        "levels\\walls.scn: FAULTY: a node lies beyond any level's reach (1e+10, 4, -4)",
        "FAULTY: a camera_track: block belongs in a camera path only; it is read past",
        "Bad keyword 'wobble' in path 'FAULTY' section!", "Syntax error with spline edge, pts keyword is missing"})
    EXPECT_TRUE(contains(reports, message)) << message << "\n" << reports;
  EXPECT_EQ(g->get_camera_track(), nullptr) << "nothing is written through a missing record";
  EXPECT_EQ(g->get_num_nodes(), 4) << "the node after the camera block is read, and the far one kept";
  // The spline with the word points in place of pts is reported but still takes its two numbers, 0
  // and 2. By then node 2, read after the camera block, exists, so it becomes the one edge.
  ASSERT_EQ(g->get_num_edges(), 1) << "only the spline read on after its missing pts";
  EXPECT_EQ(g->get_edge(0)->a, g->get_node(0));
  EXPECT_EQ(g->get_edge(0)->b, g->get_node(2));
}

TEST_F(path_level, a_spline_cut_off_by_the_end_of_the_file_is_skipped)
{
  // The count promises a thousand million points and the file ends after two. Reading has to stop
  // with the file, and memory must not be set aside by the count. The two points would make a
  // valid edge between nodes 0 and 1, but a spline cut short is dropped whole.
  disc.write("levels\\walls.scn", "walls walls.terx no_script\npaths:\ncut\nnode -4 1 -4 0\nnode -4 1 4 0\n"
                                  "spline 1000000000 1 0 pts 0 1");
  const std::string reports =
      reports_of([&] { world->load_scene(stringx("levels\\walls"), stringx("hero")); });
  ASSERT_NE(graph("CUT"), nullptr);
  EXPECT_EQ(graph("CUT")->get_num_edges(), 0);
  EXPECT_TRUE(contains(reports, "CUT: a spline edge lists 2 of its 1000000000 points before the file ends")) << reports;
}

// A word the reader cannot take as a number stays where it is; the points stop there
// instead of reading it again for every point the count promises.
TEST_F(path_level, a_spline_whose_points_run_into_a_word_stops_there)
{
  disc.write("levels\\walls.scn", "walls walls.terx no_script\npaths:\nworded\nnode -4 1 -4 0\nnode -4 1 4 0\n"
                                  "spline 5000 1 0 pts 0 1 wobble\nnode -2 1 0 0\nchunkend\nchunkend\n");
  const std::string reports =
      reports_of([&] { world->load_scene(stringx("levels\\walls"), stringx("hero")); });
  path_graph* g = graph("WORDED");
  ASSERT_NE(g, nullptr) << reports;
  EXPECT_EQ(g->get_num_edges(), 0);
  // Two nodes come before the spline and one after it, so 3 shows that the rest of the graph was
  // still understood after the word that stopped the points.
  EXPECT_EQ(g->get_num_nodes(), 3) << "the node after the spline is read";
  EXPECT_TRUE(contains(reports, "WORDED: a spline edge lists a point that is no node number; it is skipped"))
      << reports;
  EXPECT_FALSE(contains(reports, "Integer value expected")) << "the word is not read as a number again and again";
}

TEST_F(path_level, the_world_owns_every_graph_it_points_to)
{
  path_sections sections;
  // The node counts tell graphs of one name apart: 2 or 3 for ROUTE and 2, 4 or 5 for the fly
  // path. One fly path is in lower case and counts as the same name, because names are upper-cased
  // before they are compared.
  sections.paths = {chain_graph("ROUTE", 2, {-4, 1, 0}, {1, 0, 0}), chain_graph("ROUTE", 3, {-4, 1, 1}, {1, 0, 0}),
                    chain_graph("aux_fly_path", 2, {-4, 2, 0}, {1, 0, 0}),
                    chain_graph("AUX_FLY_PATH", 4, {-4, 2, 1}, {0.8f, 0, 0}),
                    chain_graph("AUX_FLY_PATH", 5, {-4, 2, 2}, {0.5f, 0, 0}),
                    chain_graph("AUX_CRAWL_PATH", 3, {-4, 3, 0}, {1, 0, 0})};
  sections.camera_paths = {chain_graph("VIEW", 2, {-4, 1, 0}, {1, 0, 0}), chain_graph("VIEW", 3, {-4, 1, 0}, {1, 0, 0})};
  const std::string reports = load(sections);

  // Six graphs are given and three names remain: ROUTE, AUX_FLY_PATH and AUX_CRAWL_PATH.
  ASSERT_EQ(world->get_path_graphs().size(), 3u) << reports;
  EXPECT_EQ(graph("ROUTE")->get_num_nodes(), 2) << "the first of a name is kept";
  EXPECT_TRUE(contains(reports, "Path graph 'ROUTE' is listed already; the second one is dropped")) << reports;
  EXPECT_TRUE(contains(reports, "Camera path graph 'VIEW' is listed already; the second one is dropped")) << reports;
  EXPECT_EQ(world->get_camera_path_graph(stringx("VIEW"))->get_num_nodes(), 2);

  // The last auxiliary fly path wins, though only the first of its name is listed.
  EXPECT_TRUE(contains(reports, "Only one AUX_FLY_PATH allowed per level!")) << reports;
  ASSERT_NE(world->get_aux_fly_path(), nullptr);
  // The five-node graph is reached through this pointer alone, because the list holds the two-node
  // one under the same name. The world must free it apart from the list, and must not free twice
  // an auxiliary graph that is listed, as the crawl path is.
  EXPECT_EQ(world->get_aux_fly_path()->get_num_nodes(), 5);
  EXPECT_EQ(graph("AUX_FLY_PATH")->get_num_nodes(), 2);
  EXPECT_EQ(world->get_aux_crawl_path(), graph("AUX_CRAWL_PATH"));
  EXPECT_FALSE(contains(reports, "AUX_CRAWL_PATH allowed")) << reports;

  // Every graph, listed, auxiliary or in between, goes with the level; the leak checker
  // of the test build sees any that would not.
  world.reset();
  // The old world is gone before the new one is made, so the two never exist together. The global
  // pointer must then be set to the new world, as it still holds the address of the old one.
  world = std::make_unique<world_dynamics_system>();
  g_world_ptr = world.get();
  EXPECT_TRUE(world->get_path_graphs().empty());
  EXPECT_EQ(world->get_aux_fly_path(), nullptr);
}

TEST_F(path_level, assignments_give_characters_their_graph)
{
  auto* hero = new entity(entity_id("HERO"), ENTITY, EFLAG_VISIBLE);
  world->add_to_entities(hero);
  world->set_hero(0, hero);
  // The hero gets an AI, so the refusal below is for being the hero and not for lacking a brain.
  hero->create_ai_ifc();
  path_sections sections;
  sections.paths = {chain_graph("BEAT", 2, {-4, 1, 0}, {1, 0, 0})};
  // Names are matched without regard to case here, as guard and beat show. Because a refused
  // entity leaves its path name unread, the words go on as CRATE, refused; BEAT, taken for an
  // entity and refused; HERO, refused; and so on, until GUARD and nowhere are a pair again and
  // STILL and BEAT after them.
  sections.assignments = {{"guard", "beat"}, {"crate", "BEAT"}, {"HERO", "BEAT"}, {"GHOST", "BEAT"},
                          {"GUARD", "nowhere"}, {"STILL", "BEAT"}};
  sections.camera_paths = {chain_graph("TRACK", 2, {0, 2, 0}, {0, 0, 1})};
  const std::string reports = load(sections, false,
                                   "entities:\n"
                                   "entity GUARD levels\\guard pos -3 1 0 ai: locomotion: type walk chunkend "
                                   "chunkend chunkend\n"
                                   "entity CRATE levels\\crate pos -3 1 2 chunkend\n"
                                   "entity STILL levels\\crate pos -3 1 4 ai: chunkend chunkend\n"
                                   "chunkend\n");
  entity* guard = world->get_entity(stringx("GUARD"));
  ASSERT_TRUE(guard && guard->ai_ifc()) << reports;
  // GUARD is assigned twice, first to BEAT and then to a path that does not exist. The failed
  // lookup has to leave the graph in place instead of setting null.
  EXPECT_EQ(guard->ai_ifc()->get_current_path_graph(), graph("BEAT")) << "the later bad name changes nothing";
  EXPECT_EQ(hero->ai_ifc()->get_current_path_graph(), nullptr);
  ASSERT_TRUE(world->get_entity(stringx("STILL")));
  EXPECT_EQ(world->get_entity(stringx("STILL"))->ai_ifc()->get_current_path_graph(), nullptr)
      << "the graph is the locomotion's, and a brain without one keeps none";
  for (const char* message : {"levels\\walls.scn: Character 'CRATE' does not have an AI!",
                              "levels\\walls.scn: Cannot assign paths to the hero!",
                              "levels\\walls.scn: Entity 'GHOST' does not exist!",
                              "levels\\walls.scn: Path 'NOWHERE' does not exist!"})
    EXPECT_TRUE(contains(reports, message)) << message << "\n" << reports;
  // A refused entity takes no path name, so the name that follows is read as an entity.
  EXPECT_TRUE(contains(reports, "Entity 'BEAT' does not exist!")) << reports;
  // The block's "chunkend" ends it, so the sections after it are read.
  EXPECT_FALSE(contains(reports, "CHUNKEND")) << reports;
  EXPECT_NE(world->get_camera_path_graph(stringx("TRACK")), nullptr) << reports;
}

// The scene names the mesh; a second one is reported and replaces the first, whose cells leave
// the regions before it goes.
TEST_F(path_level, the_scene_loads_its_navigation_mesh_and_a_second_one_replaces_the_first)
{
  // One mesh is binary and the other text, so both encodings are read. The first grid lies within
  // the west room and the second, which starts at x = 2, in the east room, so the cell lists of
  // the regions show which mesh is in use.
  disc.write("walls.path", grid_polypath(2, 2, {-4.0f, 0.5f, -2.0f}, 1.0f).as_binary());
  disc.write("east.path", grid_polypath(3, 1, {2.0f, 0.5f, -2.0f}, 1.0f).as_text());
  disc.write("levels\\walls.scn", "walls walls.terx no_script\npaths:\npolypath walls\n"
                                   "after node -3 1 0 0 chunkend\nchunkend\n");
  std::string reports = reports_of([&] { world->load_scene(stringx("levels\\walls"), stringx("hero")); });
  ASSERT_NE(world->get_polypath(), nullptr) << reports;
  // Each square of the grid makes two cells, so 2 by 2 squares give 8. Their shared edges are the
  // 4 diagonals and the 4 sides between neighbouring squares.
  EXPECT_TRUE(contains(reports, "Polypath walls.path: cells 8, shared edges 8")) << reports;
  EXPECT_FALSE(contains(reports, "Only one")) << reports;
  ASSERT_NE(graph("AFTER"), nullptr) << "the section reads on";
  // The regions belong to the terrain and not to the mesh, so these pointers stay good while the
  // mesh is replaced.
  const region* west = *world->get_the_terrain()->find_region(stringx("west"))->get_data();
  const region* east = *world->get_the_terrain()->find_region(stringx("east"))->get_data();
  EXPECT_EQ(west->get_path_cells().size(), 8u);
  EXPECT_TRUE(east->get_path_cells().empty());

  reports = reports_of([&] { world->load_polypath(stringx("east.path")); });
  EXPECT_TRUE(contains(reports, "Only one polypath allowed per level!")) << reports;
  // 3 by 1 squares with two cells each.
  ASSERT_EQ(world->get_polypath()->get_cells().size(), 6u);
  // Regions point to the cells of a mesh, so the old cells must be taken out before it is
  // destroyed, or these lists would hold dangling pointers.
  EXPECT_TRUE(west->get_path_cells().empty()) << "the old cells have left";
  EXPECT_EQ(east->get_path_cells().size(), 6u);
}

// Queries on graphs built in the walled level.
class path_queries : public path_level
{
protected:
  // The base class has written the terrain file by the time this body runs. With no scene loaded
  // the world lists no graphs, so the tests work on their own.
  path_queries() { load_terrain(); }

  path_graph& make(const path_graph_source& s)
  {
    build_path_graph(s, g);
    return g;
  }

  // Turns a node into its index so that a failed check prints a number. Null, like a node of
  // another graph, gives -1.
  int index_of(const path_graph_node* n) const
  {
    for (int i = 0; i < g.get_num_nodes(); ++i)
      if (g.get_node(i) == n)
        return i;
    return -1;
  }

  // Belongs to the fixture and not to the world, so each test starts with an empty graph.
  path_graph g;
};

TEST_F(path_queries, the_nearest_node_by_edges_honours_line_of_sight)
{
  // The east edge is nearer to the point, but behind the wall.
  path_graph_source s{"", {}, {}, {}, {}};
  // From the point at x = -1.5 the east edge is 2.7 away and the west one 3.0. The two ends of
  // each edge are equally far from the point, so the index also shows which of two equals a search
  // prefers.
  s.nodes = {{{1.2f, 1, -3}}, {{1.2f, 1, 3}}, {{-4.5f, 1, -3}}, {{-4.5f, 1, 3}}};
  s.edges = {{0, 1}, {2, 3}};
  make(s);
  const vector3d point{-1.5f, 1, 0};
  // The second argument asks for the search by edges and the third for line of sight in the plain
  // node scan. The edge search takes the west edge although the third argument is false, so it
  // checks sight in either case.
  EXPECT_EQ(index_of(g.get_nearest_node(point, true, false)), 3) << "of equally near ends the second";
  EXPECT_EQ(index_of(g.get_nearest_node(point, false, false)), 0) << "the plain scan ignores the wall";
  // With sight the scan drops the two east nodes, and of the equal west ones it keeps the first,
  // where the edge search keeps the second.
  EXPECT_EQ(index_of(g.get_nearest_node(point, false, true)), 2);
  EXPECT_EQ(index_of(g.get_nearest_node({3, 1, 0}, true, true)), 1) << "in the east room the east edge";
}

TEST_F(path_queries, the_nearest_node_by_edges_weighs_height_differences)
{
  // Edge A lies 0.9 to the side at the point's height, edge B 0.8 overhead: B is nearer,
  // but its height difference counts against it.
  path_graph_source s{"", {}, {}, {}, {}};
  s.nodes = {{{-3, 1.8f, -2}}, {{-3, 1.8f, 2}}, {{-3.9f, 1, -2}}, {{-3.9f, 1, 2}}};
  s.edges = {{0, 1}, {2, 3}};
  make(s);
  // The answer is the second end of edge A, the one at the point's own height. By plain distance
  // edge B would win, 0.8 against 0.9.
  EXPECT_EQ(index_of(g.get_nearest_node({-3, 1, 0}, true, true)), 3);

  path_graph bare;
  bare.add_node({-4, 1, 0}, 0);
  bare.add_node({-2, 1, 0}, 0);
  // Without edges there is nothing for the edge search to measure, so it falls back to the nodes:
  // node 1 is 0.5 away and node 0 1.5. A graph with no nodes gives null.
  EXPECT_EQ(bare.get_nearest_node({-2.5f, 1, 0}, true, true), bare.get_node(1)) << "no edges: the node scan";
  EXPECT_EQ(path_graph().get_nearest_node({0, 0, 0}, true, true), nullptr);
}

TEST_F(path_queries, random_nodes_keep_their_bounds_and_repeat_from_a_seed)
{
  // Nodes 1 to 9 away from the point along the west wall, and one in the east room.
  path_graph_source s{"", {}, {}, {}, {}};
  // Node i - 1 lies i away from the point, so index and distance differ by one.
  for (int i = 1; i <= 9; ++i)
    s.nodes.push_back({{-4.5f, 1, -5.0f + static_cast<float>(i)}});
  s.nodes.push_back({{4, 1, 4}});
  make(s);
  const vector3d point{-4.5f, 1, -5};

  // Seeds the game's generator again on each call, so two calls with one seed must make the same
  // 40 choices.
  auto draws = [&](unsigned seed) {
    tarnok::srand(seed);
    std::vector<int> out;
    for (int k = 0; k < 40; ++k)
      out.push_back(index_of(g.get_random_node(point, true, 2.5f, 6.0f)));
    return out;
  };
  const std::vector<int> first = draws(7);
  // Disturbs the C library's generator between the two runs; if the graph drew from that one, the
  // runs would differ.
  std::srand(12345);
  EXPECT_EQ(draws(7), first) << "the host generator plays no part";
  const std::set<int> seen(first.begin(), first.end());
  // Distances 3, 4, 5 and 6 lie within 2.5 to 6.0, and the upper bound itself counts. They belong
  // to indices 2 to 5.
  EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5})) << "3 to 6 away, and never the east node";

  tarnok::srand(1);
  // A negative bound switches that bound off.
  for (int k = 0; k < 20; ++k)
    EXPECT_NE(g.get_random_node(point, false, -1.0f, -1.0f), nullptr) << "no bounds: always a node";
  // The furthest node, in the east room, is the root of 8.5 squared plus 9 squared away, about
  // 12.4. Nothing reaches 20, so the result is null; with a lower bound of 10 that node is the one
  // left, as the west wall ends at 9.
  EXPECT_EQ(g.get_random_node(point, false, 20.0f, -1.0f), nullptr);
  EXPECT_EQ(index_of(g.get_random_node(point, false, 10.0f, -1.0f)), 9) << "only the east node is that far";
}

// A junction J with arms to N (route 0), E (routes 0 and 1) and S (route 1, switched off
// for patrols when asked), and a dead end D beyond N.
path_graph_source junction(bool south_off)
{
  path_graph_source s{"", {}, {}, {}, {}};
  s.nodes = {{{-3, 1, 0}}, {{-3, 1, 3}}, {{-2, 1, 0}}, {{-3, 1, -3}}, {{-3, 1, 4.5f}}};
  // Each route has its own bit from 0x0100 upward: 0x0100 is route 0, 0x0200 route 1 and 0x0300
  // both. The lowest bit switches the edge off for patrols, so 0x0201 is route 1 switched off.
  s.edges = {{0, 1, 1, 0x0100}, {0, 2, 1, 0x0300}, {0, 3, 1, south_off ? 0x0201 : 0x0200}, {1, 4, 1, 0x0100}};
  return s;
}

TEST_F(path_queries, patrols_go_on_at_junctions_and_turn_back_at_dead_ends)
{
  make(junction(false));
  path_graph_node* j = g.get_node(0);
  path_graph_node* n = g.get_node(1);
  vector3d out{0, 0, 0};
  tarnok::srand(3);
  std::set<int> reached;
  for (int k = 0; k < 30; ++k)
  {
    // The arguments are the node come from, the node stood at, the result and the route, where -1
    // takes all routes. Coming from N to J leaves E and S, and the choice between them is random,
    // hence the 30 tries.
    ASSERT_TRUE(g.get_next_patrol_point(n, j, out, -1));
    reached.insert(index_of(g.get_node(out)));
  }
  EXPECT_EQ(reached, (std::set<int>{2, 3})) << "any way on but back";

  // D has the one edge to N, so the way back is taken although it is where the patrol came from.
  ASSERT_TRUE(g.get_next_patrol_point(n, g.get_node(4), out, -1));
  expect_at(out, n->position, "a dead end turns round");
  ASSERT_TRUE(g.get_next_patrol_point(j, g.get_node(2), out, 1));
  expect_at(out, j->position, "the only way on is back, on the route");
  // With no node come from, D's one edge is on route 0 and so is no use to route 1. The call fails
  // but still writes D's own position, so a caller that goes to the result stays put.
  EXPECT_FALSE(g.get_next_patrol_point(nullptr, g.get_node(4), out, 1)) << "route 1 does not reach D";
  expect_at(out, g.get_node(4)->position, "standing still");
  // Without a node to stand at there is nothing to go on from, and the call must fail without
  // reading through null.
  EXPECT_FALSE(g.get_next_patrol_point(j, nullptr, out, -1));

  // By position: the nearest nodes stand in for the points.
  ASSERT_TRUE(g.get_next_patrol_point({-3, 1, 4.3f}, {-3, 1, 2.8f}, out, 0));
  expect_at(out, j->position, "from D's side through N, route 0 goes on to J");
}

TEST_F(path_queries, patrol_routes_pick_their_edges)
{
  make(junction(true));
  path_graph_node* j = g.get_node(0);
  vector3d out{0, 0, 0};
  // Both steps have one way on, so each of the ten rounds must give the same answer; an edge let
  // in by mistake would show up by chance in one of them.
  for (int k = 0; k < 10; ++k)
  {
    ASSERT_TRUE(g.get_next_patrol_point(g.get_node(2), j, out, 0));
    expect_at(out, g.get_node(1)->position, "route 0 from E: only N");
    ASSERT_TRUE(g.get_next_patrol_point(g.get_node(1), j, out, 1));
    expect_at(out, g.get_node(2)->position, "route 1: S is switched off");
  }
  // Route numbers outside -1 to 7 match no edge. Shifting a bit by 40 or by a negative count is
  // undefined in C++, so the number has to be checked before it picks a flag bit.
  for (int route : {8, 15, 40, -2, -40})
  {
    EXPECT_FALSE(g.get_next_patrol_point(g.get_node(1), j, out, route)) << route;
    EXPECT_FALSE(g.get_nearest_patrol_point({-3, 1, 0}, out, route)) << route;
  }
}

TEST_F(path_queries, the_nearest_patrol_point_keeps_the_later_of_equals)
{
  path_graph_source s{"", {}, {}, {}, {}};
  s.nodes = {{{-3, 1, -1}}, {{-3, 1, 1}}, {{-4, 1, 0}}, {{-2, 1, 0}}, {{-4.5f, 1, 4}}};
  // The first edge is on route 0 and the second on route 1. The third is on route 0 too but
  // switched off by its lowest bit.
  s.edges = {{0, 1, 1, 0x0100}, {2, 3, 1, 0x0200}, {2, 4, 1, 0x0101}};
  make(s);
  vector3d out{0, 0, 0};
  ASSERT_TRUE(g.get_nearest_patrol_point({-3, 1, 0}, out, 0));
  expect_at(out, {-3, 1, 1}, "b of the first edge, as near as a");
  // On all routes the ends of the first two edges tie at a distance of 1. A later end replaces an
  // equal one, so the result is the second end of edge 2-3.
  ASSERT_TRUE(g.get_nearest_patrol_point({-3, 1, 0}, out, -1));
  expect_at(out, {-2, 1, 0}, "all four ends are 1 away: the last end of the last edge on");
  // Node 4 is about 0.5 away but hangs on the switched-off edge alone. Of the ends on route 0,
  // node 1 is the nearest at about 2.9.
  ASSERT_TRUE(g.get_nearest_patrol_point({-4.4f, 1, 3.5f}, out, 0));
  expect_at(out, {-3, 1, 1}, "the switched-off edge does not count");
  // No edge carries route 3, so there is no point to give.
  EXPECT_FALSE(g.get_nearest_patrol_point({-3, 1, 0}, out, 3));
}

TEST_F(path_queries, positions_along_a_spline_edge_step_one_section_at_a_time)
{
  path_graph_source s{"", {}, {}, {}, {}};
  s.nodes = {{{-4, 1, 0}}, {{-3, 1, 0}}, {{-2, 1, 0}}};
  // Node 1 is listed twice, which makes three sections of lengths 1, 0 and 1 that start at 0, 1
  // and 1.
  s.splines = {{{0, 1, 1, 2}}};
  make(s);
  const auto* e = static_cast<const path_graph_spline*>(g.get_edge(0));
  ASSERT_EQ(e->sections.size(), 3u);
  EXPECT_FLOAT_EQ(e->sections[1].length, 0.0f) << "the repeated node";
  EXPECT_FLOAT_EQ(e->total_length, 2.0f);

  path_graph_spline::spline_pos_t pos;
  // Starts at a place off the spline, so a call that wrote nothing would be noticed.
  vector3d out{9, 9, 9};
  pos.distance = 0.5f;
  e->calculate_pos_on_spline(pos, out);
  EXPECT_EQ(pos.section, 0);
  EXPECT_NEAR(out.y, 1.0f, 1e-5f);
  EXPECT_GT(out.x, -4.0f);
  EXPECT_LT(out.x, -3.0f);

  pos.distance = 1.8f;
  // The section is kept in pos between calls and moves by at most one each time. Distance 1.8
  // belongs to section 2, but from section 0 this call gets as far as section 1. That section has
  // no length, so its start is given instead of dividing by zero.
  e->calculate_pos_on_spline(pos, out);
  EXPECT_EQ(pos.section, 1) << "one step per call";
  expect_at(out, {-3, 1, 0}, "a zero-length section gives its start point");
  e->calculate_pos_on_spline(pos, out);
  EXPECT_EQ(pos.section, 2);
  EXPECT_GT(out.x, -3.0f);
  EXPECT_LT(out.x, -2.0f);

  // Going back is stepwise too: distance 0 belongs to section 0, and one call from section 2
  // reaches section 1.
  pos.distance = 0.0f;
  pos.section = 2;
  e->calculate_pos_on_spline(pos, out);
  EXPECT_EQ(pos.section, 1);
  expect_at(out, {-3, 1, 0});
}
} // namespace
