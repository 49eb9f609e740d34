// Writes a level's sound set from a readable listing: LEVEL.snd and LEVEL.gsw, and one
// NAME.adp per stream source, into the output folder.
#include "tools/sound_bank_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

bool write(const std::filesystem::path& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened leaves the stream failed and the write does nothing, so this
  // one test covers both failures.
  if (!out)
    std::fprintf(stderr, "write_sample_sounds: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_sample_sounds LISTING FOLDER LEVEL\n");
    return 2;
  }
  const std::filesystem::path listing = argv[1];
  std::ifstream in(listing, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<sound_bank_source> sources;
  std::string error;
  // An empty listing does not count as unreadable: inserting no characters marks text as failed,
  // not in, so read_sound_listing is given an empty string.
  if (!in || !read_sound_listing(text.str(), listing.parent_path(), sources, error)) {
    std::fprintf(stderr, "write_sample_sounds: %s: %s\n", argv[1], in ? error.c_str() : "cannot be read");
    return 1;
  }
  const sound_bank bank = write_sound_bank(sources);
  const std::filesystem::path folder = argv[2];
  const std::string level = argv[3];
  std::filesystem::create_directories(folder);
  bool good = write(folder / (level + ".snd"), bank.sound_list) && write(folder / (level + ".gsw"), bank.audio_image);
  // write comes before good in the condition, so streams after a failed one are still written; the
  // other order would skip them.
  for (const auto& [name, bytes] : bank.streams)
    good = write(folder / name, bytes) && good;
  return good ? 0 : 1;
}
