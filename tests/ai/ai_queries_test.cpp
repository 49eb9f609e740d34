/*
 * Checks the questions a brain asks about the world around it: where to take cover or lie in
 * ambush, whom or which marker to pick, what a shot strikes, how to jump and where to look after
 * being hurt. Each test sets out characters, boxes and path nodes in a small room and compares the
 * answer with a position worked out by hand. Several queries choose at random, so these are asked
 * many times and the set of answers is compared, or the generator is seeded again and its draws
 * replayed. Outputs often start with a marker value, to show whether a failed query wrote to them.
 */
#include "behaviour_level.h"

#include "ai/ai_cover.h"
#include "ai/ai_locomotion_walk.h"
#include "ai/ai_point_search.h"
#include "core/path_graph.h"
#include "core/random.h"
#include "entity/entity_collision_tests.h"
#include "entity/physical_interface.h"
#include "items/gun.h"
#include "entity/visual_item.h"
#include "geometry/collision_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The zero in y cancels the random height, so the drawn points stay level with their centre.
const vector3d horizontal{1.0f, 0.0f, 1.0f};

class ai_queries : public behaviour_level
{
protected:
  // The walking locomotion of the character, given the graph of the text's nodes.
  void graph_for(entity* e, const std::string& nodes)
  {
    // The locomotion comes first, since a brain without one has no graph to search. It replaces
    // any locomotion the brain had.
    ai_interface* ai = e->ai_ifc();
    ai->set_locomotion(std::make_unique<ai_locomotion_walk>(ai));
    give_graph(e, nodes);
  }
  // The points a query gives over many draws.
  template <class F>
  static std::set<std::string> outcomes(F&& query, int draws = 200)
  {
    // With equally likely answers 200 draws practically never miss one: for three answers the
    // chance is about 3 * (2/3)^200. That makes comparing the whole set reliable.
    std::set<std::string> seen;
    for (int i = 0; i < draws; ++i)
      seen.insert(key(query()));
    return seen;
  }
  // Rounding to two decimals makes points that differ only by rounding error the same entry, and
  // text can be ordered in a set.
  static std::string key(const vector3d& p)
  {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", static_cast<double>(p.x), static_cast<double>(p.y),
                  static_cast<double>(p.z));
    return text;
  }
  static std::string name_of(const ai_interface* ai) { return ai ? ai->get_my_entity()->get_name().c_str() : "none"; }
};

void expect_near(const vector3d& got, const vector3d& want, const char* what, float tolerance = 1e-3f)
{
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}
} // namespace

TEST(cover_pair, compare_orders_by_the_criteria_and_any_other_makes_all_equal)
{
  // This one has the smaller distance and the larger last value, so a criterion and its reverse
  // give opposite signs: 1 and 2 put it first, 0 and 3 last.
  const cover_pair near_good{{0, 0, 0}, 1.0f, 5.0f};
  const cover_pair far_bad{{0, 0, 0}, 4.0f, 2.0f};
  const struct
  {
    int criteria;
    int want;
  } cases[] = {{0, 1}, {1, -1}, {2, -1}, {3, 1}, {4, 0}, {-1, 0}};
  for (const auto& c : cases)
  {
    cover_pair::compare_criteria = c.criteria;
    EXPECT_EQ(cover_pair::compare(&near_good, &far_bad), c.want) << c.criteria;
    // Swapping the two must flip the sign, and an element must equal itself, or a sort using this
    // comparison would have no consistent order.
    EXPECT_EQ(cover_pair::compare(&far_bad, &near_good), -c.want) << c.criteria;
    EXPECT_EQ(cover_pair::compare(&near_good, &near_good), 0) << c.criteria;
  }
  // The criterion is static and outlives the test, so it goes back to 1, ascending distance.
  cover_pair::compare_criteria = 1;
}

TEST_F(ai_queries, cover_lies_one_unit_behind_the_far_side_of_the_only_cover_entity_that_counts)
{
  entity* me = character("ME", {0, 0, 0}, evil_1, all_good);
  // Every candidate but CRATE fails for one reason: this is the asking character itself, PLAIN is
  // an ordinary prop, GLASS can be seen through and HIDDEN is invisible.
  me->set_ext_flag(EXFLAG_COVER, true);
  cover_box("CRATE", {0, 1, 2});
  add_prop("PLAIN", {2, 1, 0.5f}, {0.5f, 0.5f, 0.5f});
  cover_box("GLASS", {-2, 1, 0.5f})->set_ext_flag(EXFLAG_AI_SEE_THRU, true);
  cover_box("HIDDEN", {1.5f, 1, -1.5f})->set_visible(false);
  // The line from here through the crate runs along +z. The crate reaches 0.5 from its centre, so
  // its far face is at z = 2.5 and the cover one unit beyond, at 3.5.
  const vector3d threat{0, 1, -4};
  // The choice is random, so one right answer would not prove that the other candidates are out.
  for (int i = 0; i < 10; ++i)
  {
    vector3d out;
    ASSERT_TRUE(me->ai_ifc()->find_cover_pt(threat, out));
    expect_near(out, {0, 1, 3.5f}, "behind the crate's far face, away from the threat");
  }
}

