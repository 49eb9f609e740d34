/*
 * Checks how a name or a chunk file leads to a mesh or billboard, and how the banks count its
 * users. The extension decides the kind, and the bare name without directory decides which
 * instance is shared. Loading and finding both take a reference, but finding never reads a file.
 * Billboards can also be copied, and a copy stands outside the bank.
 */
#include "visual/visual_rep.h"

#include "core/chunk_file.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "tools/text_mesh_writer.h"
#include "visual/material.h"
#include "visual/vr_billboard.h"
#include "visual/vr_pmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
class visual_rep_test : public testing::Test
{
protected:
  visual_rep_test() : disc(false, "[.TXTMESH]\n\\\n[.TBB]\n\\\n[.MAT]\n\\\n") {}
  // Meshes point to materials, so the representations go before the material bank.
  ~visual_rep_test() override
  {
    purge_visual_reps();
    material_bank.purge();
  }

  disc_fixture disc;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
} // namespace

TEST_F(visual_rep_test, names_are_classified_by_extension_anywhere_in_them)
{
  struct row
  {
    const char* name;
    visrep_t kind;
  };
  // Case does not matter, and a name with both a billboard and a mesh extension counts as a mesh.
  // An extension not known gives -1 and a report.
  for (const row& r : {row{"fx\\SPARK.TBB", 1}, row{"a.tpm", 0}, row{"b.txtmesh", 0}, row{"c.TER", 0},
                       row{"d.tbb.tpm", 0}, row{"e.gcmesh", -1}})
  {
    // Starts at a value that is neither a kind nor the failure answer, so a call that never
    // assigned it would show.
    visrep_t kind = -2;
    const std::string out = reports_of([&] { kind = visual_rep_name_to_type(stringx(r.name)); });
    EXPECT_EQ(kind, r.kind) << r.name;
    EXPECT_EQ(contains(out, "Unknown 3D file extension: "), r.kind < 0) << r.name << out;
  }
  std::string out = reports_of([] { EXPECT_EQ(load_new_visual_rep(stringx("M\\Box.GCMESH"), 2), nullptr); });
  EXPECT_TRUE(contains(out, "Unknown 3D file extension: m\\box.gcmesh")) << out;
}

TEST_F(visual_rep_test, meshes_are_shared_by_bare_name_and_counted)
{
  disc.write("meshes\\box.txtmesh", write_text_mesh(square_mesh()));
  std::string out;
  visual_rep* a = nullptr;
  visual_rep* b = nullptr;
  out = reports_of([&] {
    // The name ends in .tpm while the disc holds the .txtmesh form, which is what gets read.
    a = load_new_visual_rep(stringx("meshes\\box.tpm"), 2);
    // No such directory exists on the disc. The call succeeds because the bare name box is already
    // in the bank.
    b = load_new_visual_rep(stringx("other\\box.txtmesh"), 2);
  });
  ASSERT_NE(a, nullptr) << out;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->get_kind(), VISREP_PMESH);
  EXPECT_EQ(vr_pmesh_bank.ref_count(static_cast<vr_pmesh*>(a)), 2);
  EXPECT_FLOAT_EQ(a->get_radius(0.0f), std::sqrt(2.0f));

  // Finding takes a reference of its own, so its result counts as one more user: 2 becomes 3.
  EXPECT_EQ(find_visual_rep(stringx("x\\box.tpm")), a);
  EXPECT_EQ(vr_pmesh_bank.ref_count(static_cast<vr_pmesh*>(a)), 3);
  EXPECT_EQ(new_visrep_instance(a), a);
  EXPECT_EQ(vr_pmesh_bank.ref_count(static_cast<vr_pmesh*>(a)), 4);
  EXPECT_EQ(new_visrep_copy(a), nullptr) << "only billboards are copied";

  out = reports_of([] { EXPECT_EQ(find_visual_rep(stringx("meshes\\never.txtmesh")), nullptr); });
  EXPECT_TRUE(contains(out, "3D Animation hasn't been loaded: meshes\\never.txtmesh")) << out;
  EXPECT_EQ(vr_pmesh_bank.find_instance(stringx("never")), nullptr) << "finding never loads";
}

