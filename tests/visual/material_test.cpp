/*
 * Checks how material text becomes a material or a material description, and how the bank shares
 * materials. Blocks are written to the fixture's disc, read back through a chunk file, and
 * examined field by field. Names end in a code summed from a few settings, so different materials
 * can carry one name, and the bank must compare contents before it shares. A last test covers the
 * choice of an animation frame from age, boost and lock.
 */
#include "visual/material.h"

#include "core/chunk_file.h"
#include "support/disc_fixture.h"
#include "support/world_fixture.h"
#include "tools/text_mesh_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class material_test : public testing::Test
{
protected:
  material_test() : disc(false, "[.MAT]\n\\\n") {}
  // The bank outlives a test, so it is emptied here to keep one test's materials from being shared
  // with the next.
  ~material_test() override { material_bank.purge(); }

  // Overwrites one file and parses it at once. The chunk file closes over a local scope, while the
  // material is handed back and lives on. Reports go to the caller on request and are dropped
  // otherwise.
  std::unique_ptr<material> read(const std::string& block, std::string* out = nullptr, unsigned int flags = 0)
  {
    disc.write("m.mat", block);
    std::unique_ptr<material> m;
    const std::string text = reports_of([&] {
      chunk_file file;
      file.open(stringx("m.mat"), 1);
      m = std::make_unique<material>(file, stringx("lvl\\gct\\"), flags, 0u);
    });
    if (out)
      *out = text;
    return m;
  }
  // Reads the same kind of block into a description instead of a material. Reports are swallowed.
  mat_fac read_description(const std::string& block)
  {
    disc.write("d.mat", block);
    mat_fac m;
    reports_of([&] {
      chunk_file file;
      file.open(stringx("d.mat"), 1);
      serial_in(file, &m, stringx("gct\\"), 0);
    });
    return m;
  }

  disc_fixture disc;
};
} // namespace

TEST_F(material_test, hash_codes_spell_the_sum_nibble_by_nibble)
{
  // The weighted sum is written lowest nibble first, with A for 0. Flags of 8 count double: 16 is
  // hex 10, giving A, then B. The last argument adds 7: 23 is hex 17, giving H, then B.
  EXPECT_EQ(material_hash_code(0, 0, 8, 0), "ABAAAAAA");
  EXPECT_EQ(material_hash_code(0, 0, 8, 1), "HBAAAAAA");
  EXPECT_EQ(material_hash_code(1, 2, 0, 0), "NAAAAAAA") << "5 x 2 + 3 x 1 = 13";
  // The name takes the bare file name plus the code, while the layer keeps the directory, put
  // behind the base path.
  auto m = read(write_material_block({"walls\\brick.gct", 0, 1.0f, 8}));
  EXPECT_EQ(m->get_name(), "brickABAAAAAA");
  EXPECT_EQ(m->get_layer_file(0), "lvl\\gct\\walls\\brick.gct");
}

TEST_F(material_test, block_flags_reach_the_layers_until_texflags_come)
{
  material_source plain{"a.gct"};
  plain.flags = 1;
  // With no texflags in the block, its flags are copied into every layer.
  auto m = read(write_material_block(plain));
  for (int l = 0; l < material::layer_count; ++l)
    EXPECT_EQ(m->get_layer(l).flags & 1u, 1u) << l;
  EXPECT_EQ(m->get_flags(), 1u);

  // From texflags on, the layer keeps its own value, so the later flags entry changes the material
  // alone.
  auto own = read("texture a.gct texflags 128 flags 1 chunkend\n");
  EXPECT_EQ(own->get_layer(0).flags, 0x80u) << "texflags with 0x80 set get no 0x100, and flags no longer reach";
  // Without bit 0x80 the reader adds 0x100: 2 becomes 0x102.
  auto own2 = read("texture a.gct texflags 2 chunkend\n");
  EXPECT_EQ(own2->get_layer(0).flags, 0x102u);
}

TEST_F(material_test, diffuse_colours_pack_differently_in_materials_and_descriptions)
{
  material_source src{"a.gct"};
  src.diffuse = true;
  auto m = read(write_material_block(src));
  EXPECT_EQ(m->get_layer(0).color, 0xffffffffu);
  // The first diffuse value lands in the second lowest byte of the packed colour.
  src.diffuse_values[0] = 0.0f;
  EXPECT_EQ(read(write_material_block(src))->get_layer(0).color, 0xffff00ffu);

  // A description scales a full channel to 0x7f, where a material uses 0xff.
  mat_fac d = read_description("diffuse 1 1 1 1 chunkend\n");
  EXPECT_EQ(d.record.MaterialColor, 0x7f7f7f7fu);
}

