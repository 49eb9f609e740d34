/*
 * Writes texture files and frame lists to the fixture's disc, loads them through vrxLoadTextureA
 * and checks the fields, the reference counts in vrxTextureBank, the text on stderr or the pixels
 * drawn. Loading by name goes through the bank, so a name already loaded yields the same texture
 * with one more reference, and a test that needs a fresh read uses a new name or releases the old
 * entry first. The texture path prefix is shared state and is emptied again by the test that sets
 * it.
 */
#include "console/byte_order.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_texture.h"
#include "support/gfx_fixture.h"
#include "tools/texture_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx = console::gx;

namespace {

class vrx_texture_test : public gfx_fixture
{
protected:
  void put(const std::string& name, const std::string& bytes) const { disc.write(name, bytes); }

  // The texture drawn one pixel a texel at the top left, by a quad of mode 0.
  static void draw_at_top_left(vrxTexture* tex)
  {
    vrxListInit();
    vrxQuad q;
    vrxInitQuad(&q);
    // The texture is set before the position, because vrxSetQuadPos takes the quad's size from it.
    // Mode 0 writes the texels without blending, so pixels can be compared with the picture
    // directly.
    vrxSetQuadTex(&q, tex);
    vrxSetQuadPos(&q, 0, 0);
    vrxSetQuadBlend(&q, 0, 100);
    vrxListAddQuad(&q);
    draw();
  }

  static int reference_count(const char* name)
  {
    vrxInstanceBank::Node* n = vrxTextureBank.Search(vrxFixedString(name));
    // A name missing from the bank counts as 0, so a released texture and one never loaded look
    // the same here.
    return n ? n->count : 0;
  }
};

// An 8x8 picture of a few colours, one that every format can hold.
texture_image few_colours()
{
  texture_image image = checker_image(8, 8, 2, {255, 0, 0, 255}, {0, 0, 255, 255});
  // Texel 9 of an 8 wide picture is column 1, row 1. This single green texel breaks the checker's
  // symmetry, so swapped or shifted texels inside a block show up.
  image.texels[9] = {0, 255, 0, 255};
  return image;
}

}

TEST_F(vrx_texture_test, every_format_written_loads_and_draws_its_picture)
{
  struct format_case
  {
    int type;
    unsigned format;
    unsigned palette_format;
    // Compressed blocks hold two colours exactly.
    bool two_colours;
  };
  const format_case cases[] = {
      {3, gx::tex_rgba8, 0, false},           {2, gx::tex_rgba8, 0, false},          {3, gx::tex_rgb565, 0, false},
      {3, gx::tex_c4, gx::pal_rgb5a3, false}, {3, gx::tex_c8, gx::pal_rgb565, false}, {3, gx::tex_c14x2, gx::pal_ia8, true},
      {3, gx::tex_cmpr, 0, true},             {2, gx::tex_cmpr, 0, true},
  };
  int n = 0;
  for (const format_case& c : cases) {
    const texture_image picture =
        c.two_colours ? checker_image(8, 8, 2, {255, 255, 255, 255}, {0, 0, 0, 255}) : few_colours();
    // Each case needs its own name, or the bank would hand back the texture of an earlier one
    // instead of reading the new file.
    const std::string name = "tex" + std::to_string(n++);
    put(name + ".gct", write_texture(picture, {c.type, c.format, c.palette_format, 0}));
    vrxTexture* tex = vrxLoadTextureA(name.c_str());
    ASSERT_NE(tex, nullptr) << name;
    EXPECT_EQ(tex->Format, c.format);
    EXPECT_EQ(tex->Width, 8u);
    draw_at_top_left(tex);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const gx::color want = picture.at(x, y);
        // The picture's texels are opaque, so the alpha expected is 255. The assertion ends the
        // test at the first wrong pixel rather than reporting up to 64 of them.
        ASSERT_EQ(pixel(x, y), (gx::color{want.r, want.g, want.b, 255}))
            << "format " << c.format << " type " << c.type << " at " << x << ", " << y;
      }
  }
  // The intensity format keeps the picture's red as intensity and alpha.
  put("grey.gct", write_texture(solid_image(8, 8, {0x88, 0, 0, 255}), {3, gx::tex_i4, 0, 0}));
  vrxTexture* grey = vrxLoadTextureA("grey");
  ASSERT_NE(grey, nullptr);
  draw_at_top_left(grey);
  EXPECT_EQ(pixel(3, 3), (gx::color{0x88, 0x88, 0x88, 255}));
}