TEST_F(ai_queries, cover_behind_a_capsule_lies_out_of_its_far_side)
{
  entity* me = character("ME", {0, 0, 0}, evil_1, all_good);
  collision_body* barrel = add_body("BARREL", {0, 1, 2}, 0.5f, 1.0f);
  auto* cap = static_cast<collision_capsule*>(barrel->get_colgeom());
  cap->set_capsule({{0, -0.3f, 0}, {0, 0.3f, 0}, 0.5f});
  // The capsule was changed in the body's own space; this brings its world position up to date
  // before anything is cast against it.
  cap->xform(barrel->get_abs_po());
  barrel->set_ext_flag(EXFLAG_COVER, true);
  vector3d out;
  ASSERT_TRUE(me->ai_ifc()->find_cover_pt({0, 1, -4}, out));
  expect_near(out, {0, 1, 3.5f}, "the capsule's outward normal, not the one back along the cast");

  // Takes the barrel out of the choice, leaving STANDING as the only cover.
  barrel->set_ext_flag(EXFLAG_COVER, false);
  // The core of this capsule runs from 0.4 to 1.4 above its base, with its middle at 0.9. The
  // threat is at that height, so the cast is level and leaves at z = 2.4, one unit short of the
  // expected point.
  add_body("STANDING", {2, 0, 2}, 0.4f, 1.8f)->set_ext_flag(EXFLAG_COVER, true);
  ASSERT_TRUE(me->ai_ifc()->find_cover_pt({2, 0.9f, -4}, out));
  expect_near(out, {2, 0.9f, 3.4f}, "a capsule standing on its base: cast from the middle of its core");
}

TEST_F(ai_queries, without_cover_entities_or_a_path_graph_there_is_no_cover_and_out_is_untouched)
{
  entity* me = character("ME", {0, 0, 0}, evil_1, all_good);
  vector3d out{7, 7, 7};
  EXPECT_FALSE(me->ai_ifc()->find_cover_pt({0, 1, -4}, out));
  expect_near(out, {7, 7, 7}, "untouched");
  // The graph exists now, but its one node lies in plain view of the threat, so the answer must
  // still be no.
  graph_for(me, "node 3 1 3 0\n");
  EXPECT_FALSE(me->ai_ifc()->find_cover_pt({0, 1, -4}, out)) << "the only node sees the threat";
  expect_near(out, {7, 7, 7}, "untouched");
}

TEST_F(ai_queries, cover_is_drawn_among_the_four_best_scores_and_between_both_of_two)
{
  entity* me = character("ME", {0, 0, 0}, evil_1, all_good);
  const vector3d threat{0, 1, -4.5f};
  // Crates on a row behind the character, nearer ones scoring better.
  cover_box("C1", {-3, 1, 1});
  cover_box("C2", {3, 1, 1});
  ai_interface* ai = me->ai_ifc();
  auto draw = [&] {
    vector3d out;
    EXPECT_TRUE(ai->find_cover_pt(threat, out));
    return out;
  };
  EXPECT_EQ(outcomes(draw).size(), 2u) << "two candidates: either";

  // With these there are seven crates. C7's centre is nearer the character than C1's, 3 against
  // about 3.2, but the points behind them, measured along the floor, are the other way round:
  // about 4.5 against 4.1. That is why C1 and C2 belong to the four and C7 does not.
  const float xs[] = {-4.0f, -1.0f, 1.0f, 4.0f, 0.0f};
  const char* names[] = {"C3", "C4", "C5", "C6", "C7"};
  for (int i = 0; i < 5; ++i)
    cover_box(names[i], {xs[i], 1, i == 4 ? 3.0f : -2.0f});
  // The crates nearest the character: the two at z = -2 beside it and the two at z = 1.
  std::vector<std::string> allowed;
  for (const vector3d c : {vector3d{-1, 1, -2}, vector3d{1, 1, -2}, vector3d{-3, 1, 1}, vector3d{3, 1, 1}})
  {
    // Works out the expected point apart from the code under test. The ray from the threat through
    // the centre leaves the box where its larger component has gone 0.5, and the cover is one unit
    // out along that face's normal. For the crate at (1, -2) the ray runs as 1 to 2.5, leaves at
    // (1.2, -1.5) and gives (1.2, -0.5).
    vector3d dir = normalized(c - threat);
    const float t = (0.5f / std::max(std::fabs(dir.x), std::fabs(dir.z)));
    const bool x_face = std::fabs(dir.x) > std::fabs(dir.z);
    vector3d hit = c + dir * t;
    vector3d normal = x_face ? vector3d{dir.x > 0 ? 1.0f : -1.0f, 0, 0} : vector3d{0, 0, dir.z > 0 ? 1.0f : -1.0f};
    allowed.push_back(key(hit + normal));
  }
  // More draws than usual, since each of the four must turn up at least once.
  const std::set<std::string> seen = outcomes(draw, 400);
  EXPECT_EQ(seen.size(), 4u);
  for (const std::string& s : seen)
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), s), allowed.end()) << s << " is not one of the four best";
}

