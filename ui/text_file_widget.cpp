/*
 * Reads text files into a list of lines and hands them out singly, in pieces or as child text
 * widgets. load_text picks one of two loaders; each gets the file as one string, splits it by its
 * own rules and passes the lines to take_loaded_line, which cuts, filters and stores them. Losses
 * are counted during the split and reported together at its end. current_line is the reading
 * position that get_next_line moves, and -1 means that no line has been handed out yet.
 */
#include "ui/text_file_widget.h"

#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/os_file.h"
#include "ui/screen_widgets.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace
{
bool ends_file_manager_line(char c)
{
  // Where plain char is signed, the byte 0xFF reads as -1 and would not equal 255 without the
  // cast.
  return c == '\r' || static_cast<unsigned char>(c) == 0xFF;
}

// Disc transfers want their buffer on a 32-byte boundary.
constexpr std::size_t disc_alignment = 32;

// A buffer of `size` bytes on the disc's boundary inside `storage`.
char* aligned_buffer(std::vector<char>& storage, int size)
{
  const auto bytes = static_cast<std::size_t>(std::max(size, 0));
  // The 32 spare bytes let an aligned start fit: at most 31 are skipped, so an address 20 past a
  // boundary moves on by 12. The pointer holds only while storage lives and is not resized.
  storage.resize(bytes + disc_alignment);
  void* start = storage.data();
  std::size_t room = storage.size();
  std::align(disc_alignment, bytes, start, room);
  return static_cast<char*>(start);
}

stringx stripped_line(const stringx& line)
{
  const std::string_view kept = trim_text_blanks(std::string_view(line.c_str(), static_cast<std::size_t>(line.length())));
  return kept.empty() ? stringx() : stringx(kept.data(), static_cast<int>(kept.size()));
}

// A file's `size` bytes through `read` into `out`; false, with a warning naming the file and
// `source`, on a short read.
template <class Read>
bool read_text_bytes(const stringx& file_name, int size, Read read, const char* source, std::string& out)
{
  std::vector<char> storage;
  char* buffer = aligned_buffer(storage, size);
  // A size of 0 skips the read and succeeds with an empty text, since got equals size; a negative
  // size leaves got at 0 and fails. On failure out is untouched.
  const int got = size > 0 ? read(buffer, size) : 0;
  if (size < 0 || got != size) {
    warning("Text file %s: read %d of its %d bytes%s", file_name.c_str(), got, size, source);
    return false;
  }
  out.assign(buffer, static_cast<std::size_t>(size));
  return true;
}
} // namespace

text_file_widget::text_file_widget(const char* widget_name, widget* parent, float nx, float ny)
    : widget(widget_name, parent, nx, ny)
{
}

text_file_widget::text_file_widget(const char* widget_name, widget* parent, float nx, float ny, const char* file)
    : widget(widget_name, parent, nx, ny), file_name(file)
{
  load_text();
}

text_file_widget::~text_file_widget()
{
  destroy();
}

// The choice also decides the line rules, so one file can give different lines and line numbers
// with and without a level context.
bool text_file_widget::load_text()
{
  const file_manager* files = file_manager::instance;
  return files && files->has_level_context() ? load_through_file_manager() : load_through_os_file();
}

// Lines from earlier loads stay held; the result is false so that a loader can return it directly.
bool text_file_widget::fail_load()
{
  loaded = false;
  current_line = -1;
  return false;
}

void text_file_widget::take_loaded_line(std::string_view line, int number)
{
  // The NUL cut comes first: a line of 2,000 bytes with a NUL at offset 10 shrinks to 10 and does
  // not count as too long.
  if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
    if (lines_with_nul++ == 0)
      first_nul_line = number;
    line = line.substr(0, nul);
  }
  if (line.size() > static_cast<std::size_t>(line_buffer_size)) {
    if (lines_cut++ == 0)
      first_cut_line = number;
    line = line.substr(0, static_cast<std::size_t>(line_buffer_size));
  }
  // Measured before the filter and the cap, so longest_line also covers lines that are not kept.
  longest_line = std::max(longest_line, static_cast<int>(line.size()));
  // A wanted_line of -1 keeps every line number.
  if (wanted_line != -1 && wanted_line != number)
    return;
  if (get_num_lines() >= max_lines) {
    ++lines_dropped;
    return;
  }
  lines.emplace_back(line.data(), static_cast<int>(line.size()));
}

