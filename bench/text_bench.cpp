// Text on the interface: a text block broken into lines from a paragraph as long as a
// string holds (1,000 characters of words), and a screen of 28 lines of 60 characters
// queued and drawn by the software graphics processor.
#include "bench_disc.h"
#include "console/os.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"
#include "tools/fon_writer.h"
#include "ui/font_mgr.h"
#include "ui/screen_widgets.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// Every printable character a striped cell of 8 x 12.
std::vector<fon_glyph> striped_glyphs()
{
  std::vector<fon_glyph> glyphs;
  for (unsigned code = 33; code < 127; ++code)
    glyphs.push_back({code, std::vector<std::string>(12, code % 2 ? "#.#.#.#." : ".#.#.#.#")});
  glyphs.push_back({' ', std::vector<std::string>(12, "......")});
  return glyphs;
}

std::string paragraph(std::size_t length)
{
  static const char* const words[] = {"the", "crate", "breaks", "after", "three", "hits", "and", "lever", "turns"};
  std::string out;
  for (std::size_t i = 0; out.size() < length; ++i)
    out += std::string(words[i % 9]) + " ";
  out.resize(length);
  return out;
}

struct text_screen
{
  text_screen()
  {
    const std::filesystem::path disc = make_bench_disc();
    const fon_font built = build_fon(striped_glyphs(), {});
    write_file(disc / "benchfont.fon", write_fon_metrics(built.records, built.texture.width, built.texture.height,
                                                         0.8f, 0.25f));
    write_file(disc / "gct" / "benchfont.gct", write_texture(built.texture, {}));
    console::os::set_deterministic_time(true);
    vrxSetSystemCallbacks({});
    vrxVIInitVideo();
    vrxInit();
    vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
    fonts = std::make_unique<font_mgr>();
    root.show();
    const std::string line = paragraph(60);
    for (int i = 0; i < 28; ++i) {
      auto* t = new text_widget("line", &root, 0.05f, 0.03f + 0.034f * static_cast<float>(i), 1.0f, stringx(line.c_str()),
                                stringx("benchfont"), 0.0f);
      t->show();
    }
  }

  std::unique_ptr<font_mgr> fonts;
  widget root{"root", nullptr, 0.0f, 0.0f};
};

text_screen& screen()
{
  static text_screen s;
  return s;
}

void text_block_filled_from_a_paragraph(benchmark::State& state)
{
  screen();
  block_info_t info;
  info.font_name = stringx("benchfont");
  info.max_width = 0.7f;
  text_block_widget block("block", nullptr, 0.1f, 0.1f, info);
  const stringx text(paragraph(1000).c_str());
  for (auto _ : state)
    block.set_text(text);
  state.counters["lines"] = static_cast<double>(block.get_lines_used());
}
BENCHMARK(text_block_filled_from_a_paragraph)->Unit(benchmark::kMicrosecond);

void text_screen_drawn(benchmark::State& state)
{
  text_screen& s = screen();
  for (auto _ : state) {
    vrxListInit();
    widget::begin_interface_scene(3);
    s.root.render();
    widget::end_interface_scene();
    vrxListSend(false);
    vrxWaitForSender();
  }
}
BENCHMARK(text_screen_drawn)->Unit(benchmark::kMicrosecond);
} // namespace