TEST_F(ai_queries, without_cover_entities_the_path_nodes_hidden_from_the_threat_give_cover)
{
  entity* me = character("ME", {0, 0, 0}, evil_1, all_good);
  // Stands between the threat and the first node only. The line to the node at x = 3 crosses z = 0
  // at x = 1.5, well clear of the wall, and the third node is on the threat's own side.
  add_prop("WALL", {-3, 1, 0}, {1.5f, 1.0f, 0.2f});
  graph_for(me, "node -3 1 1 0\nnode 3 1 1 0\nnode 0 1 -2 0\n");
  std::set<std::string> seen = outcomes([&] {
    vector3d out;
    EXPECT_TRUE(me->ai_ifc()->find_cover_pt({-3, 1, -3}, out));
    return out;
  });
  EXPECT_EQ(seen, std::set<std::string>{key({-3, 1, 1})}) << "only the node behind the wall";
}

TEST_F(ai_queries, ambush_points_follow_the_flags_orders_and_bounds)
{
  entity* me = character("ME", {0, 0, 0}, evil_1, all_good);
  vector3d out{7, 7, 7};
  EXPECT_FALSE(me->ai_ifc()->find_ambush_pt(0x8, {0, 0, 0}, out, -1, -1)) << "no locomotion, no graph";
  // Nodes at 1, 2, 3, 4 and 4.5 from the character along +x; one more behind a wall.
  graph_for(me, "node 1 0.5 0 0\nnode 2 0.5 0 0\nnode 3 0.5 0 0\nnode 4 0.5 0 0\nnode 4.5 3.5 0 0\n"
                 "node -3 0.5 3 0\n");
  // Hides the node at (-3, 3). At about 4.3 from the character it would otherwise be among the
  // three farthest.
  add_prop("WALL", {-2.5f, 1, 1.5f}, {1.5f, 1.5f, 0.2f});
  ai_interface* ai = me->ai_ifc();
  // Each draw starts from (7, 7, 7), so a search that failed would show up as a point that belongs
  // to no node. A bound of -1 sets no limit.
  auto ambush = [&](unsigned flags, const vector3d& target, float lo, float hi) {
    return outcomes([&] {
      vector3d p{7, 7, 7};
      ai->find_ambush_pt(flags, target, p, lo, hi);
      return p;
    });
  };
  using points = std::set<std::string>;
  EXPECT_EQ(ambush(0x8, {0, 0, 0}, -1, -1), (points{key({1, 0.5f, 0}), key({2, 0.5f, 0}), key({3, 0.5f, 0})}))
      << "the three nearest in sight";
  EXPECT_EQ(ambush(0x10, {0, 0, 0}, -1, -1), (points{key({4.5f, 3.5f, 0}), key({4, 0.5f, 0}), key({3, 0.5f, 0})}))
      << "no ordering bit: the farthest";
  // With their height of 0.5 the nodes at x = 2 and 3 are about 2.1 and 3.0 away and pass; those
  // at 1 and 4 are about 1.1 and 4.0 away and do not.
  EXPECT_EQ(ambush(0x8, {0, 0, 0}, 1.5f, 3.5f), (points{key({2, 0.5f, 0}), key({3, 0.5f, 0})})) << "within the bounds";
  const points low{key({1, 0.5f, 0}), key({2, 0.5f, 0}), key({3, 0.5f, 0}), key({4, 0.5f, 0})};
  // Four nodes tie for three places, and which one drops out depends on the sort, so only the
  // number and the membership are checked. The raised node is 3.5 up and must not appear.
  const points level = ambush(0x1 | 0x2, {0, 0, 0}, -1, -1);
  EXPECT_LE(level.size(), 3u) << "vertical distance: the four low nodes tie; three of them can be drawn";
  for (const std::string& p : level)
    EXPECT_EQ(low.count(p), 1u) << p;
  // Keys: distance to the target times distance to the character, 1 and 3 tying.
  EXPECT_EQ(ambush(0x48, {4, 0, 0}, -1, -1), (points{key({4, 0.5f, 0}), key({1, 0.5f, 0}), key({3, 0.5f, 0})}))
      << "near both the target and the character";
  // Unlike -1, a bound of 0 is a real limit.
  EXPECT_FALSE(ai->find_ambush_pt(0x8, {0, 0, 0}, out, -1, 0)) << "a maximum of 0 rejects every node";
  EXPECT_EQ(cover_pair::compare_criteria, 1) << "left at ascending distance";
}

