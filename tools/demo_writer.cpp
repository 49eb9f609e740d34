/*
 * Turns a demo listing into a demo file in two steps. read_demo_frames parses the lines into
 * frames, and write_demo_file packs their pairs through one archive4 stream, then pads, marks and,
 * if asked, byte-swaps the result. States come before deltas in both steps.
 */
#include "tools/demo_writer.h"

#include "game/archive4.h"
#include "game/demo.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <sstream>

namespace {

bool read_pairs(std::istringstream& in, std::vector<std::pair<int, float>>& pairs, bool stop_at_bar,
                std::string& problem)
{
  std::string word;
  while (in >> word) {
    if (word == "|") {
      if (stop_at_bar)
        return true;
      problem = "a second \"|\"";
      return false;
    }
    const std::size_t equals = word.find('=');
    char* end = nullptr;
    const long control = equals == std::string::npos ? 0 : std::strtol(word.c_str(), &end, 10);
    // The number must end exactly at the '=': "12x=1" stops at the x and is refused.
    if (equals == std::string::npos || end != word.c_str() + equals || control < 1 || control > 0x7FFFFFFF) {
      problem = "\"" + word + "\" is not CONTROL=VALUE with a control of 1 or more";
      return false;
    }
    const float value = std::strtof(word.c_str() + equals + 1, &end);
    // Zero is refused here; write_pairs ends a list with a zero value and a zero control.
    if (*end != '\0' || equals + 1 == word.size() || value == 0.0f) {
      problem = "\"" + word + "\" has no value other than 0";
      return false;
    }
    pairs.emplace_back(static_cast<int>(control), value);
  }
  if (stop_at_bar)
    problem = "no \"|\" between the states and the deltas";
  return !stop_at_bar;
}

void write_pairs(archive4& stream, const std::vector<std::pair<int, float>>& pairs)
{
  for (const auto& [control, value] : pairs) {
    const std::uint32_t words[2] = {std::bit_cast<std::uint32_t>(value), static_cast<std::uint32_t>(control)};
    stream.write(&words[0]);
    stream.write(&words[1]);
  }
  const std::uint32_t end = 0;
  stream.write(&end);
  stream.write(&end);
}

}

bool read_demo_frames(const std::string& text, std::vector<demo_frame>& frames, std::string& error)
{
  frames.clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r") == std::string::npos)
      continue;
    std::istringstream in(line);
    long repeat = 1;
    std::string first;
    in >> first;
    if (!first.empty() && first.back() == '*') {
      char* end = nullptr;
      repeat = std::strtol(first.c_str(), &end, 10);
      if (end != first.c_str() + first.size() - 1 || repeat < 1 || repeat > 1000000) {
        error = "line " + std::to_string(number) + ": \"" + first + "\" is not a repeat count of 1 to 1000000";
        return false;
      }
    } else {
      // A first word without a star is already a pair or the bar, so the line is read again from
      // its start. clear() is needed because a one-word line has reached the end of the stream.
      in.str(line);
      in.clear();
    }
    demo_frame frame;
    std::string problem;
    if (!read_pairs(in, frame.states, true, problem) || !read_pairs(in, frame.deltas, false, problem)) {
      error = "line " + std::to_string(number) + ": " + problem;
      return false;
    }
    frames.insert(frames.end(), static_cast<std::size_t>(repeat), frame);
  }
  return true;
}

std::vector<std::uint8_t> write_demo_file(const std::vector<demo_frame>& frames, bool little_endian)
{
  archive4 stream;
  stream.set(demo::stream_size);
  for (const demo_frame& frame : frames) {
    write_pairs(stream, frame.states);
    write_pairs(stream, frame.deltas);
  }
  std::vector<std::uint8_t> file(stream.get_buffer(), stream.get_buffer() + stream.get_byte_count());
  // Rounds up to whole words: 5 bytes become (5 + 3) / 4 * 4 = 8, and 8 stay 8.
  file.resize((file.size() + 3) / 4 * 4, 0);
  const std::uint8_t trailer[4] = {0x3D, 0xEF, 0x78, 0x43};
  file.insert(file.end(), trailer, trailer + 4);
  // Runs after the trailer is added, so that is reversed too: 3D EF 78 43 becomes 43 78 EF 3D.
  if (little_endian)
    for (std::size_t i = 0; i + 4 <= file.size(); i += 4)
      std::reverse(file.begin() + static_cast<long>(i), file.begin() + static_cast<long>(i) + 4);
  return file;
}
