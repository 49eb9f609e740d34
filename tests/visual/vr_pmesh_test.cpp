/*
 * Checks the reading of text meshes: face order, bounds, colours, bones, detail levels and
 * distance meshes, along with what happens to bad input. Most tests build a source, change a few
 * entries, write it as text and read it back as a mesh. Bad items are reported and left out while
 * the rest of the mesh stays usable. Meshes for larger distances come from a companion file, and
 * the choice between them depends on the current view.
 */
#include "visual/vr_pmesh.h"

#include "visual/geometry_manager.h"
#include "core/chunk_file.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "tools/text_mesh_writer.h"
#include "visual/material.h"

#include <gtest/gtest.h>

#include <memory>
#include <cmath>
#include <string>

namespace
{
class vr_pmesh_test : public testing::Test
{
protected:
  vr_pmesh_test() : disc(false, "[.TXTMESH]\n\\\nmeshes\\\n") {}
  ~vr_pmesh_test() override { vr_pmesh_bank.purge(); }

  // Writes the text form but opens it under the .tpm name. The name can be chosen because a
  // companion file is found by it.
  std::unique_ptr<vr_pmesh> read(const std::string& text, std::string* out = nullptr, const std::string& name = "m")
  {
    disc.write("meshes\\" + name + ".txtmesh", text);
    std::unique_ptr<vr_pmesh> m;
    const std::string reports =
        reports_of([&] { m = std::make_unique<vr_pmesh>(stringx(("meshes\\" + name + ".tpm").c_str()), 2u); });
    if (out)
      *out = reports;
    return m;
  }