void text_file_widget::report_load_losses() const
{
  if (lines_with_nul > 0)
    error("Text file %s: %d lines hold a NUL byte and were cut there (the first is line %d)", file_name.c_str(),
          lines_with_nul, first_nul_line);
  if (lines_cut > 0)
    warning("Text file %s: %d lines are longer than %d characters and were cut (the first is line %d)",
            file_name.c_str(), lines_cut, line_buffer_size, first_cut_line);
  if (lines_dropped > 0)
    warning("Text file %s: %d lines past the first %d held were dropped", file_name.c_str(), lines_dropped, max_lines);
}

bool text_file_widget::load_through_file_manager()
{
  longest_line = 0;
  std::string text;
  if (!read_whole_file(file_name, text))
    return fail_load();
  file_size = static_cast<int>(text.size());
  // The first_ fields need no reset, as take_loaded_line writes them when their count leaves 0.
  lines_cut = lines_dropped = lines_with_nul = 0;
  int number = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!ends_file_manager_line(text[i]))
      continue;
    // The line keeps its end, and the line feed after it opens the next line.
    const std::string_view line(text.data() + start, i + 1 - start);
    take_loaded_line(line.size() <= 2 ? std::string_view(" ") : line, ++number);
    start = i + 1;
  }
  report_load_losses();
  loaded = true;
  return true;
}

bool text_file_widget::load_through_os_file()
{
  longest_line = 0;
  std::string text;
  if (!read_disc_file(file_name, text))
    return fail_load();
  file_size = static_cast<int>(text.size());
  lines_cut = lines_dropped = lines_with_nul = 0;
  int number = 0;
  std::size_t start = 0;
  // i runs one past the last byte, so the end of the text closes a line just as a line feed does.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n')
      continue;
    std::string_view line(text.data() + start, i - start);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (!line.empty())
      take_loaded_line(line, ++number);
    start = i + 1;
  }
  report_load_losses();
  loaded = true;
  return true;
}

// With three lines the index goes from -1 to 0, 1, 2 and back to 0. The pointer leads into the
// vector, so adding or removing lines can invalidate it.
const stringx* text_file_widget::get_next_line()
{
  if (lines.empty())
    return nullptr;
  current_line = current_line + 1 >= get_num_lines() ? 0 : current_line + 1;
  return &lines[static_cast<std::size_t>(current_line)];
}

const stringx* text_file_widget::peek_next_line() const
{
  if (lines.empty())
    return nullptr;
  return &lines[current_line + 1 >= get_num_lines() ? 0 : static_cast<std::size_t>(current_line + 1)];
}

const stringx* text_file_widget::get_widget_text() const
{
  return lines.empty() ? nullptr : &lines.front();
}

float text_file_widget::get_height() const
{
  float sum = 0.0f;
  for (const widget* child : get_children())
    sum += child->get_height();
  return sum;
}

void text_file_widget::kill_pre_post_ws_on_all_lines()
{
  longest_line = 0;
  for (stringx& line : lines) {
    line = stripped_line(line);
    longest_line = std::max(longest_line, line.length());
  }
  // Empty lines in the middle stay, which keeps the indices of the lines after them. If
  // current_line is now past the end, get_next_line starts again at 0.
  while (!lines.empty() && lines.back().length() == 0)
    lines.pop_back();
}

void text_file_widget::add_line(const stringx& s)
{
  // Set ahead of the cap test, so a dropped line marks the widget loaded too.
  loaded = true;
  if (get_num_lines() >= max_lines) {
    warning("text_file_widget %s: already holds %d lines, dropped \"%s\"", get_name().c_str(), max_lines, s.c_str());
    return;
  }
  lines.push_back(s);
}

// "hello big world" with max_len 7 gives "hello", "big" and "world": the first cut would fall
// inside "big" and moves back to the blank at 5, the second falls inside "world" and moves back to
// the blank at 9.
void text_file_widget::add_large_line(const stringx& s, int max_len)
{
  const std::string text = s.c_str();
  const auto blank = [&](std::size_t i) { return std::isspace(static_cast<unsigned char>(text[i])) != 0; };
  // At least 1, so that the loop moves forward on every pass.
  const std::size_t room = static_cast<std::size_t>(std::max(max_len, 1));
  // The loop adds nothing for an empty text, so its one empty line is added here.
  if (text.empty())
    add_line(s);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.size();
    std::size_t resume = end;
    if (text.size() - at > room) {
      end = at + room;
      if (!blank(end)) {
        // Back to the last blank inside the piece, or on past a word wider than the piece.
        std::size_t b = end;
        // Stopping at at + 1 leaves out a blank that opens the piece; breaking there would give an
        // empty piece.
        while (b > at + 1 && !blank(b - 1))
          --b;
        if (b > at + 1) {
          end = b - 1;
        } else {
          while (end < text.size() && !blank(end))
            ++end;
        }
      }
      // Only the one blank at the break is skipped; others in a run open the next piece.
      resume = end + 1;
    }
    add_line(stringx(text.substr(at, end - at).c_str()));
    at = resume;
  }
}

