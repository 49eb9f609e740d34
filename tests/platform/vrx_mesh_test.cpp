#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_render.h"
#include "platform/gfx/vrx_scratch.h"
#include "platform/gfx/vrx_skin.h"
#include "platform/gfx/vrx_system.h"
#include "support/gfx_fixture.h"
#include "support/world_fixture.h"
#include "tools/mesh_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

class vrx_mesh_test : public gfx_fixture
{
protected:
  vrx_mesh_test() { vrxSetMeshPath(""); }
  ~vrx_mesh_test() override { vrxReleaseAllMeshes(); }
};

std::array<float, 16> identity()
{
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Three meshes in one file: a box, a second box that names the first as its far level of
// detail, and a two-bone skinned box.
std::vector<mesh_source> three_meshes()
{
  mesh_source near_box = box_mesh_source("near_box", 1.0f);
  near_box.lods = {{40.0f, "far_box"}};
  mesh_source skinned = box_mesh_source("skinned_box", 0.5f);
  skinned.bones = {identity(), identity()};
  for (mesh_vertex& v : skinned.sections[0].vertices)
    v.bones = {{v.position[0] < 0 ? 0 : 1, 1.0f}};
  return {near_box, box_mesh_source("far_box", 2.0f), skinned};
}

}

TEST_F(vrx_mesh_test, meshes_of_one_file_bank_by_name_and_keep_their_file_until_the_last_goes)
{
  disc.write("three.gcmesh", write_mesh_file(three_meshes()));
  vrxMesh* near_box = vrxLoadMesh("three");
  ASSERT_NE(near_box, nullptr);
  EXPECT_STREQ(near_box->Name.c_str(), "near_box");
  ASSERT_EQ(near_box->NLODs, 1u);
  EXPECT_STREQ(vrxMeshLODs(near_box)[0].Name.c_str(), "far_box");
  EXPECT_FLOAT_EQ(vrxMeshLODs(near_box)[0].Range, 40.0f);

  // Siblings are banked under their own names; loading the file again yields the banked
  // first mesh, not a fresh image.
  vrxMesh* far_box = vrxLoadMesh("far_box");
  vrxMesh* skinned = vrxLoadMesh("skinned_box");
  ASSERT_NE(far_box, nullptr);
  ASSERT_NE(skinned, nullptr);
  EXPECT_EQ(vrxLoadMesh("three"), near_box);
  EXPECT_TRUE(skinned->Flags & vrxMeshSkinned);
  EXPECT_EQ(skinned->NBones, 2u);
  EXPECT_NEAR(far_box->SphereRadius, 2.0f * std::sqrt(3.0f), 1e-3f);

  // Releasing the file's first mesh (twice referenced) leaves its siblings readable;
  // the sanitizer catches a read of freed memory.
  vrxReleaseMesh(near_box);
  vrxReleaseMesh(near_box);
  EXPECT_EQ(far_box->NSections, 1u);
  EXPECT_STREQ(vrxSectionMaterial(skinned, vrxMeshSections(skinned))->MapName.c_str(), "");
  vrxReleaseMesh(far_box);
  EXPECT_EQ(skinned->NBones, 2u);
  vrxReleaseMesh(skinned);
  // All gone: the file reads afresh.
  vrxMesh* again = vrxLoadMesh("three");
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->Name.c_str(), "near_box");
}

TEST_F(vrx_mesh_test, damaged_files_are_reported_with_their_name_and_banked_not_at_all)
{
  const std::string whole = write_mesh_file(three_meshes());
  ASSERT_FALSE(whole.empty());
  // Cut short at many lengths, and every fifth word in turn set to a huge value: none may crash, load half
  // or leave a mesh banked.
  std::vector<std::string> damaged;
  for (std::size_t size = 0; size < whole.size(); size += 60)
    damaged.push_back(whole.substr(0, size));
  for (std::size_t at = 8; at + 4 <= whole.size(); at += 20) {
    std::string bad = whole;
    std::memset(bad.data() + at, 0x7F, 4);
    damaged.push_back(bad);
  }
  int refused = 0;
  for (const std::string& bytes : damaged) {
    disc.write("bad.gcmesh", bytes);
    vrxMesh* mesh = nullptr;
    const std::string out = reports_of([&] { mesh = vrxLoadMesh("bad"); });
    if (mesh) {
      vrxReleaseAllMeshes();
      continue;
    }
    ++refused;
    EXPECT_NE(out.find("bad"), std::string::npos) << out;
    EXPECT_EQ(vrxMeshBank.Search(vrxFixedString("far_box")), nullptr);
    EXPECT_EQ(vrxMeshBank.Search(vrxFixedString("skinned_box")), nullptr);
  }
  // Cutting the file short always refuses it.
  EXPECT_GE(refused, static_cast<int>(whole.size() / 60));
  EXPECT_NE(reports_of([] { EXPECT_EQ(vrxLoadMesh("missing"), nullptr); }).find("missing"), std::string::npos);
}