TEST_F(vrx_texture_test, a_palette_lies_where_its_offset_says)
{
  // Each texel uses entry 200, and that entry alone is yellow; a palette read from the wrong place
  // would give black or garbage.
  std::vector<std::uint16_t> indices(64, 200);
  std::vector<gx::color> palette(256, {0, 0, 0, 255});
  palette[200] = {255, 255, 0, 255};
  put("pal.gct", write_indexed_texture(8, 8, indices, palette, gx::tex_c8, gx::pal_rgb565));
  vrxTexture* tex = vrxLoadTextureA("pal");
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->PaletteSize, 256u);
  // The big-endian word at byte 12 of the file counts from the start of the pixels, not from the
  // start of the file.
  EXPECT_EQ(tex->Palette, tex->Pixels + be_u32(tex->FileData + 12));
  // Entries take two bytes, so entry 200 is at byte 400. Yellow in 5-6-5 bits is 0xF800 + 0x07E0 =
  // 0xFFE0.
  EXPECT_EQ(be_u16(tex->Palette + 400), 0xFFE0);
  draw_at_top_left(tex);
  EXPECT_EQ(pixel(4, 4), (gx::color{255, 255, 0, 255}));
}

TEST_F(vrx_texture_test, mipmaps_of_a_size_that_is_not_a_power_of_two_are_dropped)
{
  put("odd.gct", write_texture(gradient_image(48, 64), {3, gx::tex_rgba8, 0, 2}));
  testing::internal::CaptureStderr();
  vrxTexture* tex = vrxLoadTextureA("odd");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Mipmapped texture with non power of 2 dimensions\n"),
            std::string::npos);
  ASSERT_NE(tex, nullptr);
  // The texture still loads, with its base level only. Each axis is judged by itself: 48 is not a
  // power of two, so u is clamped, while 64 is one and v goes on repeating.
  EXPECT_EQ(tex->MipCount, 0u);
  EXPECT_EQ(tex->Flags & (vrxTexClampU | vrxTexClampV), vrxTexClampU);
  EXPECT_EQ(tex->TexObj.wrap_s, gx::wrap::clamp);
  EXPECT_EQ(tex->TexObj.wrap_t, gx::wrap::repeat);
}

TEST_F(vrx_texture_test, a_frame_list_loads_each_frame_by_its_bare_name)
{
  for (const char* name : {"a", "b", "c"})
    put(std::string(name) + ".gct", write_texture(solid_image(4, 4, {1, 2, 3, 255}), {}));
  // The names are separated by a mixture of CR LF, a tab and an empty line, and the first has an
  // extension to be dropped. The result must be exactly a, b and c.
  put("anim.ifl", "a.bmp\r\nb\tc\n\n");
  vrxTexture* list = vrxLoadTextureA("anim");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Kind, 1);
  ASSERT_EQ(list->NFrames, 3u);
  EXPECT_STREQ(list->Frames[0]->Name.c_str(), "a");
  EXPECT_STREQ(list->Frames[2]->Name.c_str(), "c");
  EXPECT_EQ(list->Width, 4u);
  // Frame numbers wrap round the list: 4 modulo 3 is 1.
  EXPECT_EQ(vrxTextureFrame(list, 4), list->Frames[1]);
  // Releasing the list releases its frames.
  vrxReleaseTexture(list);
  EXPECT_EQ(reference_count("a"), 0);
  // A list that begins with white space lists nothing.
  put("empty.ifl", " a b");
  testing::internal::CaptureStderr();
  EXPECT_EQ(vrxLoadTextureA("empty"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
              "vrxLoadTexture: empty.ifl: no frame of the list loads; the texture is not loaded."),
            std::string::npos);
}

