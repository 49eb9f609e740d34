// Writes what the sample level's crate speaks with: its lip-sync file, two seconds of mouth
// openings at 20 a second rising and falling like syllables, and its mouth animation, a lid
// that opens over the animation's first half and closes over its second.
#include "tools/anim_writer.h"
#include "tools/voq_writer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
bool write(const char* path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    std::fprintf(stderr, "write_sample_lipsync: cannot write %s\n", path);
  return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 3)
  {
    std::fprintf(stderr, "usage: write_sample_lipsync VOQ ANMB\n");
    return 2;
  }
  const unsigned char syllable[] = {0, 90, 200, 255, 160, 60, 10, 0};
  std::vector<unsigned char> openings;
  for (int n = 0; n < 5; ++n)
    openings.insert(openings.end(), std::begin(syllable), std::end(syllable));
  const std::string voq = write_voq(20, openings);

  anim_desc mouth;
  mouth.duration = 1.0f;
  anim_desc::node lid;
  lid.name = "lid";
  lid.positions = std::vector<anim_desc::position_key>{{0.0f, {0, 0, 0}}, {0.5f, {0, 0.2f, 0}}, {1.0f, {0, 0, 0}}};
  mouth.roots.push_back(lid);
  const std::vector<unsigned char> anim = write_anim(mouth);
  return write(argv[1], voq) && write(argv[2], std::string(anim.begin(), anim.end())) ? 0 : 1;
}
