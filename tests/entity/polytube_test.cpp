/*
 * Checks the polytube entity from its curve and point animations down to the vertices it queues
 * for drawing. The first group of tests works on a tube held by the fixture, edits its control
 * points directly and steps time with frame_advance. The second group calls render_polytube, or
 * render on a whole entity, and then reads the queued scratch mesh back from the display list. The
 * list has to be reset before each draw, or the read-back could return an earlier mesh. One
 * further test covers the teardown of a switch.
 */
#include "entity/polytube.h"
#include "entity/switch_obj.h"

#include "entity/entity_flavor.h"
#include "entity_fixture.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_scratch.h"
#include "support/gfx_fixture.h"
#include "visual/material.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
class polytube_test : public entity_test
{
protected:
  polytube tube{entity_id("WEB"), 0};

  // Refills the list with a zigzag: (0, 0, 0), (1, 1, 0), (2, 0, 0) and so on. It writes to the
  // curve directly and so goes round set_control_pt, which means that neither the dirty flag nor
  // the rebuild mark is touched here.
  void points(int n)
  {
    tube.get_curve().control_pts.clear();
    for (int i = 0; i < n; ++i)
      tube.get_curve().control_pts.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0.0f});
  }
};

TEST_F(polytube_test, a_tube_is_a_drawable_polytube)
{
  EXPECT_EQ(tube.get_flavor(), POLYTUBE);
  EXPECT_TRUE(tube.get_flag(EFLAG_HAS_VISUAL));
}

TEST_F(polytube_test, build_sets_the_curve_and_counts_bezier_pieces)
{
  // A Bezier piece takes three new points after a shared first one, so the count is (points - 1) /
  // 3 rounded down: 7 points give 2, 4 give 1, and 8 still give 2 with one point left over. The
  // other types count as a single piece whatever the number of points.
  const struct
  {
    int points;
    spline::eSplineType type;
    int pieces;
  } cases[] = {{7, spline::BEZIER, 2}, {4, spline::BEZIER, 1}, {1, spline::BEZIER, 0}, {8, spline::BEZIER, 2},
               {7, spline::CATMULL_ROM, 1}, {7, spline::B_SPLINE, 1}, {2, spline::STRAIGHT, 1}};
  for (const auto& c : cases)
  {
    points(c.points);
    // Set by hand because points() does not do it; otherwise the check that build clears the flag
    // could pass without any work done.
    tube.get_curve().dirty = true;
    tube.build(6, c.type);
    const spline& curve = tube.get_curve();
    EXPECT_EQ(curve.pieces, c.pieces) << c.points << " points, type " << c.type;
    EXPECT_EQ(curve.type, c.type);
    EXPECT_EQ(curve.samples_per_piece, 6);
    EXPECT_EQ(tube.get_rebuild_mark(), 1);
    EXPECT_FALSE(curve.dirty) << "built at once";
  }
  points(7);
  tube.build(6, spline::BEZIER);
  EXPECT_EQ(tube.get_curve().samples.size(), 12u) << "two Bezier pieces of six samples";
}

TEST_F(polytube_test, control_points_change_only_inside_the_list)
{
  points(3);
  // The mark has to start at 0 for the refused indices below to prove anything.
  ASSERT_EQ(tube.get_rebuild_mark(), 0);
  const std::vector<vector3d> before = tube.get_curve().control_pts;
  // One below the list, the first index past its three points, and one far outside.
  for (int index : {-1, 3, 100})
  {
    tube.set_control_pt(index, {9, 9, 9});
    EXPECT_EQ(tube.get_rebuild_mark(), 0) << index;
  }
  EXPECT_EQ(tube.get_curve().control_pts.size(), before.size());
  EXPECT_EQ(tube.get_curve().control_pts[2].x, before[2].x);

  // Rebuilding first settles the curve, so the dirty flag checked at the end can be put down to
  // set_control_pt.
  tube.get_curve().rebuild();
  tube.set_control_pt(1, {5, 6, 7});
  EXPECT_EQ(tube.get_curve().control_pts[1].y, 6.0f);
  EXPECT_EQ(tube.get_rebuild_mark(), 1);
  EXPECT_TRUE(tube.get_curve().dirty);
}

