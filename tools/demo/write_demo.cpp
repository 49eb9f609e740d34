// Writes a ".dem" file from a readable list of per-frame control values (tools/demo_writer.h).
#include "tools/demo_writer.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
  // The flag counts only as the third argument, so any other third word leaves argc at 4 with
  // little false and ends in the usage message.
  const bool little = argc == 4 && std::strcmp(argv[3], "--little-endian") == 0;
  if (argc != 3 && !little) {
    std::cerr << "usage: write_demo LIST OUT.dem [--little-endian]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<demo_frame> frames;
  std::string error;
  // A list that did not open leaves in failed and error empty, which is how the message tells it
  // from a bad line.
  if (!in || !read_demo_frames(text.str(), frames, error)) {
    std::cerr << argv[1] << ": " << (error.empty() ? "cannot be read" : error) << "\n";
    return 1;
  }
  const std::vector<std::uint8_t> file = write_demo_file(frames, little);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