TEST_F(ai_queries, points_near_a_centre_keep_its_height_for_a_flat_scale_and_stop_off_what_they_hit)
{
  character("ME", {0, 0, 0}, evil_1, all_good);
  for (unsigned seed : {1u, 7u, 99u})
  {
    // Replays the draws: the same seed is set once to work out the answer and again before the
    // call. The number and order of the draws must match the function's, so the one for y is taken
    // and dropped although its scale is 0.
    tarnok::srand(seed);
    const float sx = 2.0f * tarnok::random() - 1.0f;
    tarnok::random();
    const float sz = 2.0f * tarnok::random() - 1.0f;
    tarnok::srand(seed);
    expect_near(find_point_within_radius({0, 2, 0}, 3.0f, horizontal), {3.0f * sx, 2, 3.0f * sz}, "within radius");
    tarnok::srand(seed);
    // This function first draws a factor that stretches the radius, and only then the three
    // components.
    const float k = 1.0f + tarnok::random();
    const float nx = 2.0f * tarnok::random() - 1.0f;
    tarnok::random();
    const float nz = 2.0f * tarnok::random() - 1.0f;
    tarnok::srand(seed);
    expect_near(find_point_nearby({0, 2, 0}, 2.0f, horizontal), {k * 2.0f * nx, 2, k * 2.0f * nz}, "nearby");
  }
  for (int i = 0; i < 20; ++i)
  {
    tarnok::srand(static_cast<unsigned>(i));
    // The draw spans from -15.5 to 24.5 while the walls stand at -5 and 5. A draw of 7 meets the
    // wall and comes back to 4, but one of 4.8 is inside and stays, although it is nearer the wall
    // than 1.
    const float drawn = 4.5f + 20.0f * (2.0f * tarnok::random() - 1.0f);
    const float want = drawn >= 5.0f ? 4.0f : drawn <= -5.0f ? -4.0f : drawn;
    tarnok::srand(static_cast<unsigned>(i));
    EXPECT_NEAR(find_point_within_radius({4.5f, 2, 0}, 20.0f, {1, 0, 0}).x, want, 1e-3f)
        << "a point past a wall comes back one unit off it";
  }
}