TEST_F(vrx_texture_test, a_list_inside_a_list_is_refused_and_left_out)
{
  put("a.gct", write_texture(solid_image(4, 4, {1, 2, 3, 255}), {}));
  // The inner list is valid in itself and names a frame that loads, so its refusal comes from the
  // nesting alone. The outer list then keeps its one good frame.
  put("inner.ifl", "a\n");
  put("outer.ifl", "a\ninner\n");
  testing::internal::CaptureStderr();
  vrxTexture* outer = vrxLoadTextureA("outer");
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("vrxLoadTexture: inner.ifl: a frame list inside a frame list; the texture is not loaded.\n"),
            std::string::npos)
    << reports;
  EXPECT_NE(reports.find("vrxLoadTexture: outer.ifl: its frame inner does not load; the list goes on without it.\n"),
            std::string::npos)
    << reports;
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->NFrames, 1u);
}

TEST_F(vrx_texture_test, a_bad_texture_file_is_reported_by_name_and_refused)
{
  const std::string good = write_texture(gradient_image(8, 8), {});
  const std::string good_c8 = write_texture(few_colours(), {3, gx::tex_c8, gx::pal_rgb565, 0});
  // Takes the bytes by value, so the good file stays intact for the next case. The patch must fit
  // inside the bytes, since it overwrites and never extends them.
  auto with = [](std::string bytes, std::size_t at, std::vector<unsigned char> patch) {
    for (std::size_t i = 0; i < patch.size(); ++i)
      bytes[at + i] = static_cast<char>(patch[i]);
    return bytes;
  };
  struct bad_case
  {
    const char* name;
    std::string bytes;
    const char* why;
  };
  // Each case spoils one thing in a good file, so the reason reported can only come from that.
  // Numbers are big-endian: 0x0800 at 0x10 is a width of 2048, and the two bytes at 0x08 place the
  // pixels, 0xFFF0 beyond the end and 4 inside the header. Cutting two bytes from the indexed file
  // removes its last palette entry. 0x7FFFFFFF is the largest signed 32-bit offset, to which no
  // size can be added without overflow in that type. In type 2 the word at 8 is a dimension
  // instead.
  const bad_case cases[] = {
      {"magic", with(good, 0, {'G', 'C', 'N', 'X'}), "not a texture image"},
      {"short", good.substr(0, 20), "not a texture image"},
      {"type", with(good, 4, {0, 0, 0, 7}), "unknown image type"},
      {"format", with(good, 0x14, {5}), "unknown texture format"},
      {"wide", with(good, 0x10, {0x08, 0x00}), "width or height outside 1 to 1024"},
      {"flat", with(good, 0x12, {0, 0}), "width or height outside 1 to 1024"},
      {"levels", with(good, 0x16, {11}), "more than 10 mipmap levels"},
      {"cut", good.substr(0, good.size() - 1), "pixel data past the end"},
      {"offset", with(good, 0x08, {0xFF, 0xF0}), "pixel data past the end"},
      {"header", with(good, 0x08, {0, 4}), "pixel data inside the header"},
      {"palette", good_c8.substr(0, good_c8.size() - 2), "palette past the end"},
      {"palette_at", with(good_c8, 0x0C, {0x7F, 0xFF, 0xFF, 0xFF}), "palette past the end"},
      {"palette_kind", with(good_c8, 0x15, {9}), "unknown palette format"},
      {"huge2", with(write_texture(gradient_image(8, 8), {2, gx::tex_rgba8, 0, 0}), 8, {0x7F, 0, 0, 0}),
       "width or height outside 1 to 1024"},
  };
  for (const bad_case& c : cases) {
    put(std::string(c.name) + ".gct", c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vrxLoadTextureA(c.name), nullptr) << c.name;
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_NE(reports.find(std::string(c.name) + ".gct: " + c.why), std::string::npos) << c.name << ": " << reports;
    // A file that is present but bad must not also be reported as missing, and the refused load
    // must leave no entry in the bank.
    EXPECT_EQ(reports.find("Unable to open"), std::string::npos) << "the file is there: " << reports;
    EXPECT_EQ(vrxTextureBank.Search(vrxFixedString(c.name)), nullptr);
  }
  // A missing file, and a name too long to be a bank name.
  testing::internal::CaptureStderr();
  EXPECT_EQ(vrxLoadTextureA("missing"), nullptr);
  // Names are cut to 32 characters as bank keys, so a longer one is refused rather than allowed to
  // share the entry of another texture.
  EXPECT_EQ(vrxLoadTextureA(std::string(40, 'n').c_str()), nullptr);
  const std::string reports = testing::internal::GetCapturedStderr();
  EXPECT_NE(reports.find("vrxLoadTexture: Unable to open missing."), std::string::npos);
  EXPECT_NE(reports.find("is longer than 32 characters"), std::string::npos);
}

