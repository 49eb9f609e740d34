// Feeds arbitrary bytes to the screen texts' reader as the loading screen's tips file of a
// temporary disc: the file is read whole and split into lines, each made into a tip as
// the loading screen makes them, and handed out past its last line; the same bytes are
// split as the legal page splits its text.
#include "fuzz/fuzz_disc.h"
#include "ui/screen_widgets.h"
#include "ui/text_file_widget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static bool ready = (fuzz_disc::set_up("[.TXT]\n\\\n"), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz_disc::write_file("menu.txt", bytes);
  text_file_widget tips_file("Tips Text", nullptr, 0.0f, 0.0f, "menu.txt");
  block_info_t block;
  block.max_width = 0.56f;
  block.line_spacing = 0.06f;
  block.x_align = 2;
  block.y_align = 2;
  block.font_name = stringx("ch22");
  std::vector<std::unique_ptr<text_block_widget>> tips;
  for (int n = 0; n <= tips_file.get_num_lines(); ++n) {
    const stringx* line = tips_file.get_next_line();
    block.text = line ? *line : stringx();
    tips.push_back(std::make_unique<text_block_widget>("Tips", nullptr, 320.0f, 240.0f, block));
  }
  std::size_t length = 0;
  for (const stringx& line : split_text_lines(bytes.data(), bytes.size()))
    length += static_cast<std::size_t>(line.length());
  (void)length;
  return 0;
}