TEST_F(ai_queries, team_finds_keep_the_last_brain_that_passed_and_count_and_list_by_team)
{
  // The order in which the characters are made matters, because the find keeps the last one that
  // passes. From here NEAR is 2 away, MID 4 and FAR 6, while OTHER and GONE are both about 1.4
  // away.
  entity* me = character("ME", {0, 0, -4}, evil_1, all_good);
  character("FAR", {0, 0, 2}, good_1, 0);
  character("NEAR", {0, 0, -2}, good_1, 0);
  character("MID", {0, 0, 0}, good_1, 0);
  character("OTHER", {1, 0, -3}, good_2, 0);
  character("GONE", {-1, 0, -3}, good_1, 0)->set_visible(false);
  ai_interface* ai = me->ai_ifc();
  // Without a minimum distance no character is ruled out for standing too close.
  ai->get_eyes().min_dist = 0.0f;
  // The radius of 1.5 would take in GONE, so the answer none also shows that an invisible
  // character does not count.
  const struct
  {
    unsigned mask;
    unsigned flags;
    float radius;
    const char* want;
  } cases[] = {
      {good_1, 0x0, 100.0f, "MID"},          // the last that passed
      {good_1, 0x1, 100.0f, "NEAR"},         // nearer than all before
      {good_1, 0x2, 100.0f, "FAR"},          // farther than all before
      {good_1, 0x1, 1.5f, "none"},           // none within the radius
      {good_1 | good_2, 0x1, 100.0f, "OTHER"},
      {0x0FF, 0x1, 100.0f, "none"},          // the team id byte is not a team
      {evil_1, 0x1, 100.0f, "ME"},           // itself, at distance 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(name_of(ai->find_ai_by_team(c.mask, c.flags, c.radius)), c.want) << c.mask << " " << c.flags;

  // Starts with an entry already in it, to show that the list is emptied before it is filled.
  std::vector<ai_interface*> list{ai};
  EXPECT_EQ(ai->find_ais_by_team(&list, good_1 | evil_1, 0, 5.0f), 2);
  ASSERT_EQ(list.size(), 2u) << "itself left out";
  EXPECT_EQ(name_of(list[0]), "NEAR");
  EXPECT_EQ(name_of(list[1]), "MID");
  // Without a list nothing is counted either: the result is 0 although two characters match.
  EXPECT_EQ(ai->find_ais_by_team(nullptr, good_1, 0, 5.0f), 0);
  EXPECT_EQ(ai->find_num_ais_within_radius(good_1 | evil_1, 5.0f), 3) << "itself counted";
}

TEST_F(ai_queries, a_nearer_brain_out_of_sight_still_raises_the_bar_for_those_after_it)
{
  // BEHIND must be made before AHEAD. It sets the nearest distance to 1 and then fails the sight
  // test, and AHEAD at 3 is no longer nearer.
  entity* me = character("ME", {0, 0, 0}, evil_1, all_good);
  character("BEHIND", {0, 0, -1}, good_1, 0);
  character("AHEAD", {0, 0, 3}, good_1, 0);
  ai_interface* ai = me->ai_ifc();
  ai->get_eyes().min_dist = 0.0f;
  ai->get_eyes().xz_arc = 1.0f;
  EXPECT_EQ(name_of(ai->find_ai_by_team(good_1, 0x4, 100.0f)), "AHEAD") << "seen, no ordering";
  EXPECT_EQ(name_of(ai->find_ai_by_team(good_1, 0x1 | 0x4, 100.0f)), "none")
      << "BEHIND set the nearest distance before the sight test failed it";
  EXPECT_EQ(ai->find_num_ais_within_radius(good_1, 100.0f), 2) << "the count's sight reaches 1000 further";
  std::vector<ai_interface*> seen;
  EXPECT_EQ(ai->find_ais_by_team(&seen, good_1, 0x4, 100.0f), 1);
}

TEST_F(ai_queries, markers_pass_by_distance_rules_and_clear_lines_with_their_own_collisions_off)
{
  std::vector<entity*> markers;
  // Starts at a value no search gives, so the -1 for an empty list is seen to be written.
  int index = 7;
  EXPECT_EQ(ai_interface::find_marker({0, 1, 0}, markers, 0x1, &index), nullptr);
  EXPECT_EQ(index, -1);
  // From the search point these are 3, 1, 2 and about 3.9 away, in no sorted order, so the last,
  // the nearest and the farthest can be told apart.
  markers = {add_prop("M0", {0, 1, 3}, {0.3f, 0.3f, 0.3f}), add_prop("M1", {0, 1, -1}, {0.3f, 0.3f, 0.3f}),
             add_prop("M2", {0, 1, 2}, {0.3f, 0.3f, 0.3f}), add_prop("M3", {3, 1, -2.5f}, {0.3f, 0.3f, 0.3f})};
  // Stands exactly halfway along the line to M3 and leaves the lines to the other three clear.
  add_prop("WALL", {1.5f, 1, -1.25f}, {0.2f, 1.0f, 0.2f});
  const struct
  {
    unsigned flags;
    int want;
  } cases[] = {
      {0x0, 3},   // the last of the list
      {0x1, 1},   // nearest so far
      {0x2, 3},   // farthest so far
      {0x10, 2},  // the wall's collision blocks M3; the markers' own boxes do not count
      {0x11, 1},
  };
  for (const auto& c : cases)
  {
    const entity* m = ai_interface::find_marker({0, 1, 0}, markers, c.flags, &index);
    EXPECT_EQ(index, c.want) << c.flags;
    EXPECT_EQ(m, markers[static_cast<std::size_t>(c.want)]) << c.flags;
  }
  // The search turns the markers' collisions off for its line tests; one left off would let later
  // casts go through it.
  for (const entity* m : markers)
    EXPECT_TRUE(m->are_collisions_active()) << "switched back on";
}

TEST_F(ai_queries, a_combat_target_is_hit_straight_at_full_accuracy_and_spread_up_to_15_degrees_at_none)
{
  entity* me = character("ME", {0, 1, -4}, evil_1, all_good);
  entity* target = character("TARGET", {0, 0, 0}, good_1, 0);
  ai_interface* ai = me->ai_ifc();
  // Starts as the shooter, so both a hit on the target and a null for bare wall show as a change.
  entity* struck = me;
  vector3d hit{7, 7, 7};
  vector3d normal;
  ASSERT_TRUE(ai->compute_combat_target({0, 1, 0}, &struck, &hit, &normal, nullptr, 1.0f));
  EXPECT_EQ(struck, target) << "straight at the capsule";
  EXPECT_NEAR(hit.y, 1.0f, 1e-3f);
  EXPECT_NEAR(hit.z, -0.4f, 0.05f);
  EXPECT_NEAR(normal.length(), 1.0f, 1e-4f);

  // The character stays in the line of fire but is passed by, so the same shot now ends at the
  // room's wall, where no entity is struck.
  target->set_ext_flag(EXFLAG_NOT_TARGETABLE, true);
  ASSERT_TRUE(ai->compute_combat_target({0, 1, 0}, &struck, &hit, &normal, nullptr, 1.0f));
  EXPECT_EQ(struck, nullptr) << "an untargetable one is passed: the far wall";
  EXPECT_NEAR(hit.z, 5.0f, 1e-3f);
  EXPECT_TRUE(me->are_collisions_active());

  float widest = 0.0f;
  // 15 degrees is 0.2618 radians. The upper limit must hold for every shot, while the 0.2 checked
  // after the loop needs only one of the 300 to go wide.
  for (int i = 0; i < 300; ++i)
  {
    ASSERT_TRUE(ai->compute_combat_target({0, 1, 5}, &struck, &hit, &normal, nullptr, 0.0f));
    const vector3d d = normalized(hit - me->get_abs_position());
    const float yaw = std::fabs(std::atan2(d.x, d.z));
    EXPECT_LE(yaw, 0.2618f + 1e-3f);
    widest = std::max(widest, yaw);
  }
  EXPECT_GT(widest, 0.2f) << "the spread reaches near 15 degrees";
}

TEST_F(ai_queries, a_carried_gun_shoots_from_its_muzzle_and_one_outside_the_world_not_at_all)
{
  entity* me = character("ME", {0, 0, -4}, evil_1, all_good);
  auto* pistol = new gun(entity_id("PISTOL"), ITEM, 0);
  pistol->set_handheld_flag(handheld_item::BRAIN_WEAPON, true);
  me->add_item(pistol);
  // A held gun shoots from its model.
  pistol->create_visual_item();
  ASSERT_NE(pistol->get_visual_item(), nullptr);
  // Puts the muzzle 3 to the side of the character. A shot from the character itself would cross
  // to the side wall, while one from here runs straight on to x = 3, z = 5.
  place(pistol->get_visual_item(), {3, 1, -4});
  entity* struck = nullptr;
  vector3d hit;
  vector3d normal;
  ai_interface* ai = me->ai_ifc();
  ASSERT_TRUE(ai->compute_combat_target({3, 1, 0}, &struck, &hit, &normal, nullptr, 1.0f));
  EXPECT_NEAR(hit.x, 3.0f, 1e-3f) << "from the muzzle, the first brain weapon";
  EXPECT_NEAR(hit.z, 5.0f, 1e-3f);
  // Lifts the muzzle to y = 11, outside the room, so there is no place to shoot from and the
  // outputs keep their values.
  pistol->muzzle_offset = {0, 10, 0};
  hit = {7, 7, 7};
  EXPECT_FALSE(ai->compute_combat_target({3, 1, 0}, &struck, &hit, &normal, nullptr, 1.0f));
  expect_near(hit, {7, 7, 7}, "untouched");
}

TEST_F(ai_queries, eyes_and_chest_sit_on_the_capsule_of_a_standing_or_lying_character)
{
  entity* stand = character("STAND", {0, 0, 0}, evil_1, 0);
  // With true the capsule is used. It is 1.8 high with radius 0.4, so its core ends at 1.8 - 0.4 =
  // 1.4, and the chest lies midway between that and the centre at 0.9. With false the points are
  // fixed parts of the height above the position.
  EXPECT_NEAR(calculate_eye_pos(stand, true).y, 1.4f, 1e-4f) << "the upper end";
  EXPECT_NEAR(calculate_chest_pos(stand, true).y, 0.5f * (0.9f + 1.4f), 1e-4f);
  EXPECT_NEAR(calculate_eye_pos(stand, false).y, 0.75f * 1.8f, 1e-4f) << "a brain: above the position";
  EXPECT_NEAR(calculate_chest_pos(stand, false).y, 0.4f * 1.8f, 1e-4f);

  collision_body* lying = add_body("LYING", {0, 0, 2}, 0.4f, 1.8f);
  auto* cap = static_cast<collision_capsule*>(lying->get_colgeom());
  // Lays the core level along z, so neither end is higher and the one further forward counts as
  // the eyes: 2 + 0.5 = 2.5.
  cap->set_capsule({{0, 0.4f, -0.5f}, {0, 0.4f, 0.5f}, 0.4f});
  cap->xform(lying->get_abs_po());
  expect_near(calculate_eye_pos(lying, true), {0, 0.4f, 2.5f}, "the end further forward");
  expect_near(calculate_eye_pos(lying, false), {0, 0, 2}, "no brain, no capsule asked: its position");
  // A null entity gives the zero vector.
  EXPECT_EQ(calculate_eye_pos(nullptr, true).length2(), 0.0f);
  EXPECT_EQ(calculate_chest_pos(nullptr, true).length2(), 0.0f);
}

TEST_F(ai_queries, jump_vectors_at_a_fixed_horizontal_speed_and_their_degenerate_cases)
{
  entity* me = character("ME", {0, 0, 0}, evil_1, 0);
  ai_interface* ai = me->ai_ifc();
  const float g = g_gravity;
  // A level jump of 4 at speed 2 takes 2 seconds, so it needs 0.5 * g * 2 upward; a target 4
  // higher adds 4 / 2 to that. The two downward rows share one upward speed despite different
  // distances. A speed of 0 or a target straight above leaves no flight time to work with, so
  // these have answers of their own.
  const struct
  {
    vector3d target;
    float speed;
    vector3d want;
  } cases[] = {
      {{0, 0, 4}, 2.0f, {0, 2, 0.5f * g * 2.0f}},                   // level: up for half the flight
      {{0, -3, 4}, 2.0f, {0, 2, 0.375f * g}},                        // jumping down: a fixed hop
      {{0, -3, 40}, 8.0f, {0, 8, 0.375f * g}},
      {{0, 4, 4}, 2.0f, {0, 2, 4.0f / 2.0f + 0.5f * g * 2.0f}},     // up a height
      {{0, 0, 4}, 0.0f, {0, 0, 0}},                                  // no speed: no jump
      {{0, 0, 4}, -1.0f, {0, 0, 0}},
      {{0, 5, 0}, 2.0f, {0, 0, std::sqrt(2.0f * g * 5.0f)}},         // straight above: reach the height
      {{0, 1, 0}, 2.0f, {0, 0, 0}},                                  // straight above, level: stand
  };
  for (const auto& c : cases)
  {
    const vector3d v = ai->calculate_jump_vector_xzvel(c.target, c.speed);
    // Expected as (x, horizontal speed along z, vertical).
    EXPECT_NEAR(v.x, c.want.x, 1e-4f);
    EXPECT_NEAR(v.z, c.want.y, 1e-4f);
    EXPECT_NEAR(v.y, c.want.z, 1e-3f);
    EXPECT_TRUE(std::isfinite(v.y));
  }
  // Doubling the gravity doubles the upward speed of the first row, from g to 2 * g, while the
  // flight still takes 2 seconds.
  give_physics(me, true, true)->set_gravity_multiplier(2.0f);
  EXPECT_NEAR(ai->calculate_jump_vector_xzvel({0, 0, 4}, 2.0f).y, 2.0f * g, 1e-3f) << "the entity's gravity";
}

TEST(three_point_parabola, a_middle_point_above_the_start_or_in_line_gives_no_parabola)
{
  // The refusals leave this alone, so the three failing calls can share it and it is checked once
  // after them.
  float time = -1.0f;
  EXPECT_EQ(three_point_parabola_maker({0, 0, 0}, {0, 2, 0}, {4, 0, 0}, &time).length2(), 0.0f);
  EXPECT_EQ(three_point_parabola_maker({0, 0, 0}, {2, 0, 0}, {2, 1, 0}, &time).length2(), 0.0f) << "D = 0";
  EXPECT_EQ(three_point_parabola_maker({0, 0, 0}, {1, 1, 0}, {2, 2, 0}, &time).length2(), 0.0f) << "in line";
  EXPECT_EQ(time, -1.0f);
  // These points lie on y = 2x - 0.5x², which opens downward and peaks at x = 2, so a thrown body
  // can follow it.
  const vector3d v = three_point_parabola_maker({0, 0, 0}, {1, 1.5f, 0}, {4, 0, 0}, &time);
  EXPECT_GT(v.x, 0.0f) << "toward the middle point";
  EXPECT_GT(v.y, 0.0f) << "upward";
  EXPECT_GT(time, 0.0f);
}

namespace
{
// The room with a ledge: x from 1 to 5 raised 2 above the floor.
class ai_ledge_queries : public ai_queries
{
protected:
  void SetUp() override { load(blocked_room_terrain({{{1.0f, -1.0f, -5.0f}, {5.0f, 2.0f, 5.0f}}})); }
};
} // namespace

TEST_F(ai_ledge_queries, a_jump_over_a_ledge_launches_up_and_toward_it_and_nothing_without_ground)
{
  entity* me = character("ME", {-1, 0.1f, 0}, evil_1, 0);
  me->set_radius(0.5f);
  ai_interface* ai = me->ai_ifc();
  float time = -1.0f;
  const vector3d up = ai->calculate_jump_vector({3, 2.1f, 0}, &time);
  EXPECT_GT(up.x, 0.0f) << "toward the ledge";
  EXPECT_GT(up.y, 0.0f);
  EXPECT_GT(time, 0.0f);
  // Turns the jump round: the start is now on the ledge and the target on the floor.
  place(me, {3, 2.1f, 0});
  const vector3d down = ai->calculate_jump_vector({-1, 0.1f, 0}, &time);
  EXPECT_GT(down.y, 0.0f) << "off the ledge: a hop over its lip first";
  EXPECT_LT(down.x, 0.0f);
  place(me, {-1, 0.1f, 0});
  // Set again because the two successful jumps have written to it.
  time = -1.0f;
  EXPECT_EQ(ai->calculate_jump_vector({3, 4.5f, 0}, &time).length2(), 0.0f) << "the high point outside the world";
  EXPECT_EQ(ai->calculate_jump_vector({-3, 0.1f, 0}, &time).length2(), 0.0f) << "level: no ledge face between";
  EXPECT_EQ(time, -1.0f) << "untouched";
}

TEST_F(ai_queries, where_to_look_after_a_blow_or_a_shot)
{
  // From here UNSEEN is 4.5 to the side and 6.5 ahead, about 0.61 radians off straight ahead, more
  // than half the arc of 1.0 set below. SEEN is dead ahead.
  entity* me = character("ME", {0, 0.01f, -4.5f}, evil_1, all_good);
  entity* seen = character("SEEN", {0, 0, 3}, good_1, 0);
  // Out of the eyes' arc, and beyond the 5 the test widens their ranges by.
  entity* unseen = character("UNSEEN", {4.5f, 0, 2}, good_1, 0);
  ai_interface* ai = me->ai_ifc();
  ai->get_eyes().min_dist = 0.0f;
  ai->get_eyes().xz_arc = 1.0f;
  // Nobody is given the rifle, so the test owns it and it must outlive the loop that passes it on
  // as the weapon.
  std::unique_ptr<entity> rifle(new handheld_item(entity_id("RIFLE"), ITEM, 0));
  // A null weapon makes it a blow, for which the direction plays no part. For a shot from out of
  // sight the length of the direction counts: 0.2 * 8 = 1.6 back from the point, which stops short
  // of the wall at x = -5, whereas a length of 1 reaches it.
  const struct
  {
    entity* attacker;
    entity* weapon;
    vector3d direction;
    vector3d want;
    const char* what;
  } cases[] = {
      {seen, nullptr, {1, 0, 0}, {0, 0, 3}, "a blow from one in sight: where it stands"},
      {unseen, nullptr, {1, 0, 0}, {0, 1, -1}, "a blow from one out of sight: its point"},
      {seen, rifle.get(), {1, 0, 0}, {0, 0, 3}, "a shot from one in sight: where it stands"},
      {unseen, rifle.get(), {1, 0, 0}, {-3, 0.505f, -2.75f}, "back along the shot: 2 off the wall it meets"},
      {unseen, rifle.get(), {0.2f, 0, 0}, {-1.6f, 1, -1}, "back along the shot: 8 of its lengths"},
  };
  for (const auto& c : cases)
  {
    damage_info info;
    info.set_attacker(c.attacker);
    info.set_weapon(c.weapon);
    info.point = {0, 1, -1};
    info.direction = c.direction;
    expect_near(ai->calculate_investigate_pos(info), c.want, c.what);
  }
}