TEST_F(material_test, texinfo_sets_the_map_before_it_and_translucency)
{
  // The texture entry comes first because texinfo applies to the map read before it. Its 0.5 is
  // stored on a larger scale, as the whole number 127.
  mat_fac d = read_description("texture \"\" texinfo 3 0.5 chunkend\n");
  EXPECT_EQ(d.record.MapBlendMode, 3u);
  EXPECT_FLOAT_EQ(d.record.MapBlendConst, 127.0f);
  EXPECT_EQ(d.record.Flags & 1u, 1u);
  EXPECT_TRUE(d.is_translucent());
  mat_fac first = read_description("texinfo 0 1 flags 1 chunkend\n");
  EXPECT_EQ(first.record.MapBlendMode, 3u) << "no map before the first texture; flags bit 0 makes map 0 additive";
  mat_fac fresh;
  EXPECT_EQ(fresh.record.Flags, 0x9001u);
  EXPECT_EQ(fresh.record.LightMapBlendMode, 2u);
}

TEST_F(material_test, unknown_keywords_are_reported_with_the_file)
{
  std::string out;
  auto m = read("texture a.gct shiny 3 chunkend\n", &out);
  EXPECT_NE(out.find("Unknown chunk type 'shiny' in m.mat"), std::string::npos) << out;
}

TEST_F(material_test, equal_hash_names_share_only_equal_materials)
{
  auto a = read(write_material_block({"a.gct", 0, 1.0f, 8}));
  auto same = read(write_material_block({"a.gct", 0, 1.0f, 8}));
  // Flags 7 with blend mode 0 and flags 0 with blend mode 2 both sum to 14.
  auto b = read(write_material_block({"a.gct", 0, 1.0f, 7}));
  auto c = read(write_material_block({"a.gct", 2, 1.0f, 0}));
  ASSERT_EQ(b->get_name(), c->get_name());
  // The bank answers with its own instance. An equal material read separately adds a reference to
  // it instead of a second entry.
  material* ma = material_bank.new_instance(*a);
  EXPECT_EQ(material_bank.new_instance(*same), ma);
  EXPECT_EQ(material_bank.ref_count(ma), 2);
  material* mb = material_bank.new_instance(*b);
  material* mc = material_bank.new_instance(*c);
  EXPECT_NE(mb, mc) << "a collision of hash names is not sharing";
  EXPECT_EQ(mc->get_layer(0).blend_mode, 2u);

  material_bank.delete_instance(ma);
  EXPECT_EQ(material_bank.ref_count(ma), 1);
  material_bank.delete_instance(ma);
  // The bank has let go of this instance, so it is looked up by pointer alone and must not be
  // dereferenced.
  EXPECT_EQ(material_bank.ref_count(ma), 0);
  EXPECT_EQ(material_bank.find_instance(a->get_name()), nullptr);
  // Null is accepted and changes nothing.
  material_bank.delete_instance(nullptr);
}

TEST(frame_info_test, frames_follow_age_boost_and_lock)
{
  frame_info f;
  f.age = 1.0f;
  // Frames run at 30 a second: age 1 gives frame 30, and 30 modulo 8 is 6.
  EXPECT_EQ(f.time_to_frame(8), 6);
  EXPECT_EQ(f.time_to_frame(1), 0);
  f.set_ifl_frame_locked(3);
  EXPECT_EQ(f.time_to_frame_locked(8), 3);
  // Releases the lock and chooses a boost that makes play go on from the locked frame 3 rather
  // than jump to 6.
  f.compute_boost_for_play(8);
  EXPECT_EQ(f.get_ifl_frame_locked(), -1);
  EXPECT_EQ(f.time_to_frame_locked(8), 3);
  // One frame's time plus a little, so that rounding can't leave the age just short of the next
  // frame.
  f.age += 1.0f / 30.0f + 0.001f;
  EXPECT_EQ(f.time_to_frame_locked(8), 4);
}
