// Feeds arbitrary bytes to the graphics library's texture readers: as a ".gct" image from
// a file and from memory, and as an ".ifl" frame list naming textures of a temporary disc
// (a valid one, the image under test and the list itself). Whatever loads is drawn on a
// quad and released again.
#include "fuzz/fuzz_graphics.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_texture.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A 4x4 RGBA8 image of type 3 that every list can name.
std::string valid_image()
{
  std::string image(32 + 64, '\0');
  std::memcpy(image.data(), "GCNT", 4);
  image[7] = 3;
  image[9] = 32;
  image[15] = 64;
  image[17] = 4;
  image[19] = 4;
  image[20] = 6;
  for (std::size_t i = 32; i < image.size(); ++i)
    image[i] = static_cast<char>(i * 37);
  return image;
}

void set_up()
{
  fuzz_graphics::start("");
  fuzz_disc::write_file("good.gct", valid_image());
}

void draw(vrxTexture* tex)
{
  if (!tex)
    return;
  vrxListInit();
  vrxQuad q;
  vrxInitQuad(&q);
  vrxSetQuadTex(&q, tex);
  vrxSetQuadRect(&q, 0, 0, 24, 24);
  vrxSetQuadUV(&q, -0.5f, -0.5f, 1.5f, 1.5f);
  vrxSetQuadBlend(&q, 2, 100);
  vrxListAddQuad(&q);
  vrxListSend(false);
  vrxReleaseTexture(tex);
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (set_up(), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("image.gct", bytes);
  draw(vrxLoadTextureA("image"));
  fuzz_disc::write_file("list.ifl", bytes);
  draw(vrxLoadTextureA("list"));
  // From memory: the image stays in this buffer while it is used.
  std::vector<unsigned char> copy(bytes.begin(), bytes.end());
  vrxFileBuf buf{copy.data(), static_cast<std::uint32_t>(copy.size()), 0};
  draw(vrxLoadTextureFromMem(vrxFixedString("memory"), 0, buf));
  draw(vrxLoadTextureFromMem(vrxFixedString("memlist"), 1, buf));
  vrxReleaseAllTextures();
  return 0;
}
