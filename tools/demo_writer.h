#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writer of demo files (".dem", read by game/demo.h) from a readable list of the control
// values of each demo frame: one line a frame, "[N*] STATES | DELTAS", each side a list of
// CONTROL=VALUE pairs (a value is never 0), "N*" repeating the frame N times; "#" starts a
// comment. The pairs go through the engine's packer as a recording would write them.

struct demo_frame
{
  std::vector<std::pair<int, float>> states;
  std::vector<std::pair<int, float>> deltas;
};

// False with a message naming the line when a line is not of that form.
bool read_demo_frames(const std::string& text, std::vector<demo_frame>& frames, std::string& error);

// The file: the packed stream, zeros up to a whole word, then the trailer; every word in
// the byte order asked for (the console's own is big-endian).
std::vector<std::uint8_t> write_demo_file(const std::vector<demo_frame>& frames, bool little_endian = false);