TEST_F(entity_test, a_switch_is_torn_down_as_an_entity)
{
  auto* lever = new switch_obj(entity_id("LEVER"), 0);
  EXPECT_EQ(lever->get_flavor(), SWITCH);
  EXPECT_TRUE(lever->get_ext_flag(EXFLAG_SPECIAL_TARGET));
  EXPECT_EQ(registry.find_entity(entity_id("LEVER"), SWITCH, false), lever);
  entity handle(entity_id("HANDLE"), 0);
  handle.link_ifc()->set_parent(lever);
  // Gives the switch one more part to release during its teardown; nothing below inspects it.
  lever->create_ai_ifc();

  entity* as_entity = lever;
  // Deleting through the base pointer relies on a virtual destructor. From here on lever dangles,
  // so the checks use only the registry and the child.
  delete as_entity;
  EXPECT_EQ(registry.find_entity(entity_id("LEVER"), IGNORE_FLAVOR, true), nullptr)
      << "the entity teardown took it out of the registry";
  EXPECT_EQ(handle.link_ifc()->get_parent(), nullptr) << "its link let go of the child";
  EXPECT_TRUE(handle.get_bone_flag(bone::BONE_DIRTY));
}

// Point animations and the texture scroll.
TEST_F(polytube_test, a_looping_point_goes_back_and_forth_and_a_swinging_one_passes_its_start)
{
  // Heights are those of a point sent from y = 0 towards y = 1 in one second. With 0x3 it turns
  // back at its start, with 0x5 it carries on to -1 before returning, and with 0x1 it stays at 1.
  // The 0x1 case must come last, because the check after the loop reads the state it leaves.
  const struct
  {
    unsigned int flags;
    std::vector<float> heights;  // after each second
  } cases[] = {{0x3, {1, 0, 1, 0}}, {0x5, {1, 0, -1, 0, 1}}, {0x1, {1, 1, 1}}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.flags);
    points(2);
    // points() replaces the control points but not the animations, so those of the previous case
    // are dropped before a new one is set.
    tube.kill_anim(-1, false);
    tube.get_curve().control_pts[1] = {0, 0, 0};
    tube.set_anim(1, {0, 0, 0}, {0, 1, 0}, 1.0f, c.flags);
    EXPECT_TRUE(tube.possibly_active());
    ASSERT_EQ(tube.get_anims().size(), 2u) << "one per control point";
    for (float h : c.heights)
    {
      // Four quarter steps make exactly one second, the duration of a move, since 0.25 has no
      // rounding error in binary.
      for (int i = 0; i < 4; ++i)
        tube.frame_advance(0.25f);
      EXPECT_NEAR(tube.get_curve().control_pts[1].y, h, 1e-5f);
      EXPECT_TRUE(tube.get_curve().dirty);
    }
    EXPECT_EQ(tube.get_curve().control_pts[0].y, 0.0f) << "the other point stays";
  }
  EXPECT_FALSE(tube.get_anims()[1].flags & polytube_pt_anim::RUNNING) << "a single move stops at its end";
}

TEST_F(polytube_test, a_random_point_keeps_picking_targets_within_its_range_of_the_start)
{
  points(3);
  const vector3d start{1, 2, 3};
  tube.get_curve().control_pts[2] = start;
  // The offset names only x, yet the check below holds all three axes to within 0.5 of the start.
  tube.set_anim(2, start, {0.5f, 0, 0}, 0.5f, polytube_pt_anim::LOOP | polytube_pt_anim::RANDOM);
  vector3d last = start;
  int moved = 0;
  for (int move = 0; move < 8; ++move)
  {
    // Two quarter steps fill the 0.5 second duration, so the position is sampled just as a move
    // ends.
    tube.frame_advance(0.25f);
    tube.frame_advance(0.25f);
    const vector3d p = tube.get_curve().control_pts[2];
    for (float offset : {p.x - start.x, p.y - start.y, p.z - start.z})
      EXPECT_LE(std::fabs(offset), 0.5f + 1e-5f) << "move " << move;
    // Adds 1 when the point ended somewhere new. Seven of eight are enough, which leaves room for
    // one random target that falls almost on the last.
    moved += (p - last).length() > 1e-4f;
    last = p;
  }
  EXPECT_GE(moved, 7) << "each move reaches a new target in one duration";
}