TEST(mesh_writer, refuses_sources_that_do_not_fit_the_format)
{
  mesh_source too_many_bones = box_mesh_source("big", 1.0f);
  too_many_bones.bones.assign(65, identity());
  for (mesh_vertex& v : too_many_bones.sections[0].vertices)
    v.bones = {{0, 1.0f}};
  mesh_source unknown_bone = box_mesh_source("odd", 1.0f);
  unknown_bone.bones = {identity()};
  for (mesh_vertex& v : unknown_bone.sections[0].vertices)
    v.bones = {{3, 1.0f}};
  mesh_source bad_index = box_mesh_source("holey", 1.0f);
  bad_index.sections[0].triangles.push_back({0, 1, 99});
  for (const mesh_source& source : {too_many_bones, unknown_bone, bad_index}) {
    std::string why;
    EXPECT_EQ(write_mesh_file({source}, &why), "") << source.name;
    EXPECT_NE(why, "") << source.name;
  }
}

TEST(mesh_writer, a_strip_draws_exactly_its_triangles_in_their_winding)
{
  mesh_section room;
  const float lo[3] = {-5, 0, -5}, hi[3] = {5, 4, 5};
  add_box(room, lo, hi, 0xFFFFFFFF, true, -1);
  using triangles = std::vector<std::array<int, 3>>;
  const triangles cases[] = {{{0, 1, 2}}, {{0, 1, 2}, {2, 1, 3}}, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}, room.triangles};
  for (const triangles& wanted : cases) {
    const std::vector<int> strip = strip_of(wanted);
    // What a strip draws: every window of three, the odd ones with their first two swapped;
    // a window with two equal corners draws nothing.
    triangles drawn;
    for (std::size_t i = 0; i + 2 < strip.size(); ++i) {
      std::array<int, 3> t = {strip[i], strip[i + 1], strip[i + 2]};
      if (i % 2 == 1)
        std::swap(t[0], t[1]);
      if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2])
        drawn.push_back(t);
    }
    ASSERT_EQ(drawn.size(), wanted.size()) << "strip of " << wanted.size();
    for (std::size_t k = 0; k < wanted.size(); ++k) {
      const std::array<int, 3>& w = wanted[k];
      const std::array<int, 3>& d = drawn[k];
      const bool same_turn = d == w || d == std::array<int, 3>{w[1], w[2], w[0]} ||
                             d == std::array<int, 3>{w[2], w[0], w[1]};
      EXPECT_TRUE(same_turn) << "triangle " << k << " of " << wanted.size();
    }
  }
}

TEST_F(vrx_mesh_test, skinned_vertices_of_every_group_match_a_plain_computation)
{
  // One vertex a group, in triangles that mix bones so that all go through the work buffer.
  mesh_source source;
  source.name = "figure";
  source.bones = {identity(), identity(), identity()};
  source.materials = {mesh_material{}};
  mesh_section section;
  const auto vertex = [](float x, float y, float z, std::vector<std::pair<int, float>> bones, bool counted) {
    mesh_vertex v;
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    v.normal[0] = 0.6f, v.normal[1] = 0.0f, v.normal[2] = 0.8f;
    v.bones = std::move(bones);
    v.counted = counted;
    return v;
  };
  section.vertices = {vertex(1, 0, 0, {{0, 1.0f}}, false), vertex(0, 1, 0, {{0, 0.25f}, {1, 0.75f}}, false),
                      vertex(0, 0, 1, {{1, 0.5f}, {2, 0.5f}}, true),
                      vertex(1, 1, 1, {{0, 0.2f}, {1, 0.4f}, {2, 0.4f}}, false)};
  section.triangles = {{0, 1, 2}, {1, 2, 3}};
  source.sections = {section};
  disc.write("figure.gcmesh", write_mesh_file({source}));
  vrxMesh* mesh = vrxLoadMesh("figure");
  ASSERT_NE(mesh, nullptr);
  vrxMeshSection* s = vrxMeshSections(mesh);
  ASSERT_EQ(s->NSkinVerts, 4u);

  // Bone 0 moves, bone 1 turns a quarter about z, bone 2 doubles in size and moves.
  const float bones[3][4][4] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}},
                                {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},
                                {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, -1, 0, 1}}};
  std::memcpy(vrxBoneWork, bones, sizeof bones);
  float work[4][8] = {};
  vrxSkinWork = work;
  vrxSkinVerts(mesh, s);
  vrxSkinWork = nullptr;

  // Every vertex's weighted sum of its bones' transforms appears among the outputs.
  for (const mesh_vertex& v : section.vertices) {
    float expected[6] = {};
    for (const auto& [b, w] : v.bones)
      for (int j = 0; j < 3; ++j) {
        expected[j] += w * (v.position[0] * bones[b][0][j] + v.position[1] * bones[b][1][j] +
                            v.position[2] * bones[b][2][j] + bones[b][3][j]);
        expected[3 + j] +=
            w * (v.normal[0] * bones[b][0][j] + v.normal[1] * bones[b][1][j] + v.normal[2] * bones[b][2][j]);
      }
    bool found = false;
    for (const auto& out : work) {
      bool same = true;
      for (int j = 0; j < 3; ++j)
        same = same && std::fabs(out[j] - expected[j]) < 0.01f && std::fabs(out[4 + j] - expected[3 + j]) < 0.01f;
      found = found || same;
    }
    EXPECT_TRUE(found) << "vertex at " << v.position[0] << " " << v.position[1] << " " << v.position[2];
  }
}

