// Text on the interface: text blocks broken into lines from a paragraph of 1,000 or 2,000
// characters of words (a string holds 1,022, so the paragraph goes in pieces of at most
// 1,000 broken at blanks, a block a piece), and a screen of 28 lines of 60 characters queued
// and drawn by the software graphics processor.
#include "bench_disc.h"
#include "console/os.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"
#include "tools/fon_writer.h"
#include "visual/font_mgr.h"
#include "ui/screen_widgets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// The paragraph in pieces a string holds, broken at the last blank before each piece's end.
std::vector<std::string> string_pieces(const std::string& text)
{
  constexpr std::size_t most = 1000;
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = std::min(text.size(), at + most);
    if (end < text.size()) {
      const std::size_t blank = text.rfind(' ', end);
      end = blank != std::string::npos && blank > at ? blank : end;
    }
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

// A paragraph of state.range(0) characters into text blocks, one a piece, each block placed
// below the one before.
void text_block_filled_from_a_paragraph(benchmark::State& state)
{
  screen();
  block_info_t info;
  info.font_name = stringx("benchfont");
  info.max_width = 0.7f;
  std::vector<stringx> texts;
  for (const std::string& piece : string_pieces(paragraph(static_cast<std::size_t>(state.range(0)))))
    texts.emplace_back(piece.c_str());
  std::vector<std::unique_ptr<text_block_widget>> blocks;
  for (std::size_t i = 0; i < texts.size(); ++i)
    blocks.push_back(std::make_unique<text_block_widget>("block", nullptr, 0.1f, 0.1f, info));
  for (auto _ : state) {
    float y = 0.1f;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      blocks[i]->set_text(texts[i]);
      blocks[i]->move_to(0.1f, y);
      y += blocks[i]->get_height();
    }
  }
  int lines = 0;
  for (const auto& b : blocks)
    lines += b->get_lines_used();
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["pieces"] = static_cast<double>(texts.size());
}
BENCHMARK(text_block_filled_from_a_paragraph)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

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
