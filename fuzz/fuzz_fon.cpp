// Feeds arbitrary bytes to the font metrics readers as a ".fon" file of a temporary disc:
// read straight from the disc and through the file manager's line reader, then a text of
// one- and two-byte characters measured and drawn in each font.
#include "fuzz/fuzz_graphics.h"
#include "platform/gfx/vrx_list.h"
#include "visual/font_mgr.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_graphics::start("[.FON]\n\\\n"), true);
  (void)ready;
  fuzz_disc::write_file("fuzzed.fon", std::string(reinterpret_cast<const char*>(data), size));
  const stringx text("A b\x82\xA0\xE0");
  font from_disc;
  from_disc.load1(stringx("fuzzed"));
  font from_files;
  from_files.load2(stringx("fuzzed"));
  vrxListInit();
  for (const font* f : {&from_disc, &from_files}) {
    (void)f->text_width(text.c_str(), text.length());
    (void)f->text_height(text.c_str(), text.length());
    f->render(text, color32(255, 255, 255, 255), 10.0f, 100.0f, 500.0f, 1.0f, 1.0f, 0.0f);
  }
  return 0;
}