TEST_F(vrx_mesh_test, an_instance_in_view_draws_unless_culled_hidden_or_masked)
{
  // A box of red vertices, untextured and of no material colour: the white texture and
  // material leave the vertex colour.
  mesh_source source = box_mesh_source("red_box", 1.0f);
  for (mesh_vertex& v : source.sections[0].vertices)
    v.color = 0xFF0000FF;
  disc.write("red_box.gcmesh", write_mesh_file({source}));
  vrxMesh* mesh = vrxLoadMesh("red_box");
  ASSERT_NE(mesh, nullptr);
  set_root_perspective();

  struct draw_case
  {
    const char* what;
    float z;
    std::uint32_t flags;
    std::uint32_t section_mask;
    bool drawn;
  };
  const draw_case cases[] = {
      {"in front", 5.0f, 0, 0, true},
      {"behind the camera", -5.0f, 0, 0, false},
      {"hidden", 5.0f, vrxRenderHidden, 0, false},
      {"its only section masked", 5.0f, vrxRenderSectionMask, 1, false},
      {"another section masked", 5.0f, vrxRenderSectionMask, 2, true},
  };
  for (const draw_case& c : cases) {
    vrxListInit();
    const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, c.z, 1}};
    vrxRenderParams params;
    params.Flags = c.flags | vrxRenderNoColorCorrection;
    params.SectionMask = c.section_mask;
    vrxListAddMesh(mesh, at, &params);
    draw();
    const console::gx::color centre = pixel(vrxGetScreenWidth() / 2, vrxGetScreenHeight() / 2);
    if (c.drawn)
      EXPECT_TRUE(near_color(centre, {255, 0, 0, 255}, 2)) << c.what;
    else
      EXPECT_TRUE(near_color(centre, {0, 0, 0, 0}, 0)) << c.what;
    // An empty frame shown clears the frame buffer for the next case.
    vrxListInit();
    show();
  }

  // A tint lights the vertex colour by itself, with no light.
  vrxListInit();
  const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
  vrxRenderParams tinted;
  tinted.Flags = vrxRenderTint | vrxRenderNoColorCorrection;
  tinted.Tint[0] = 0.5f;
  vrxListAddMesh(mesh, at, &tinted);
  draw();
  EXPECT_TRUE(near_color(pixel(vrxGetScreenWidth() / 2, vrxGetScreenHeight() / 2), {128, 0, 0, 255}, 2));
}

TEST_F(vrx_mesh_test, marks_and_name_bytes_from_the_disc_do_not_confuse_the_bank)
{
  // A file whose mesh claims to be fixed up already still has its offsets resolved.
  std::string bytes = write_mesh_file({box_mesh_source("marked", 1.0f)});
  bytes[16 + 5] = static_cast<char>(bytes[16 + 5] | 0x10);
  disc.write("marked.gcmesh", bytes);
  vrxMesh* mesh = vrxLoadMesh("marked");
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(vrxSectionMaterial(mesh, vrxMeshSections(mesh))->Flags & vrxMatBackfaceCull);

  // Names equal up to their terminator are one name, whatever bytes follow it.
  vrxFixedString junk;
  std::memcpy(junk.text, "marked\0junk", 11);
  EXPECT_TRUE(junk == vrxFixedString("marked"));
  EXPECT_EQ(vrxMeshBank.Search(junk), vrxMeshBank.Search(vrxFixedString("marked")));
}