TEST_F(polytube_test, killing_every_animation_puts_the_points_back_and_empties_the_list)
{
  points(3);
  tube.set_anim(0, {0, 0, 0}, {0, 0, 2}, 1.0f, 0x3);
  tube.set_anim(2, {2, 0, 0}, {0, 3, 0}, 1.0f, 0x3);
  tube.frame_advance(0.5f);
  // Half of a one second move towards an offset of 3 gives 1.5.
  EXPECT_NEAR(tube.get_curve().control_pts[2].y, 1.5f, 1e-5f);
  // This point starts at y = 1, so being wrongly put back to zero would show.
  const vector3d untouched = tube.get_curve().control_pts[1];
  tube.kill_anim(-1, true);
  EXPECT_TRUE(tube.get_anims().empty());
  EXPECT_FALSE(tube.possibly_active());
  EXPECT_EQ(tube.get_curve().control_pts[0].z, 0.0f);
  EXPECT_EQ(tube.get_curve().control_pts[2].y, 0.0f);
  EXPECT_EQ(tube.get_curve().control_pts[1].y, untouched.y) << "a point never animated keeps its place";

  tube.check_anims(false);
  EXPECT_TRUE(tube.get_anims().empty()) << "only forced when none exist";
  tube.check_anims(true);
  EXPECT_EQ(tube.get_anims().size(), 3u);
}

TEST_F(polytube_test, an_animation_index_past_the_control_points_is_refused)
{
  points(2);
  // Index 2 is the first one past the two points. Here -1 is refused like any other bad index,
  // whereas kill_anim takes it to mean every animation.
  for (int index : {2, 7, -1})
  {
    const std::string out = reports_of([&] { tube.set_anim(index, {0, 0, 0}, {0, 1, 0}, 1.0f, 0x3); });
    EXPECT_NE(out.find("polytube WEB: no control point"), std::string::npos) << index << ": " << out;
    EXPECT_TRUE(tube.get_anims().empty()) << index;
  }
  // Advancing with an empty animation list must neither fail nor create entries.
  tube.frame_advance(1.0f);
  EXPECT_FALSE(tube.possibly_active());
  // The index is valid this time, so the list is filled, one entry per point, but the entry is not
  // marked as running.
  tube.set_anim(1, {0, 0, 0}, {0, 1, 0}, 0.0f, 0x3);
  EXPECT_FALSE(tube.get_anims()[1].flags & polytube_pt_anim::RUNNING) << "no duration starts nothing";
}

TEST_F(polytube_test, the_texture_start_stays_within_one_of_zero)
{
  // The steps per frame are 0.259, -0.259 and 4.81. The last is more than a whole texture length,
  // so taking off a single 1 per frame would not keep the start in range.
  for (float speed : {0.7f, -0.7f, 13.0f})
  {
    tube.set_texture_start(0.0f);
    tube.set_texture_speed(speed);
    for (int i = 0; i < 200; ++i)
    {
      tube.frame_advance(0.37f);
      ASSERT_LE(std::fabs(tube.get_texture_start()), 1.0f) << speed << " at frame " << i;
    }
  }
  // No point animation was set in this test, so the scroll speed alone keeps the tube active.
  EXPECT_TRUE(tube.possibly_active());
}

