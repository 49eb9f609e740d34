/*
 * Plays a text script of controller, reset button and disc drive changes against the retrace
 * count. load reads a file and hands its text to parse, which checks the whole text before it
 * replaces the stored script, so a faulty one leaves the old script in place. play_through then
 * walks the sorted lines with an index and passes each due line to apply. One mutex guards the
 * lines and the index; an atomic copy of the next due retrace lets play_through return without the
 * lock when nothing is due.
 */
#include "console/input_file.h"

#include "console/dvd.h"
#include "console/os.h"
#include "console/pad.h"
#include "console/vi.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <variant>
#include <vector>

namespace console::input_file {

namespace {

struct port_line {
  int port;
  pad::status status;
};
struct reset_line {
  bool down;
};
struct disc_line {
  dvd::drive_status state;
};

struct line {
  std::uint32_t frame;
  std::variant<port_line, reset_line, disc_line> change;
};

// The lines are sorted by frame, equal frames in file order; those before next have been handed to
// apply.
struct script {
  std::mutex lock;
  std::vector<line> lines;
  std::size_t next = 0;
  // The retrace of the next line to apply; past every retrace when none is left.
  std::atomic<std::uint64_t> next_due{no_line};
  // One above the largest 32-bit retrace count, so the early test in play_through holds for any
  // count; that is why next_due has 64 bits.
  static constexpr std::uint64_t no_line = std::uint64_t{1} << 32;
};

// Call with the lock held, after any change to lines or next; a stale value could make
// play_through pass over due lines.
void set_next_due(script& s)
{
  s.next_due = s.next < s.lines.size() ? s.lines[s.next].frame : script::no_line;
}

script& the_script()
{
  static script s;
  return s;
}

struct button_name {
  std::string_view name;
  std::uint16_t bit;
};

constexpr button_name button_names[] = {
    {"A", pad::button_a},         {"B", pad::button_b},         {"X", pad::button_x},
    {"Y", pad::button_y},         {"Z", pad::trigger_z},        {"START", pad::button_start},
    {"L", pad::trigger_l},        {"R", pad::trigger_r},        {"UP", pad::button_up},
    {"DOWN", pad::button_down},   {"LEFT", pad::button_left},   {"RIGHT", pad::button_right},
};

struct disc_name {
  std::string_view name;
  dvd::drive_status state;
};

constexpr disc_name disc_names[] = {
    {"ready", dvd::drive_ready},      {"open", dvd::drive_cover_open}, {"none", dvd::drive_no_disc},
    {"wrong", dvd::drive_wrong_disc}, {"retry", dvd::drive_retry},     {"fatal", dvd::drive_fatal_error},
};

// Cuts at blanks, tabs and the carriage return of a CRLF line end. The words are views into text
// and last only as long as its characters do.
std::vector<std::string_view> split(std::string_view text)
{
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r'))
      ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r')
      ++end;
    if (end > at)
      words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

template <typename number_t>
std::optional<number_t> number(std::string_view word, long long low, long long high)
{
  long long value = 0;
  const auto [end, failed] = std::from_chars(word.data(), word.data() + word.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" fails the end test, and a
  // value too large for long long sets the error code. The range test comes before the cast, so a
  // stick value of 200 is refused instead of wrapping to -56.
  if (failed != std::errc() || end != word.data() + word.size() || value < low || value > high)
    return std::nullopt;
  return static_cast<number_t>(value);
}

// Reads one line's words after the frame; the fault text when they are wrong.
std::optional<line> read_change(std::uint32_t frame, const std::vector<std::string_view>& words, std::string& why)
{
  // The caller must have checked that there are at least two words.
  const std::string_view what = words[1];
  if (what == "reset" || what == "disc") {
    if (words.size() != 3) {
      why = "'" + std::string(what) + "' takes one word after it";
      return std::nullopt;
    }
    if (what == "reset") {
      if (words[2] != "down" && words[2] != "up") {
        why = "the reset button is 'down' or 'up', not '" + std::string(words[2]) + "'";
        return std::nullopt;
      }
      return line{frame, reset_line{words[2] == "down"}};
    }
    for (const disc_name& d : disc_names)
      if (words[2] == d.name)
        return line{frame, disc_line{d.state}};
    why = "unknown disc state '" + std::string(words[2]) + "' (ready, open, none, wrong, retry or fatal)";
    return std::nullopt;
  }
  const std::optional<int> port = number<int>(what, 0, pad::port_count - 1);
  if (!port) {
    why = "'" + std::string(what) + "' is neither a port 0 to 3 nor 'reset' or 'disc'";
    return std::nullopt;
  }
  pad::status s;
  if (words.size() == 3 && (words[2] == "unplugged" || words[2] == "error")) {
    s.err = words[2] == "error" ? pad::err_transfer : pad::err_no_controller;
    return line{frame, port_line{*port, s}};
  }
  // Nine words: the frame, the port, the buttons, four stick values at 3 to 6 and two triggers at
  // 7 and 8.
  if (words.size() != 9) {
    why = "a port line is 'FRAME PORT BUTTONS SX SY CX CY L R', 'FRAME PORT unplugged' or 'FRAME PORT error'";
    return std::nullopt;
  }
  s.err = pad::err_none;
  if (words[2] != "-") {
    std::string_view names = words[2];
    while (true) {
      const std::size_t plus = names.find('+');
      // For "A+START" this takes "A", then "START", where plus is npos and the loop ends. A
      // trailing or doubled '+' leaves an empty name, which matches no button and is refused.
      const std::string_view name = names.substr(0, plus);
      bool known = false;
      for (const button_name& b : button_names)
        if (name == b.name) {
          s.button = static_cast<std::uint16_t>(s.button | b.bit);
          known = true;
        }
      if (!known) {
        why = "unknown button '" + std::string(name) + "'";
        return std::nullopt;
      }
      if (plus == std::string_view::npos)
        break;
      names.remove_prefix(plus + 1);
    }
  }
  std::int8_t* sticks[] = {&s.stick_x, &s.stick_y, &s.substick_x, &s.substick_y};
  for (int n = 0; n < 4; ++n) {
    const std::optional<std::int8_t> v = number<std::int8_t>(words[3 + static_cast<std::size_t>(n)], -128, 127);
    if (!v) {
      why = "stick value '" + std::string(words[3 + static_cast<std::size_t>(n)]) + "' is not a number from -128 to 127";
      return std::nullopt;
    }
    *sticks[n] = *v;
  }
  std::uint8_t* triggers[] = {&s.trigger_left, &s.trigger_right};
  for (int n = 0; n < 2; ++n) {
    const std::optional<std::uint8_t> v = number<std::uint8_t>(words[7 + static_cast<std::size_t>(n)], 0, 255);
    if (!v) {
      why = "trigger value '" + std::string(words[7 + static_cast<std::size_t>(n)]) + "' is not a number from 0 to 255";
      return std::nullopt;
    }
    *triggers[n] = *v;
  }
  return line{frame, port_line{*port, s}};
}

std::string fault_at(std::string_view name, int number, const std::string& why)
{
  std::ostringstream out;
  out << name << " line " << number << ": " << why;
  return out.str();
}

// Retraces a reset press must last, so that the watcher's passes see it.
constexpr std::uint32_t shortest_press = 2;

void apply(const line& l)
{
  // Runs under play_through's lock, so nothing reached from here may call back into a function
  // that takes it. A new kind of line needs its own branch: std::get in the last one throws for
  // anything but a disc_line.
  if (const auto* p = std::get_if<port_line>(&l.change))
    pad::set_status(p->port, p->status);
  else if (const auto* r = std::get_if<reset_line>(&l.change))
    os::set_reset_button(r->down);
  else
    dvd::set_drive_state(std::get<disc_line>(l.change).state);
}

}  // namespace

bool parse(std::string_view text, std::string_view name, std::string& fault)
{
  std::vector<line> lines;
  int line_number = 0;
  // The last line that left the disc not ready, and whether a reset press after it ends
  // the freeze that follows.
  int stuck_line = 0;
  // True from the start, so a script that never names the disc passes.
  bool rescued = true;
  // Retrace of the reset press that is down; none while it is up.
  constexpr std::uint32_t no_press = UINT32_MAX;
  std::uint32_t press = no_press;
  while (!text.empty()) {
    // Blank and comment lines count too, so a fault gives the line number an editor shows.
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view content = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const std::vector<std::string_view> words = split(content.substr(0, content.find('#')));
    if (words.empty())
      continue;
    const std::optional<std::uint32_t> frame = number<std::uint32_t>(words[0], 0, 0xFFFFFFFFll);
    if (!frame) {
      fault = fault_at(name, line_number, "'" + std::string(words[0]) + "' is not a retrace count");
      return false;
    }
    // Equal retraces are allowed and keep their file order; play_through, holds_picture and
    // last_retrace rely on lines never going back.
    if (!lines.empty() && *frame < lines.back().frame) {
      fault = fault_at(name, line_number, "retrace " + std::to_string(*frame) + " comes before the previous line's " +
                                         std::to_string(lines.back().frame));
      return false;
    }
    if (words.size() < 2) {
      fault = fault_at(name, line_number, "a port, 'reset' or 'disc' must follow the retrace count");
      return false;
    }
    std::string why;
    const std::optional<line> read = read_change(*frame, words, why);
    if (!read) {
      fault = fault_at(name, line_number, why);
      return false;
    }
    if (const auto* d = std::get_if<disc_line>(&read->change)) {
      // Each disc line starts the question afresh: a reset press begun before it does not count
      // toward ending this freeze.
      rescued = d->state == dvd::drive_ready;
      stuck_line = rescued ? 0 : line_number;
      press = no_press;
    } else if (const auto* r = std::get_if<reset_line>(&read->change)) {
      if (r->down && press == no_press)
        press = *frame;
      else if (!r->down && press != no_press)
        rescued = rescued || *frame - press >= shortest_press;
    }
    lines.push_back(*read);
  }
  if (!rescued) {
    fault = fault_at(name, stuck_line,
                     "the disc is never ready again: end with 'FRAME disc ready' or a reset press of at least " +
                         std::to_string(shortest_press) + " retraces after this line");
    return false;
  }
  script& s = the_script();
  {
    std::lock_guard guard(s.lock);
    s.lines = std::move(lines);
    s.next = 0;
    set_next_due(s);
  }
  // The lock is released by now because play_through may take it again, and std::mutex is not
  // recursive.
  play_through(vi::get_retrace_count());
  return true;
}

bool load(const std::filesystem::path& file, std::string& fault)
{
  std::error_code ignored;
  // On some platforms a directory opens as a stream and fails only on reading, so it is refused
  // here with its own message.
  if (std::filesystem::is_directory(file, ignored)) {
    fault = file.string() + ": a directory, not a file";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string text;
  try {
    if (in)
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // The iterators read the buffer directly, so an exception from it leaves the stream's state
    // untouched; setting badbit makes the test below see the failure.
    in.setstate(std::ios::badbit);
  }
  if (!in || in.bad()) {
    fault = file.string() + ": cannot be read";
    return false;
  }
  return parse(text, file.string(), fault);
}

bool holds_picture(std::uint32_t first, std::uint32_t last)
{
  script& s = the_script();
  std::lock_guard guard(s.lock);
  // The binary search needs the order parse enforces. Both ends count, and lines already applied
  // are seen as well, since next plays no part. With lines at 10 and 30, asking for 11 to 29 finds
  // nothing.
  auto at = std::lower_bound(s.lines.begin(), s.lines.end(), first,
                             [](const line& l, std::uint32_t frame) { return l.frame < frame; });
  for (; at != s.lines.end() && at->frame <= last; ++at)
    if (!std::holds_alternative<port_line>(at->change))
      return true;
  return false;
}

void play_through(std::uint32_t retrace_count)
{
  script& s = the_script();
  if (retrace_count < s.next_due.load())
    return;
  std::lock_guard guard(s.lock);
  // A count that jumps ahead applies each line it passed, in order: with lines at 0, 10, 10 and
  // 30, a first count of 10 applies three and leaves 30 as next due. The frames are compared again
  // under the lock, since another thread may have moved next.
  while (s.next < s.lines.size() && s.lines[s.next].frame <= retrace_count)
    apply(s.lines[s.next++]);
  set_next_due(s);
}

std::uint32_t last_retrace()
{
  script& s = the_script();
  std::lock_guard guard(s.lock);
  return s.lines.empty() ? 0 : s.lines.back().frame;
}

void clear()
{
  script& s = the_script();
  std::lock_guard guard(s.lock);
  s.lines.clear();
  s.next = 0;
  // With no lines left, this puts next_due past every count.
  set_next_due(s);
}

}  // namespace console::input_file
