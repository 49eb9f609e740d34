#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The scripted input file: what the host plugs in and presses, line by line, each line
// holding from a retrace count on. `#` starts a comment; lines come in rising order:
//
//   FRAME PORT BUTTONS SX SY CX CY L R   a controller in PORT (0 to 3): BUTTONS are names
//                                        joined by '+' (A B X Y Z START L R UP DOWN LEFT
//                                        RIGHT) or '-' for none; sticks -128 to 127,
//                                        triggers 0 to 255
//   FRAME PORT unplugged | error         no controller, or a transfer error
//   FRAME reset down | up                the reset button
//   FRAME disc ready|open|none|wrong|retry|fatal   the disc drive
//
// A port never named holds no controller. The disc must be ready again at the end of the
// file, or a reset pressed after it went wrong, so that no run stays frozen for ever.
namespace console::input_file {

// Reads the file; false with the fault (naming the file, the line and what is wrong).
// The lines already due at the current retrace take effect at once.
bool load(const std::filesystem::path& file, std::string& fault);
// The same over a text, named `name` in faults.
bool parse(std::string_view text, std::string_view name, std::string& fault);
// Applies every line due by the retrace count not yet applied; the video interface calls
// it at each retrace.
void play_through(std::uint32_t retrace_count);
// Forgets the script; what it set stays as it is.
void clear();
// Whether a line due in the retraces first to last changes the disc drive or the reset
// button, which may hold the picture on the screen for a while.
bool holds_picture(std::uint32_t first, std::uint32_t last);
// The retrace of the script's last line, 0 without one: after it nothing changes any more.
std::uint32_t last_retrace();

}  // namespace console::input_file
