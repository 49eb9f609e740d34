/*
 * Builds the text in one pass, closing each set, animation and block with a chunkend line.
 */
#include "tools/anim_info_writer.h"

#include <cstdio>

namespace
{
std::string number(float v)
{
  char buf[32];
  // Nine significant digits bring a finite float back unchanged, while 0.5 still prints as "0.5".
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}
} // namespace

std::string anim_info_source::text() const
{
  std::string out;
  if (!root.empty())
    out += "animation_root " + root + "\n";
  out += "animations:\n";
  for (const anim& a : anims)
  {
    out += "  anim " + a.id + "\n";
    for (const anim_set& s : a.sets)
    {
      out += "    anim_set " + number(s.weight) + "\n";
      if (!s.file.empty())
        out += "      anim_file " + s.file + "\n";
      for (const std::string& k : s.keywords)
        out += "      " + k + "\n";
      out += "    chunkend\n";
    }
    out += "  chunkend\n";
  }
  // The first closes the animations block; the second has no opening line in this text.
  out += "chunkend\nchunkend\n";
  return out;
}