void text_file_widget::read_line(const char* file, int line, int max_len)
{
  file_name = stringx(file);
  wanted_line = line;
  const int held = get_num_lines();
  file_manager* files = file_manager::instance;
  // The lock is lifted just for the disc read and put back whether or not the load succeeds.
  if (files && files->is_file_system_locked()) {
    files->unlock_file_system();
    load_through_os_file();
    files->lock_file_system();
  } else {
    load_text();
  }
  // Nothing was added: the load failed, the file has no such line or the list is full.
  if (get_num_lines() == held)
    return;
  // The raw line is copied before it is removed, then its pieces take its place at the end of the
  // list.
  const stringx last = stripped_line(lines.back());
  lines.pop_back();
  add_large_line(last, max_len);
}

// file_name stays, so load_text can load the same file again.
void text_file_widget::remove_all_lines()
{
  lines.clear();
  loaded = false;
  current_line = -1;
  remove_children();
}

// Expects no child widgets beforehand, because the height sums all children while the step divides
// it by the number of lines.
void text_file_widget::make_renderable(float nx, float ny, const stringx& font_name, int xa, int ya, const color& c)
{
  for (const stringx& line : lines) {
    auto* text = new text_widget("file block text", this, nx, ny, 1.0f, line, font_name, 0.0f);
    text->set_color(c);
    text->x_align = xa;
    text->y_align = 0;
    if (is_shown())
      text->show();
  }
  if (lines.empty())
    return;
  // In screen fractions, as the heights are: a y in pixels would not move by them.
  const float fy = screen_fraction_y(ny);
  const float h = get_height();
  // For four lines of height 0.05, h is 0.2 and the step 0.05; with fy 0.5 and ya 1 the tops are
  // 0.3, 0.35, 0.4 and 0.45.
  const float step = h / static_cast<float>(get_num_lines());
  float top = fy;
  if (ya == 1)
    top = fy - h;
  else if (ya == 2)
    top = fy - 0.5f * h;
  else if (ya == 3)
    top = fy - h / 3.0f;
  int i = 0;
  for (widget* child : get_children())
    child->move_to(screen_fraction_x(nx), top + static_cast<float>(i++) * step);
}

std::vector<stringx> split_text_lines(const char* text, std::size_t size)
{
  std::vector<stringx> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n' && text[i] != '\r')
      continue;
    // A "\r\n" pair ends a line twice, and the empty piece between the two is skipped here.
    if (i > start)
      out.emplace_back(std::string(text + start, i - start).c_str());
    start = i + 1;
  }
  return out;
}

bool read_whole_file(const stringx& file_name, std::string& out)
{
  file_manager* files = file_manager::instance;
  if (!files || file_name.length() == 0)
    return false;
  const filespec parts(file_name);
  if (!files->file_exists(parts, false)) {
    warning("Text file %s is missing", file_name.c_str());
    return false;
  }
  const int handle = files->acquire_file(parts);
  if (handle < 0) {
    warning("Text file %s cannot be opened", file_name.c_str());
    return false;
  }
  const int size = files->get_file_size(handle);
  // An empty file draws this warning but still counts as read whole.
  if (size == 0)
    warning("Text file %s is empty", file_name.c_str());
  const bool whole =
      read_text_bytes(file_name, size, [&](char* to, int n) { return files->read_file(handle, to, n); }, "", out);
  // Released after a short read too, so the result is kept in whole until the handle is given
  // back.
  files->release_file(handle);
  return whole;
}

bool read_disc_file(const stringx& file_name, std::string& out)
{
  os_file file(file_name, 1);
  if (!file.is_file_open()) {
    warning("Text file %s cannot be opened on the disc", file_name.c_str());
    return false;
  }
  return read_text_bytes(file_name, file.get_size(), [&](char* to, int n) { return file.read(to, n); },
                         " from the disc", out);
}