TEST_F(vrx_mesh_test, a_scratch_triangle_draws_and_vertices_past_its_room_are_reported_once)
{
  set_root_perspective();
  vrxListInit();
  vrxMesh* scratch = vrxCreateScratchMesh(3);
  ASSERT_NE(scratch, nullptr);
  vrxScratchSetMaterial(&vrxWhiteMat);
  vrxScratchAddStrip(3);
  // A green triangle over the screen's centre, five units ahead.
  vrxScratchAddVertexPC(-2, -2, 0, 0x00FF00FF);
  vrxScratchAddVertexPC(0, 2, 0, 0x00FF00FF);
  vrxScratchAddVertexPC(2, -2, 0, 0x00FF00FF);
  const std::string out = reports_of([] {
    vrxScratchAddVertexPC(9, 9, 0, 0xFFFFFFFF);
    vrxScratchAddVertexPC(9, 9, 0, 0xFFFFFFFF);
  });
  EXPECT_NE(out, "");
  EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  float centre[4] = {0, 0, 0, 1};
  vrxScratchSetSphere(centre, 3.0f);
  const float at[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
  vrxRenderParams params;
  params.Flags = vrxRenderNoColorCorrection | vrxRenderNoCull;
  vrxListAddScratchMesh(scratch, at, &params);
  draw();
  EXPECT_TRUE(near_color(pixel(vrxGetScreenWidth() / 2, vrxGetScreenHeight() / 2), {0, 255, 0, 255}, 2));
}

namespace {

std::uint32_t be_word(const std::string& bytes, std::size_t at)
{
  std::uint32_t v = 0;
  for (int b = 0; b < 4; ++b)
    v = v << 8 | static_cast<unsigned char>(bytes[at + b]);
  return v;
}

}

TEST(vrx_mesh_check, whole_arrays_pass_refuse_and_swap_as_element_by_element_claims_do)
{
  const std::string whole = write_mesh_file(three_meshes());
  ASSERT_FALSE(whole.empty());
  // Every word that could be an offset into the file, put in turn in every word's place: this
  // makes shared arrays, overlaps, misaligned and half-claimed runs as well as whole files.
  std::vector<std::uint32_t> offsets;
  for (std::size_t at = 0; at + 4 <= whole.size(); at += 4) {
    const std::uint32_t v = be_word(whole, at);
    if (v != 0 && v < whole.size() && std::find(offsets.begin(), offsets.end(), v) == offsets.end())
      offsets.push_back(v);
  }
  ASSERT_GT(offsets.size(), 10u);
  auto with_word = [&](std::size_t at, std::uint32_t v) {
    std::string changed = whole;
    for (int b = 0; b < 4; ++b)
      changed[at + b] = static_cast<char>(v >> (24 - 8 * b));
    return changed;
  };
  std::vector<std::string> files{whole, whole.substr(0, whole.size() - 6)};
  for (std::size_t at = 8, turn = 0; at + 4 <= whole.size(); at += 4, ++turn) {
    const std::uint32_t held = be_word(whole, at);
    const bool an_offset = std::find(offsets.begin(), offsets.end(), held) != offsets.end();
    // Offsets moved onto every other, or onto a neighbouring half of it; other words, once each.
    for (std::size_t pick = 0; pick < (an_offset ? offsets.size() : 1); ++pick) {
      const std::uint32_t v = offsets[an_offset ? pick : turn % offsets.size()];
      files.push_back(with_word(at, v + 2 * (static_cast<std::uint32_t>(pick % 3) - 1)));
    }
  }
  // Each way checks every file, its reports taken in one run.
  auto check_all = [&](bool by_element) {
    std::vector<std::pair<bool, std::string>> results;
    vrxCheckMeshFilesByElement(by_element);
    const std::string out = reports_of([&] {
      for (std::string bytes : files) {
        const bool passed = vrxFixUpMeshFile(reinterpret_cast<unsigned char*>(bytes.data()),
                                             static_cast<std::uint32_t>(bytes.size()), "probe");
        results.emplace_back(passed, bytes);
      }
    });
    vrxCheckMeshFilesByElement(false);
    return std::pair{results, out};
  };
  const auto runs = check_all(false);
  const auto reference = check_all(true);
  ASSERT_EQ(runs.first.size(), reference.first.size());
  for (std::size_t i = 0; i < files.size(); ++i)
    ASSERT_EQ(runs.first[i], reference.first[i]) << "file " << i;
  EXPECT_EQ(runs.second, reference.second);
  // Both outcomes are met often enough to mean something.
  const auto passed = std::count_if(runs.first.begin(), runs.first.end(), [](const auto& r) { return r.first; });
  EXPECT_GT(passed, 20);
  EXPECT_GT(static_cast<std::ptrdiff_t>(files.size()) - passed, 1000);
}