TEST_F(polytube_test, copies_take_the_template_radius_and_its_look)
{
  points(4);
  // This is the entity radius, which is separate from the tube radius. A copy takes it as its tube
  // radius, while the template goes on drawing with 0.025.
  tube.set_radius(0.1f);
  tube.set_sides(2);
  tube.set_texture_speed(0.5f);
  tube.set_additive(true);
  mat_fac look;
  look.set_blend_mode(2, 0);
  tube.set_material(&look);
  entity* made = tube.make_instance(entity_id("COPY"), 0);
  auto* copy = dynamic_cast<polytube*>(made);
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->get_tube_radius(), 0.1f);
  EXPECT_FLOAT_EQ(tube.get_tube_radius(), 0.025f) << "the template keeps its own";
  EXPECT_EQ(copy->get_sides(), 2);
  EXPECT_FLOAT_EQ(copy->get_texture_speed(), 0.5f);
  EXPECT_EQ(copy->get_curve().control_pts.size(), 4u);
  ASSERT_NE(copy->get_material(), nullptr);
  EXPECT_NE(copy->get_material(), tube.get_material()) << "its own copy";
  EXPECT_EQ(copy->get_flavor(), POLYTUBE);

  // Additive drawing, a blending material and a faded colour each ask for the second pass on their
  // own. The steps below remove the first two one at a time, reach a single pass, and then add the
  // third.
  EXPECT_EQ(copy->render_passes_needed(), 2u) << "additive";
  copy->set_additive(false);
  EXPECT_EQ(copy->render_passes_needed(), 2u) << "translucent material";
  copy->set_material(static_cast<const mat_fac*>(nullptr));
  EXPECT_EQ(copy->render_passes_needed(), 1u);
  copy->set_render_color(color32(255, 255, 255, 128));
  EXPECT_EQ(copy->render_passes_needed(), 2u) << "faded";
  // The caller owns what make_instance returns; the pooled copy below is held by a unique_ptr for
  // the same reason.
  delete made;

  polytube empty(entity_id("EMPTY"), 0);
  empty.set_tube_radius(0.3f);
  std::unique_ptr<entity> pooled(empty.make_instance(entity_id("POOLED"), 0));
  EXPECT_FLOAT_EQ(static_cast<polytube*>(pooled.get())->get_tube_radius(), 0.3f)
      << "a template without an entity radius hands on its tube radius";
}
} // namespace

namespace
{
// A scratch vertex read back as floats.
struct drawn_vertex
{
  vector3d p;
  // Zero marks filler vertices, which works as a test only because draw() passes an opaque colour.
  std::uint8_t alpha;
  float u, v;
};

class tube_drawing : public gfx_fixture
{
protected:
  tube_drawing() { vrxListInit(); }

  // The vertices of the last scratch mesh queued this frame; empty when none.
  static std::vector<drawn_vertex> queued()
  {
    std::vector<drawn_vertex> out;
    for (vrxListLink* l = &vrxScene->buckets[0]; l; l = l->next)
    {
      if (l->kind != vrxNodeMesh)
        continue;
      const auto* sn = static_cast<const vrxMeshSectionNode*>(static_cast<vrxListNode*>(l)->data);
      const auto* v = vrxMeshAt<vrxScratchVertex>(sn->node->mesh, sn->section->Verts);
      out.clear();
      // The stored texture coordinates are fixed point with 512 steps to one, so 256 reads back as
      // 0.5.
      for (std::uint32_t i = 0; i < sn->section->NVerts; ++i)
        out.push_back({{v[i].position[0], v[i].position[1], v[i].position[2]},
                       v[i].color[3],
                       v[i].uv[0] / 512.0f,
                       v[i].uv[1] / 512.0f});
    }
    return out;
  }

  // Draws one tube on a fresh list and returns its vertices. They come back in the tube's own
  // frame: the placement at z = 5 is not added to them. A negative max_length means no limit,
  // while 0 is a real limit that leaves nothing visible.
  static std::vector<drawn_vertex> draw(const std::vector<vector3d>& points, float radius, int sides,
                                        float max_length = -1.0f, float start_v = 0.0f)
  {
    vrxListInit();
    po where;
    where.set_position({0, 0, 5});
    render_polytube(points, radius, sides, color32(255, 255, 255, 255), nullptr, 1.0f, where, max_length,
                    start_v, false);
    return queued();
  }

  // Vertices of colour 0: the filled room left over.
  static int degenerate(const std::vector<drawn_vertex>& vs)
  {
    int n = 0;
    for (const drawn_vertex& v : vs)
      n += v.alpha == 0;
    return n;
  }
};

// Two fixed-point steps, the error allowed when comparing texture coordinates.
constexpr float texel = 2.0f / 512.0f;
} // namespace