TEST_F(vrx_texture_test, references_are_shared_and_permanent_textures_stay)
{
  put("stone.gct", write_texture(solid_image(4, 4, {9, 9, 9, 255}), {}));
  put("moss.gct", write_texture(solid_image(4, 4, {0, 9, 0, 255}), {}));
  vrxTexture* a = vrxLoadTextureA("Stone");
  vrxTexture* b = vrxLoadTextureA("stone");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(reference_count("stone"), 2);
  // The key is the complement of the sum of the name's big-endian words.
  EXPECT_EQ(a->Key, ~(be_u32("ston") + be_u32("e\0\0\0")));
  vrxAddTextureRef(a);
  EXPECT_EQ(reference_count("stone"), 3);
  vrxReleaseTexture(a);
  vrxReleaseTexture(a);
  EXPECT_EQ(reference_count("stone"), 1);
  ASSERT_NE(vrxLoadTextureA("moss"), nullptr);
  // This texture is in the bank although the test never loaded it. It is permanent: neither a
  // single release nor vrxReleaseAllTextures changes its count.
  vrxTexture* font = static_cast<vrxTexture*>(vrxTextureBank.Search(vrxFixedString("font8x12"))->value);
  const int font_refs = reference_count("font8x12");
  vrxReleaseTexture(font);
  EXPECT_EQ(reference_count("font8x12"), font_refs);
  // Stone still has one reference and moss has one; both go whatever their counts.
  vrxReleaseAllTextures();
  EXPECT_EQ(reference_count("stone"), 0);
  EXPECT_EQ(reference_count("moss"), 0);
  EXPECT_EQ(reference_count("font8x12"), font_refs);
  // A texture loaded again after its release is read again.
  put("stone.gct", write_texture(solid_image(4, 4, {200, 0, 0, 255}), {}));
  vrxTexture* again = vrxLoadTextureA("stone");
  ASSERT_NE(again, nullptr);
  draw_at_top_left(again);
  EXPECT_EQ(pixel(1, 1), (gx::color{200, 0, 0, 255}));
}

TEST_F(vrx_texture_test, textures_come_from_the_prefix_folder)
{
  put("levels/m1/gct/wall.gct", write_texture(solid_image(4, 4, {1, 1, 1, 255}), {}));
  // The prefix uses backslashes, yet it has to find the file written under forward slashes.
  vrxSetTexturePath("levels\\m1\\gct\\");
  EXPECT_NE(vrxLoadTextureA("wall"), nullptr);
  vrxSetTexturePath("");
  // 250 characters are accepted as a prefix, but with the 8 of the name the path is 258 long
  // before any extension, so the load itself has to refuse it.
  const std::string prefix(250, 'p');
  vrxSetTexturePath(prefix.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(vrxLoadTextureA("longname"), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("is too long"), std::string::npos);
  vrxSetTexturePath("");
}