  disc_fixture disc;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Places an instance on the x axis, which makes x its distance from a view at the origin.
instance_render_info at(float x)
{
  instance_render_info r;
  r.local_to_world.m[3][0] = x;
  return r;
}
} // namespace

TEST_F(vr_pmesh_test, faces_come_out_sorted_by_material_with_a_first_face_map)
{
  text_mesh_source src = square_mesh({}, 3);
  src.verts.push_back({0, 0, 5});
  src.wedges.push_back({4});
  // The materials come as 2, 0, 1, 0. Sorted, the file's faces stand in the order 1, 3, 2, 0.
  src.faces = {{{0, 1, 2}, 2}, {{2, 3, 0}, 0}, {{0, 1, 4}, 1}, {{1, 2, 4}, 0}};
  std::string out;
  auto m = read(write_text_mesh(src), &out);
  EXPECT_EQ(out, "");
  ASSERT_EQ(m->get_max_faces(0), 4);
  EXPECT_EQ(m->get_min_faces(0), 4);
  const unsigned int expected[4] = {0, 0, 1, 2};
  for (unsigned int f = 0; f < 4; ++f)
    EXPECT_EQ(m->get_face_material(f), expected[f]) << f;
  // Face 1 is now the fourth of the file, with corners 1, 2, 4.
  EXPECT_EQ(m->get_wedge_ref(1, 0), 1u) << "equal materials keep their file order";
  // Maps a material to the first of its faces: material 0 has two, so material 1 starts at face 2
  // and material 2 at face 3.
  const std::map<std::uint16_t, int> first{{0, 0}, {1, 2}, {2, 3}};
  EXPECT_EQ(m->get_material_first_face(), first);
  EXPECT_FALSE(m->has_full_faces()) << "without progressive detail only the compact form stays";
  EXPECT_EQ(m->get_num_materials(), 3);
  EXPECT_EQ(m->get_material(0)->get_flags(), material::LIT);
  EXPECT_EQ(m->get_wedge(0).marker, 0);
  EXPECT_EQ(m->render_passes_needed(), 1);
}

TEST_F(vr_pmesh_test, the_pivot_moves_later_vertices_and_bounds_follow)
{
  // The pivot is subtracted only from vertices read after it, so the same numbers give (1, 2, 3)
  // and then the origin. Half the distance between them, the root of 14, is the radius, and the
  // centre is at half the first point.
  auto m = read("noverts 2 vert 1 2 3 pivot 1 2 3 vert 1 2 3 nowedges 2 wedge 0 chunkend wedge 1 chunkend "
                "nofaces 0 chunkend\n");
  EXPECT_FLOAT_EQ(m->get_wedge(0).pos.x, 1.0f);
  EXPECT_FLOAT_EQ(m->get_wedge(1).pos.x, 0.0f);
  EXPECT_FLOAT_EQ(m->get_center(0).y, 1.0f);
  EXPECT_FLOAT_EQ(m->get_radius(0), std::sqrt(14.0f) / 2.0f);
}

TEST_F(vr_pmesh_test, bad_items_are_reported_and_skipped)
{
  struct row
  {
    const char* body;
    const char* report;
    int faces;
  };
  // Each body follows a header with one vertex and two wedges. So vertex 9, a third wedge and
  // corner 7 are out of range, and material 70000 does not fit in 16 bits. In a vsplit 4294967295
  // stands for no face and draws no report, which leaves wedge 44 as the one complained about. The
  // last number is how many faces survive.
  const row rows[] = {
      {"wedge 9 chunkend wedge 0 chunkend nofaces 0", "wedge 0 (vertex 9) beyond the declared counts", 0},
      {"wedge 0 chunkend wedge 0 chunkend wedge 0 chunkend", "wedge 2 (vertex 0) beyond", 0},
      {"wedge 0 chunkend nofaces 2 face 0 0 7 0 face 0 0 0 0", "face 0 beyond the declared counts", 1},
      {"wedge 0 chunkend nofaces 1 face 0 0 0 0 face 0 0 0 0", "face 1 beyond", 1},
      {"wedge 0 chunkend nofaces 1 face 0 0 0 70000", "face 0 beyond", 0},
      {"wedge 0 chunkend nofaces 1 face 0 0 0 0 vsplit 0 0 0 5 4294967295 1 0 44", "vsplit face 5", 1},
      {"wedge 0 chunkend nofaces 1 face 0 0 0 0 vsplit 0 0 0 4294967295 4294967295 1 0 44", "vsplit wedge 44", 1},
      {"wedge 0 detail 9 0 chunkend", "detail level 9 beyond the declared vertices", 0},
      {"nofaces -3", "bad face count -3", 0},
      {"wedge 0 chunkend noverts 2", "Unknown chunk type: noverts in file meshes\\m.txtmesh", 0},
      {"wedge 0 txtcoord 0 0 txtcoord 1 1 txtcoord 2 2 chunkend", "Maximum of allowed texture coords on a pmesh is 2",
       0},
  };
  for (const row& r : rows)
  {
    std::string out;
    auto m = read(std::string("noverts 1 vert 0 0 0 nowedges 2 ") + r.body + " chunkend\n", &out);
    EXPECT_TRUE(contains(out, r.report)) << r.body << "\n" << out;
    // The declared count sets the number of wedges, so it holds even when fewer were read or some
    // were refused.
    EXPECT_EQ(m->get_num_wedges(), 2) << "declared wedges stay, whatever was read: " << r.body;
    EXPECT_EQ(m->get_max_faces(0), r.faces) << r.body;
  }
}

TEST_F(vr_pmesh_test, a_face_naming_a_material_the_mesh_lacks_is_dropped)
{
  text_mesh_source src = square_mesh({}, 1);
  // The mesh has one material, so 4 names nothing. The face can be dropped without touching the
  // other one.
  src.faces[1].material = 4;
  std::string out;
  auto m = read(write_text_mesh(src), &out);
  EXPECT_TRUE(contains(out, "face material 4 beyond the 1 materials")) << out;
  EXPECT_EQ(m->get_max_faces(0), 1);
}

TEST_F(vr_pmesh_test, vsplits_give_detail_levels_and_keep_the_full_faces)
{
  text_mesh_source src = square_mesh();
  // Wedge 3 appears at level 1 and falls back to wedge 2 below that.
  src.wedges[3].detail_level = 1;
  src.wedges[3].detail_parent = 2;
  // The split adds face 1 and no second face, and turns wedge 2 into the pair 2 and 3. Level 0
  // therefore has 1 face and 3 wedges, level 1 has 2 and 4.
  src.vsplits.push_back({{1, 0xffffffffu}, {{2, 3}}});
  std::string out;
  auto m = read(write_text_mesh(src), &out);
  EXPECT_EQ(out, "");
  EXPECT_TRUE(m->get_has_detail());
  EXPECT_EQ(m->get_max_detail(), 1);
  EXPECT_EQ(m->get_min_faces(0), 1);
  EXPECT_EQ(m->get_max_faces(0), 2);
  ASSERT_TRUE(m->has_full_faces());
  EXPECT_EQ(m->get_face(1).level, 1);
  EXPECT_EQ(m->get_wedge_detail(3).level, 1);
  EXPECT_EQ(m->get_wedge_detail(3).parent, 2);
  EXPECT_EQ(m->get_detail_wedge_count(0), 3);
  EXPECT_EQ(m->get_detail_wedge_count(1), 4);
}

TEST_F(vr_pmesh_test, translucent_wedges_ask_for_the_translucent_pass)
{
  text_mesh_source src = square_mesh({}, 1);
  // One wedge with alpha below 1 is enough to change the passes from 1 to 2 and to rule out
  // distance fading.
  src.wedges[2].color[3] = 0.5f;
  auto m = read(write_text_mesh(src));
  EXPECT_TRUE(m->has_translucent_verts());
  EXPECT_EQ(m->render_passes_needed(), 2);
  EXPECT_FALSE(m->get_distance_fade_ok());
}

TEST_F(vr_pmesh_test, wedge_colours_past_their_range_are_clamped)
{
  text_mesh_source src = square_mesh({}, 1);
  // The limit must be applied before the conversion to an integer, because a float such as 1e30
  // has no defined integer value. In range, 0.5 x 255 = 127.5 is cut to 127.
  src.wedges[0].color[0] = 2.0f;
  src.wedges[0].color[1] = -1.0f;
  src.wedges[0].color[2] = 0.5f;
  src.wedges[0].color[3] = 1e30f;
  auto m = read(write_text_mesh(src));
  const color32 c = m->get_wedge(0).color;
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 127);
  EXPECT_EQ(c.a, 255);
}

