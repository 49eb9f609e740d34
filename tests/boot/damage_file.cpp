// Damages a file of a copy of the disc in place, the same way on every run:
//   empty   nothing left
//   cut     the first half kept
//   noise   from a quarter on, every other byte replaced by a pseudo-random one
//   missing the file removed
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  if (argc != 3) {
    std::fprintf(stderr, "usage: damage_file FILE empty|cut|noise|missing\n");
    return 2;
  }
  const std::string how = argv[2];
  if (how == "missing")
    return std::remove(argv[1]) == 0 ? 0 : 1;
  std::vector<char> bytes;
  {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "damage_file: cannot read %s\n", argv[1]);
      return 1;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (how == "empty") {
    bytes.clear();
  } else if (how == "cut") {
    bytes.resize(bytes.size() / 2);
  } else if (how == "noise") {
    std::uint32_t state = 0x2545F491u;
    for (std::size_t i = bytes.size() / 4; i < bytes.size(); i += 2) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      bytes[i] = static_cast<char>(state & 0xFF);
    }
  } else {
    std::fprintf(stderr, "damage_file: unknown damage '%s'\n", argv[2]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
