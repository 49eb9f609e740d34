/*
 * Reads a scene animation description from text and lays one out as bytes. The parser collects the
 * lines of an entity block and passes them to parse_anim_desc when the block ends; the writer
 * places a 56-byte record before each animation's image. The file header takes the first 16 bytes,
 * which also lie in the first entry's record, so it is filled in last.
 */
#include "tools/scene_anim_writer.h"

#include "core/error.h"
#include "core/pstring.h"

#include <sstream>

namespace
{
// Overwrites four bytes, highest first; out must already reach at + 4.
void put_u32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
} // namespace

std::vector<unsigned char> write_scene_anim(const scene_anim_desc& desc)
{
  std::vector<unsigned char> out;
  for (const scene_anim_desc::entry& e : desc.entries)
  {
    const std::vector<unsigned char> image = write_anim(e.anim);
    const std::size_t at = out.size();
    out.resize(at + 56, 0);
    pstring(e.name.c_str()).store_be(out.data() + at + 16);
    // The stored size covers the padding: an image of 100 bytes with pad 2 stores 102, and the
    // next record starts 158 bytes after this one.
    put_u32(out, at + 48, static_cast<std::uint32_t>(image.size() + static_cast<std::size_t>(e.padding)));
    out.insert(out.end(), image.begin(), image.end());
    out.resize(out.size() + static_cast<std::size_t>(e.padding), 0);
  }
  // Without entries there is no record to hold the header, so room for it is made here.
  if (out.size() < 16)
    out.resize(16, 0);
  put_u32(out, 0, desc.tag);
  put_u32(out, 4, desc.version);
  put_u32(out, 8, static_cast<std::uint32_t>(desc.entries.size()));
  return out;
}

std::optional<scene_anim_desc> parse_scene_anim_desc(const std::string& text)
{
  scene_anim_desc desc;
  std::istringstream lines(text);
  std::string line;
  std::string anim_text;
  bool inside = false;
  int number = 0;
  while (std::getline(lines, line))
  {
    ++number;
    std::istringstream words(line);
    std::string word;
    words >> word;
    // Inside an entry, another entity line falls through to the animation text.
    if (word == "entity" && !inside)
    {
      desc.entries.emplace_back();
      if (!(words >> desc.entries.back().name))
      {
        error("scene animation text, line %d: an entity needs a name", number);
        return std::nullopt;
      }
      anim_text.clear();
      inside = true;
    }
    else if (word == "endentity" && inside)
    {
      const std::optional<anim_desc> anim = parse_anim_desc(anim_text);
      if (!anim)
      {
        error("scene animation text, line %d: the animation of '%s' is bad", number,
              desc.entries.back().name.c_str());
        return std::nullopt;
      }
      desc.entries.back().anim = *anim;
      inside = false;
    }
    else if (word == "pad" && inside)
      words >> desc.entries.back().padding;
    else if (inside)
      anim_text += line + "\n";
    else if (!word.empty() && word[0] != '#')
    {
      error("scene animation text, line %d: '%s' is not understood", number, word.c_str());
      return std::nullopt;
    }
  }
  if (inside)
  {
    error("scene animation text: entity '%s' has no endentity", desc.entries.back().name.c_str());
    return std::nullopt;
  }
  return desc;
}