TEST_F(vr_pmesh_test, bones_and_skins_come_from_the_header)
{
  // The skin gives two pairs of bone and weight. The bone's pivot lists four numbers for each
  // column, so the 7 ends the first column and lands in [3][0]; read by rows it would land in
  // [0][3].
  auto m = read("noverts 1 vert 0 0 0 skin 2 3 0.25 5 0.75 nobones 1 bone bonename hip pivot 1 0 0 7 0 1 0 8 0 0 1 9 "
                "chunkend nowedges 1 wedge 0 bone 9 chunkend chunkend\n");
  ASSERT_EQ(m->get_bones().size(), 1u);
  EXPECT_EQ(m->get_bones()[0].name, "hip");
  EXPECT_FLOAT_EQ(m->get_bones()[0].pivot.m[3][0], 7.0f) << "column by column";
  EXPECT_EQ(m->get_wedge(0).bone_count, 2);
  EXPECT_EQ(m->get_wedge(0).bones[1], 5) << "the vertex's own bones win over the wedge's";
  EXPECT_FLOAT_EQ(m->get_wedge(0).weights[1], 0.75f);
}

TEST_F(vr_pmesh_test, the_companion_file_gives_meshes_chosen_by_distance)
{
  text_mesh_source src = square_mesh();
  // Listed farthest first, so the order by range has to come from the reader.
  src.lods = {{30.0f, "far"}, {10.0f, "near"}};
  // The companion carries the mesh's name with an L added, and must be on the disc before the mesh
  // is read.
  disc.write("meshes\\treeL.txtmesh",
             write_lod_companion({{"near", square_mesh({0, 0, 1})}, {"far", square_mesh({0, 0, 2})}}));
  std::string out;
  auto m = read(write_text_mesh(src), &out, "tree");
  EXPECT_EQ(out, "");
  const lod_info& lod = m->get_lod();
  ASSERT_EQ(lod.get_count(), 2);
  EXPECT_EQ(lod.get_name(), "treeL");
  EXPECT_FLOAT_EQ(lod.get_range(0), 10.0f) << "sorted by range";
  ASSERT_NE(lod.get_mesh(0), nullptr);
  EXPECT_FLOAT_EQ(lod.get_mesh(0)->get_center(0).z, 1.0f);

  geometry_manager gm;
  // The selection below receives no view position as an argument, so the view has to be set first.
  gm.set_view({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  struct row
  {
    float d;
    int slot;
  };
  // A range must be exceeded, not just reached: 10 still gives null, meaning no distance mesh, 30
  // still gives the first slot, and 31 gives the second.
  for (const row& r : {row{5, -1}, row{10, -1}, row{20, 0}, row{30, 0}, row{31, 1}})
  {
    const instance_render_info info = at(r.d);
    EXPECT_EQ(lod.get_mesh_ptr(&info), r.slot < 0 ? nullptr : lod.get_mesh(r.slot)) << r.d;
  }
}

TEST_F(vr_pmesh_test, lod_blocks_without_a_companion_report_and_still_take_slots)
{
  text_mesh_source src = square_mesh();
  // One block names a mesh that can't be found and the other has no name. Both still take a slot,
  // so the count remains that of the file.
  src.lods = {{10.0f, "ghost"}, {20.0f, ""}};
  std::string out;
  auto m = read(write_text_mesh(src), &out);
  EXPECT_TRUE(contains(out, "NULL instance returned in lod tag")) << out;
  EXPECT_TRUE(contains(out, "name is empty in lod tag")) << out;
  EXPECT_EQ(m->get_lod().get_count(), 2);
  geometry_manager gm;
  // Distance 50 is past both ranges, so a slot does apply, but it is empty and the answer is null.
  const instance_render_info info = at(50);
  EXPECT_EQ(m->get_lod().get_mesh_ptr(&info), nullptr);
}

TEST_F(vr_pmesh_test, a_rectangle_is_a_unit_quad_of_two_faces)
{
  // Built in memory, without a file or a bank.
  vr_pmesh m;
  m.make_rectangle();
  EXPECT_EQ(m.get_num_wedges(), 4);
  EXPECT_EQ(m.get_max_faces(0), 2);
  EXPECT_EQ(m.get_wedge_ref(1, 1), 3u);
  // A normal component of 1 is stored as the signed byte 127.
  EXPECT_EQ(m.get_wedge(0).normal[0], 127);
  EXPECT_FLOAT_EQ(m.get_wedge(2).uv[0].x, 1.0f);
  // Drops the source vertices, so whatever needs them has to run before this.
  m.shrink_memory_footprint();
  EXPECT_EQ(m.get_num_source_verts(), 0);
}