TEST_F(tube_drawing, a_tube_has_six_vertices_per_side_and_segment_and_at_most_sixty_sides)
{
  const std::vector<vector3d> unit_line{{0, 0, 0}, {1, 0, 0}};
  const struct
  {
    // One segment needs sides x 6 vertices, so 4 sides give 24. A request for 100 is cut to 60 and
    // gives the same 360.
    int sides;
    int vertices;
  } cases[] = {{4, 24}, {3, 18}, {60, 360}, {100, 360}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.sides);
    const std::vector<drawn_vertex> vs = draw(unit_line, 0.1f, c.sides, -1.0f, 0.25f);
    ASSERT_EQ(static_cast<int>(vs.size()), c.vertices);
    EXPECT_EQ(degenerate(vs), 0);
    EXPECT_NEAR(vs[0].p.x, -0.01f, 1e-6f) << "extended by a tenth of the radius";
    EXPECT_NEAR(vs[2].p.x, 1.01f, 1e-6f);
    EXPECT_NEAR(vs[0].v, 0.25f, texel);
    // Each end grows by 0.1 x 0.1 = 0.01, which makes the unit segment 1.02 long and ends v at
    // 1.27.
    EXPECT_NEAR(vs[2].v, 0.25f + 1.02f, texel) << "v runs over the extended length";
    EXPECT_NEAR(vs[0].u, 0.0f, texel);
    EXPECT_NEAR(vs[vs.size() - 2].u, 1.0f, texel) << "u goes once round";
    for (const drawn_vertex& v : vs)
      EXPECT_NEAR(std::hypot(v.p.y, v.p.z), 0.1f, 1e-5f) << "on the ring";
  }
}

TEST_F(tube_drawing, a_segment_along_z_builds_its_ring_from_world_y)
{
  const std::vector<drawn_vertex> vs = draw({{0, 0, 0}, {0, 0.1f, 1}}, 0.1f, 4);
  ASSERT_EQ(vs.size(), 24u);
  // The first side's normal is u2 = unit(unit(dir x Y) x dir), nearly world Y.
  EXPECT_NEAR(vs[0].p.x, 0.0f, 1e-4f);
  // The segment leans slightly towards y, so the normal's y part is 1 / sqrt(1.01), about 0.995,
  // which times the radius gives 0.0995.
  EXPECT_GT(vs[0].p.y, 0.09f);
  for (const drawn_vertex& v : vs)
    EXPECT_TRUE(std::isfinite(v.p.x) && std::isfinite(v.p.y) && std::isfinite(v.p.z));
}