TEST_F(visual_rep_test, a_mesh_name_is_cut_at_the_extension_of_its_last_component)
{
  // The directory has a dot as well. A cut at the first dot of the path would leave just "set" and
  // lose the file.
  disc.write("set.v2\\crate.txtmesh", write_text_mesh(square_mesh()));
  visual_rep* rep = nullptr;
  const std::string out = reports_of([&] { rep = load_new_visual_rep(stringx("set.v2\\crate.tpm"), 0); });
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(out, "");
  EXPECT_EQ(static_cast<vr_pmesh*>(rep)->get_num_wedges(), 4);
}

TEST_F(visual_rep_test, a_billboard_copy_outlives_the_shared_billboard)
{
  billboard_source src;
  src.width = 3.0f;
  disc.write("fx\\glow.tbb", write_billboard(src));
  visual_rep* shared = nullptr;
  reports_of([&] { shared = load_new_visual_rep(stringx("fx\\glow.tbb"), 0); });
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->get_kind(), VISREP_BILLBOARD);
  visual_rep* copy = new_visrep_copy(shared);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->is_shared());
  // Frees the shared billboard, so from here on its pointer is dead. The copy must answer from its
  // own data.
  vr_billboard_bank.purge();
  EXPECT_FLOAT_EQ(static_cast<vr_billboard*>(copy)->width, 3.0f);
  EXPECT_FLOAT_EQ(copy->get_radius(0.0f), 4.0f);
}

TEST_F(visual_rep_test, a_chunk_file_entry_already_held_is_read_past_and_shared)
{
  // Both meshes are loaded under one name but lie 5 units apart, so the centre tells which of them
  // was kept.
  disc.write("two.txtmesh", write_text_mesh(square_mesh()) + write_text_mesh(square_mesh({5, 0, 0})) + "after\n");
  chunk_file file;
  file.open(stringx("two.txtmesh"), 1);
  visual_rep* first = nullptr;
  visual_rep* second = nullptr;
  reports_of([&] {
    first = load_new_visual_rep(file, stringx("square"), VISREP_PMESH, 2);
    // The bank already holds the name, yet the second block must still be consumed. Otherwise the
    // word read below would come from inside that mesh.
    second = load_new_visual_rep(file, stringx("square"), VISREP_PMESH, 2);
  });
  EXPECT_EQ(first, second);
  EXPECT_EQ(vr_pmesh_bank.ref_count(static_cast<vr_pmesh*>(first)), 2);
  EXPECT_FLOAT_EQ(first->get_center(0.0f).x, 0.0f) << "the first one read stays";
  stringx next;
  serial_in(file, &next);
  EXPECT_EQ(next, "after");
  // Kind 7 is no known representation, so the answer is null.
  EXPECT_EQ(load_new_visual_rep(file, stringx("x"), 7, 0), nullptr);
}

TEST_F(visual_rep_test, a_bank_refuses_a_reference_to_an_instance_it_does_not_hold)
{
  // A mesh on the stack that was never put into the bank. Counting it would let the bank manage
  // memory it does not own.
  vr_pmesh stray;
  std::string out = reports_of([&] { EXPECT_EQ(vr_pmesh_bank.new_instance(&stray), nullptr); });
  EXPECT_TRUE(contains(out, "not in the bank")) << out;
}

TEST_F(visual_rep_test, interface_depths_convert_to_the_library_depth)
{
  // Depth 0 maps to the top of a 24-bit range, 16777215. Larger depths map lower, and 0.02 comes
  // out one step down.
  EXPECT_FLOAT_EQ(z_to_vrx_z(0.0f), 16777215.0f);
  EXPECT_FLOAT_EQ(z_to_vrx_z(0.02f), 16777214.0f);
}
