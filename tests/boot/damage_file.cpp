// Damages a file of a copy of the disc in place, the same way on every run for one SEED:
//   empty    nothing left
//   cut      the first half kept (cut25 and cut75: the first quarter, three quarters)
//   noise    from a quarter on, every other byte replaced by a pseudo-random one
//   flip     eight bits flipped at pseudo-random places
//   ff       every byte set to 0xFF
//   random   every byte replaced by a pseudo-random one
//   huge     one number made huge: in a text file a number word gets nine more digits in
//            front, in a binary file a 32-bit word becomes 0x7FFFFFFF
//   negative one number made negative: "-99999999" in a text file, 0x80000000 in a binary one
//   missing  the file removed
// The seed picks the places and the number; without it, 1.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct generator
{
  std::uint32_t next()
  {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  std::uint32_t state;
};

generator seeded(std::uint32_t seed)
{
  generator g{0x2545F491u ^ (seed * 0x9E3779B9u)};
  g.next();
  return g;
}

bool looks_like_text(const std::vector<char>& bytes)
{
  if (bytes.size() >= 4 && std::string(bytes.data(), 4) == "FBIN")
    return false;
  for (std::size_t i = 0; i < bytes.size() && i < 4096; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
      return false;
  }
  return true;
}

// Where the numbers of a text file start and end: runs of digits with their sign and point.
std::vector<std::pair<std::size_t, std::size_t>> text_numbers(const std::vector<char>& bytes)
{
  std::vector<std::pair<std::size_t, std::size_t>> found;
  auto digit = [&](std::size_t i) { return i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])); };
  auto word_char = [&](std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    return std::isalnum(c) || c == '_';
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!digit(i) || (i > 0 && (word_char(i - 1) || bytes[i - 1] == '.')))
      continue;
    std::size_t start = i > 0 && bytes[i - 1] == '-' ? i - 1 : i;
    std::size_t end = i;
    while (end < bytes.size() && (digit(end) || bytes[end] == '.'))
      ++end;
    if (end < bytes.size() && word_char(end))
      continue;  // part of a name
    found.emplace_back(start, end);
    i = end;
  }
  return found;
}

bool change_number(std::vector<char>& bytes, generator& g, bool huge)
{
  if (looks_like_text(bytes)) {
    const auto numbers = text_numbers(bytes);
    if (numbers.empty())
      return false;
    const auto [start, end] = numbers[g.next() % numbers.size()];
    std::string word(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(end));
    if (huge)
      word.insert(word[0] == '-' ? 1 : 0, "999999999");
    else
      word = "-99999999";
    bytes.erase(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(end));
    bytes.insert(bytes.begin() + static_cast<long>(start), word.begin(), word.end());
    return true;
  }
  if (bytes.size() < 8)
    return false;
  const std::size_t words = bytes.size() / 4;
  const std::size_t first = words > 4 ? 1 : 0;  // past a tag or a magic word
  const std::size_t at = 4 * (first + g.next() % (words - first));
  const std::uint32_t value = huge ? 0x7FFFFFFFu : 0x80000000u;
  for (std::size_t i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
  return true;
}

}

int main(int argc, char** argv)
{
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: damage_file FILE empty|cut|cut25|cut75|noise|flip|ff|random|huge|negative|missing [SEED]\n");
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
  generator g = seeded(argc == 4 ? static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 1u);
  if (how == "empty") {
    bytes.clear();
  } else if (how == "cut" || how == "cut25" || how == "cut75") {
    bytes.resize(how == "cut" ? bytes.size() / 2 : how == "cut25" ? bytes.size() / 4 : bytes.size() * 3 / 4);
  } else if (how == "noise") {
    generator fixed{0x2545F491u};
    for (std::size_t i = bytes.size() / 4; i < bytes.size(); i += 2)
      bytes[i] = static_cast<char>(fixed.next() & 0xFF);
  } else if (how == "flip") {
    for (int i = 0; i < 8 && !bytes.empty(); ++i)
      bytes[g.next() % bytes.size()] ^= static_cast<char>(1u << (g.next() % 8));
  } else if (how == "ff") {
    bytes.assign(bytes.size(), static_cast<char>(0xFF));
  } else if (how == "random") {
    for (char& b : bytes)
      b = static_cast<char>(g.next() & 0xFF);
  } else if (how == "huge" || how == "negative") {
    if (!change_number(bytes, g, how == "huge")) {
      std::fprintf(stderr, "damage_file: %s holds no number to change\n", argv[1]);
      return 3;
    }
  } else {
    std::fprintf(stderr, "damage_file: unknown damage '%s'\n", argv[2]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
