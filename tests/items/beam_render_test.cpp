/*
 * Renders a beam into the scratch list and reads the queued vertices back, to check where the
 * ribbon lies, how it is textured and when nothing is drawn. The fixture replaces the global view
 * camera hook with one that returns a camera body of its own. draw_from restarts the list, moves
 * that camera, renders the beam and collects the result through queued. A beam has to be advanced
 * once after its end points are set, because that gives it its visible length.
 */
#include "items/beam.h"

#include "entity/entity_id.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_scratch.h"
#include "support/gfx_fixture.h"
#include "visual/visual_rep.h"
#include "entity/world_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// A vertex copied out of the scratch mesh, with colour in the order red, green, blue, alpha and
// the texture coordinates as plain floats.
struct drawn_vertex
{
  vector3d p;
  std::uint8_t colour[4];
  float u, v;
};

class beam_drawing : public gfx_fixture
{
protected:
  beam_drawing()
  {
    vrxListInit();
    saved = g_world_hooks.current_view_camera;
    // The hook is a plain function pointer, so the lambda can capture nothing and has to find the
    // camera through a static member.
    g_world_hooks.current_view_camera = [](int) -> entity* { return view; };
    ray.set_point_to_point({0, 0, 0}, {0, 0, 3});
    ray.set_thickness(0.2f);
    ray.frame_advance(0.0f);
  }
  ~beam_drawing() override
  {
    // The hook is global and would otherwise still point at this fixture's function when other
    // tests run.
    g_world_hooks.current_view_camera = saved;
    purge_visual_reps();
  }

  // The vertices of the scratch meshes queued since the list was started.
  static std::vector<drawn_vertex> queued()
  {
    std::vector<drawn_vertex> out;
    for (vrxListLink* l = &vrxScene->buckets[0]; l; l = l->next)
    {
      // Bucket 0 may also hold links of other kinds, whose data is not a mesh section.
      if (l->kind != vrxNodeMesh)
        continue;
      const auto* sn = static_cast<const vrxMeshSectionNode*>(static_cast<vrxListNode*>(l)->data);
      // Texture coordinates are stored as whole 512ths and divided back here, which is why
      // expect_vertex allows an error of 1 / 512.
      const auto* v = vrxMeshAt<vrxScratchVertex>(sn->node->mesh, sn->section->Verts);
      for (std::uint32_t i = 0; i < sn->section->NVerts; ++i)
        out.push_back({{v[i].position[0], v[i].position[1], v[i].position[2]},
                       {v[i].color[0], v[i].color[1], v[i].color[2], v[i].color[3]},
                       v[i].uv[0] / 512.0f,
                       v[i].uv[1] / 512.0f});
    }
    return out;
  }

  std::vector<drawn_vertex> draw_from(const vector3d& eye)
  {
    vrxListInit();
    // The camera always faces +z with y up; only its position changes. Marking the family dirty
    // makes the new pose count for the absolute position.
    camera_body.set_rel_po(po(ZVEC, YVEC, eye));
    camera_body.dirty_family(false);
    ray.render(1.0f, 3, 1.0f);
    return queued();
  }

  // Static, so it keeps its value from one test to the next; each test sets it before it draws.
  static inline entity* view = nullptr;
  entity* (*saved)(int) = nullptr;
  entity camera_body{entity_id("EYE"), 0};
  beam ray{entity_id("RAY"), 0};
};

void expect_vertex(const drawn_vertex& d, const vector3d& p, float u, float v, const char* what)
{
  EXPECT_NEAR(d.p.x, p.x, 1e-4f) << what;
  EXPECT_NEAR(d.p.y, p.y, 1e-4f) << what;
  EXPECT_NEAR(d.p.z, p.z, 1e-4f) << what;
  EXPECT_NEAR(d.u, u, 1.0f / 512.0f) << what;
  EXPECT_NEAR(d.v, v, 1.0f / 512.0f) << what;
}
} // namespace

