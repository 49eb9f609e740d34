// Feeds arbitrary bytes to the graphics library's fonts: the first two bytes give the
// length of a ".gct" image loaded as a font, whose glyphs are scanned from its size; the
// rest is a text printed in it and sent. The font is released again.
#include "console/byte_order.h"
#include "fuzz/fuzz_graphics.h"
#include "platform/gfx/vrx_font.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_texture.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace
{
constexpr unsigned slot = 1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_graphics::start(""), true);
  (void)ready;
  if (size < 2)
    return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t length = std::min<std::size_t>(be_u16(data), rest.size());
  fuzz_disc::write_file("font.gct", rest.substr(0, length));
  vrxLoadFontA("font", slot);
  if (vrxFonts[slot].loaded)
  {
    vrxListInit();
    vrxSetFont(static_cast<int>(slot));
    vrxSetFontScale(1.5f, 0.75f);
    vrxListAddString(8.0f, 8.0f, "%s", rest.substr(length).c_str());
    vrxListSend(false);
    // Fonts stay for good; this one goes with the input.
    vrxFonts[slot].texture->Flags &= static_cast<std::uint16_t>(~vrxTexPermanent);
    vrxReleaseFont(slot);
  }
  vrxSetFont(0);
  vrxReleaseAllTextures();
  return 0;
}