TEST_F(tube_drawing, a_ribbon_joins_gentle_turns_and_extends_sharp_ones)
{
  // One or two sides both give a flat ribbon with a single quad, six vertices, per segment. Its
  // ends grow by 0.05r = 0.005, half as much as a tube's. The gentle line turns by about 17
  // degrees, the sharp one by 90.
  const float r = 0.1f;
  // Seen from the origin, five units behind the tube's frame.
  const std::vector<drawn_vertex> gentle = draw({{0, 0, 0}, {1, 0, 0}, {2, 0.3f, 0}}, r, 1);
  ASSERT_EQ(gentle.size(), 12u);
  EXPECT_NEAR(gentle[0].p.x, -0.005f, 1e-6f) << "the first quad is extended";
  EXPECT_NEAR(gentle[6].p.x, gentle[2].p.x - 0.005f, 1e-5f) << "the joined quad starts at the point";
  EXPECT_NEAR(gentle[6].p.y, gentle[2].p.y, 1e-5f) << "with the previous edge";
  EXPECT_NEAR(gentle[6].v, gentle[2].v, texel);

  const std::vector<drawn_vertex> sharp = draw({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, r, 2);
  ASSERT_EQ(sharp.size(), 12u);
  // Vertices 6 and 7 are the two corners at the start of the second quad, so adding them cancels
  // the width and leaves twice the centre's y.
  EXPECT_NEAR(sharp[6].p.y + sharp[7].p.y, 2.0f * -0.005f, 1e-5f) << "pulled back along the new direction";
  EXPECT_NEAR(sharp[8].v - sharp[6].v, 1.0f + 0.1f * r, texel);
  for (const drawn_vertex& v : sharp)
    EXPECT_EQ(v.u == 0.0f || std::fabs(v.u - 1.0f) < texel, true);
}

TEST_F(tube_drawing, the_maximum_length_clips_and_fills_the_rest_with_empty_triangles)
{
  const float r = 0.1f;
  const std::vector<vector3d> straight{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  // The first quad uses 1.01 of the 1.5 allowed, which leaves 0.49 for the second. That one is
  // extended after clipping and comes to 0.5, so a ribbon can end slightly beyond its limit, here
  // at 1.51. The third segment becomes six filler vertices.
  const std::vector<drawn_vertex> clipped = draw(straight, r, 1, 1.5f);
  ASSERT_EQ(clipped.size(), 18u);
  EXPECT_NEAR(clipped[2].v, 1.0f + 0.1f * r, texel);
  EXPECT_NEAR(clipped[8].v - clipped[6].v, 0.5f, texel) << "clipped to 0.5 - 0.1r, then extended";
  EXPECT_NEAR(clipped[6].p.x, 1.0f - 0.05f * r, 1e-5f) << "a clipped segment never joins";
  EXPECT_EQ(degenerate(clipped), 6);

  const std::vector<drawn_vertex> none = draw(straight, r, 5, 0.0f);
  ASSERT_EQ(none.size(), 5u * 6u * 3u) << "still queued";
  EXPECT_EQ(degenerate(none), static_cast<int>(none.size()));

  // A tube extends before it clips: the first segment takes 1.02, the second gets the remaining
  // 0.48, and the total stops at 1.5 exactly.
  const std::vector<drawn_vertex> tube = draw(straight, r, 3, 1.5f);
  ASSERT_EQ(tube.size(), 54u);
  EXPECT_NEAR(tube[2].v, 1.0f + 0.2f * r, texel);
  EXPECT_NEAR(tube[18 + 2].v - tube[18].v, 1.5f - (1.0f + 0.2f * r), texel) << "the extended length is clipped";
  EXPECT_EQ(degenerate(tube), 18);
}

TEST_F(tube_drawing, repeated_points_draw_nothing_and_their_room_stays_empty)
{
  const std::vector<drawn_vertex> vs = draw({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 0.1f, 1);
  ASSERT_EQ(vs.size(), 12u);
  // The segment of no length comes first in the line, but its six vertices are filled in after the
  // drawn quad.
  EXPECT_EQ(degenerate(vs), 6);
  EXPECT_EQ(vs[6].p.x, vs[11].p.x) << "the empty triangles sit at the last end reached";

  EXPECT_TRUE(draw({{0, 0, 0}}, 0.1f, 4).empty()) << "one point";
  EXPECT_TRUE(draw({{0, 0, 0}, {1, 0, 0}}, 0.1f, 0).empty()) << "no sides";
  // The switch is a global that later tests share, so it must be set back. EXPECT does not leave
  // the test on failure, so the line that restores it is still reached.
  g_render_polytubes = false;
  EXPECT_TRUE(draw({{0, 0, 0}, {1, 0, 0}}, 0.1f, 4).empty()) << "switched off";
  g_render_polytubes = true;
}

TEST_F(tube_drawing, a_polytube_draws_its_curve_with_its_look_and_material_blend)
{
  level_services services;
  {
    // The inner block destroys the tube and its material while the level services still exist.
    polytube web(entity_id("WEB"), 0);
    web.get_curve().control_pts = {{0, 0, 5}, {1, 0, 5}};
    web.get_curve().type = spline::STRAIGHT;
    web.set_sides(3);
    web.set_texture_start(0.5f);
    mat_fac look;
    web.set_material(&look);
    web.set_additive(true);
    vrxListInit();
    web.render(1.0f, 3, 1.0f);
    EXPECT_EQ(web.get_material()->blend_mode(0), 3u);
    EXPECT_TRUE(web.get_material()->record.Flags & 0x4000u);
    EXPECT_FALSE(web.get_curve().dirty) << "rebuilt before drawing";
    const std::vector<drawn_vertex> vs = queued();
    // The curve's samples form samples - 1 segments, each with 3 sides of 6 vertices.
    ASSERT_EQ(vs.size(), (web.get_curve().samples.size() - 1) * 18u);
    EXPECT_NEAR(vs[0].v, 0.5f, texel);
  }
}