TEST_F(beam_drawing, the_ribbon_turns_to_face_the_camera_and_takes_the_texture_corners)
{
  view = &camera_body;
  ray.set_beam_color(color32(10, 20, 30, 40));
  const std::vector<drawn_vertex> side = draw_from({2, 0, 1});
  // Two triangles sharing the diagonal c0 to c2. With a thickness of 0.2 the corners lie 0.1 to
  // either side of the beam's axis.
  ASSERT_EQ(side.size(), 6u);
  // Seen from +x the ribbon spreads along y: corners c0, c1, c2, then c0, c3, c2.
  expect_vertex(side[0], {0, -0.1f, 0}, 0, 0, "c0");
  expect_vertex(side[1], {0, 0.1f, 0}, 1, 0, "c1");
  expect_vertex(side[2], {0, 0.1f, 3}, 1, 1, "c2");
  expect_vertex(side[3], {0, -0.1f, 0}, 0, 0, "c0 again");
  expect_vertex(side[4], {0, -0.1f, 3}, 0, 1, "c3");
  expect_vertex(side[5], {0, 0.1f, 3}, 1, 1, "c2 again");
  EXPECT_EQ(side[0].colour[0], 10);
  EXPECT_EQ(side[0].colour[3], 40);

  const std::vector<drawn_vertex> above = draw_from({0, 5, 2});
  ASSERT_EQ(above.size(), 6u);
  expect_vertex(above[1], {-0.1f, 0, 0}, 1, 0, "seen from above the ribbon spreads along x");

  ray.set_tiles_per_meter(2.0f);
  const std::vector<drawn_vertex> tiled = draw_from({2, 0, 1});
  ASSERT_EQ(tiled.size(), 6u);
  // vf is the far edge's own 1, so 1 + 3 x 2 - 1 = 6 tiles along the beam, while the near edge
  // stays at 0.
  EXPECT_NEAR(tiled[2].v, 6.0f, 1.0f / 512.0f) << "vf + 3 metres x 2 tiles - 1";
  EXPECT_NEAR(tiled[0].v, 0.0f, 1.0f / 512.0f);

  ray.set_start_dist(1.0f);
  const std::vector<drawn_vertex> late = draw_from({2, 0, 1});
  ASSERT_EQ(late.size(), 6u);
  EXPECT_NEAR(late[0].p.z, 1.0f, 1e-4f) << "drawing begins at the start distance";
}

TEST_F(beam_drawing, nothing_is_drawn_along_the_axis_before_the_start_or_without_a_camera)
{
  view = &camera_body;
  EXPECT_TRUE(draw_from({0, 0, 5}).empty()) << "the camera looks along the beam";
  // About 0.014 from the axis is too close for the ribbon to have a side to turn to the camera;
  // 0.1, tried next, is enough.
  EXPECT_TRUE(draw_from({0.01f, 0.01f, -2}).empty()) << "close to the axis behind it";
  EXPECT_EQ(draw_from({0.1f, 0, -2}).size(), 6u);

  // The beam is 3 long, so a start at 3 leaves nothing to draw. It goes back to 0 so that the
  // camera check below is not empty for the same reason.
  ray.set_start_dist(3.0f);
  EXPECT_TRUE(draw_from({2, 0, 1}).empty()) << "the start at the visible length";
  ray.set_start_dist(0.0f);
  view = nullptr;
  EXPECT_TRUE(draw_from({2, 0, 1}).empty()) << "no view camera";

  view = &camera_body;
  beam unseen(entity_id("UNSEEN"), 0);
  unseen.set_point_to_point({0, 0, 0}, {0, 0, 3});
  vrxListInit();
  unseen.render(1.0f, 3, 1.0f);
  EXPECT_TRUE(queued().empty()) << "a beam that never advanced has no visible length";
}

TEST_F(beam_drawing, a_beam_whose_origin_is_behind_the_view_is_still_drawn_where_it_crosses_it)
{
  view = &camera_body;
  // The camera stands at z 5 and looks along +z, so the origin at -20 is well behind it while the
  // far end at 20 is in front.
  ray.set_point_to_point({0, 0, -20}, {0, 0, 20});
  ray.frame_advance(0.0f);
  EXPECT_EQ(draw_from({2, 0, 5}).size(), 6u);
}

TEST_F(beam_drawing, additive_beams_blend_additively_and_draw_translucent)
{
  view = &camera_body;
  ray.set_beam_color(color32(255, 0, 0, 255));
  // Bit 0x2 asks for the translucent pass. Full alpha does not need it, but additive drawing does
  // even at full alpha.
  EXPECT_EQ(ray.render_passes_needed() & 0x2u, 0u) << "opaque red";
  ray.set_additive(true);
  EXPECT_EQ(ray.render_passes_needed() & 0x2u, 0x2u);
  // The material is looked at after a draw in both cases: mode 3 with additive on, 2 once it is
  // off again.
  draw_from({2, 0, 1});
  EXPECT_EQ(ray.get_material().blend_mode(0), 3u);
  ray.set_additive(false);
  draw_from({2, 0, 1});
  EXPECT_EQ(ray.get_material().blend_mode(0), 2u);
}
