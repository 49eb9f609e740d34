// Feeds arbitrary bytes to the text file widget's loaders as a file of a temporary disc: read
// straight from the disc and through the file manager in a level's context, each time stripped,
// handed out and peeked, every line split again, one line read from the file (by the disc's
// count while the file system is locked, by the files' count while it is open) and the lines
// made into text widgets.
//
// Input: a byte for the wanted line (0 to 255), a byte for the longest piece (0 to 255), then
// the file.
#include "fuzz/fuzz_disc.h"
#include "ui/text_file_widget.h"

#include <cstdint>
#include <string>

namespace
{
void use_lines(int wanted, int max_len)
{
  text_file_widget widget("fuzzed", nullptr, 0.0f, 0.0f, "input.txt");
  (void)widget.peek_next_line();
  widget.kill_pre_post_ws_on_all_lines();
  const int count = widget.get_num_lines();
  for (int i = 0; i <= count; ++i)
    if (const stringx* line = widget.get_next_line())
      widget.add_large_line(*line, max_len);
  file_manager& files = *file_manager::instance;
  const bool lock = files.has_level_context();
  if (lock)
    files.lock_file_system();
  widget.read_line("input.txt", wanted, max_len);
  if (lock)
    files.unlock_file_system();
  widget.read_line("input.txt", wanted, max_len);
  widget.make_renderable(0.5f, 0.5f, stringx("nofont"), wanted % 3, max_len % 5, color(1.0f, 1.0f, 1.0f, 1.0f));
  (void)widget.get_height();
  widget.rewind();
  widget.remove_all_lines();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  fuzz_disc::set_up("[.TXT]\n\\\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const int wanted = size > 0 ? data[0] : 0;
  const int max_len = size > 1 ? data[1] : 0;
  const std::size_t skip = size < 2 ? size : 2;
  fuzz_disc::write_file("input.txt", std::string(reinterpret_cast<const char*>(data) + skip, size - skip));
  use_lines(wanted, max_len);
  file_manager::instance->init_level_context("levels\\fuzz\\fuzz", "levels\\fuzz\\fuzz");
  use_lines(wanted, max_len);
  file_manager::instance->clear_level_context();
  return 0;
}
