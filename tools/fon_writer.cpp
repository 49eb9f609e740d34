/*
 * Reads a glyph listing, lays the glyphs out in a texture and prints the metrics. read_fon_glyphs
 * fills the list, build_fon places the glyphs in one pass and inks them in a second, and
 * write_fon_metrics prints the resulting records. The second pass relies on records[i] belonging
 * to glyphs[i].
 */
#include "tools/fon_writer.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

std::string listing_error(int line, const std::string& what)
{
  return "line " + std::to_string(line) + ": " + what;
}

// The code a glyph header names; false when it names none.
bool header_code(const std::string& name, unsigned& code)
{
  if (name == "space") {
    code = ' ';
    return true;
  }
  // A single character is its own code, so "0" means 48; the cast keeps bytes above 127 positive.
  if (name.size() == 1) {
    code = static_cast<unsigned char>(name[0]);
    return true;
  }
  // Only "0x" with one to four hex digits gets through, so stoul cannot throw and the code is at
  // most 0xFFFF.
  if (name.size() < 3 || name.size() > 6 || name.compare(0, 2, "0x") != 0 ||
      name.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
    return false;
  code = static_cast<unsigned>(std::stoul(name.substr(2), nullptr, 16));
  return true;
}

} // namespace

bool read_fon_glyphs(const std::string& text, std::vector<fon_glyph>& glyphs, std::string& error)
{
  glyphs.clear();
  std::set<unsigned> seen;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool open = false;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == ';') {
      open = false;
      continue;
    }
    if (line.rfind("glyph ", 0) == 0) {
      unsigned code = 0;
      if (!header_code(line.substr(6), code)) {
        error = listing_error(number, "\"" + line.substr(6) + "\" is not one character, \"space\" or a code 0xHHHH");
        return false;
      }
      if (!seen.insert(code).second) {
        error = listing_error(number, "the code " + std::to_string(code) + " has a glyph already");
        return false;
      }
      glyphs.push_back({code, {}});
      open = true;
      continue;
    }
    // open is tested first, so glyphs.back() is reached only when a glyph exists.
    if (!open || line.find_first_not_of("#.") != std::string::npos ||
        (!glyphs.back().rows.empty() && glyphs.back().rows[0].size() != line.size())) {
      error = listing_error(number, open ? "a row is '#' and '.' as wide as the glyph's first" : "a row outside a glyph");
      return false;
    }
    glyphs.back().rows.push_back(line);
  }
  return true;
}

fon_font build_fon(const std::vector<fon_glyph>& glyphs, const fon_options& options)
{
  fon_font out;
  const int s = std::max(options.scale, 1);
  int x = 1;
  int y = 1;
  int row_height = 0;
  for (const fon_glyph& g : glyphs) {
    const int w = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size()) * s;
    const int h = static_cast<int>(g.rows.size()) * s;
    // Counts the paper texel on the right: in a 128-wide texture a glyph 8 wide at x 120 needs 129
    // and moves to the next row.
    if (x + w + 1 > options.texture_width) {
      x = 1;
      y += row_height + 1;
      row_height = 0;
    }
    out.records.push_back({g.code, x, y, w, h});
    x += w + 1;
    row_height = std::max(row_height, h);
  }
  int height = 8;
  // The last 1 is the paper below the lowest row: one row of glyphs 12 high needs 1 + 12 + 1 = 14,
  // so the height becomes 16.
  while (height < y + row_height + 1)
    height *= 2;
  out.texture.width = options.texture_width;
  out.texture.height = height;
  out.texture.texels.assign(static_cast<std::size_t>(options.texture_width) * height, console::gx::color{0, 0, 0, 0});
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const fon_record& r = out.records[i];
    for (int ty = 0; ty < r.height; ++ty)
      for (int tx = 0; tx < r.width; ++tx)
        if (glyphs[i].rows[static_cast<std::size_t>(ty / s)][static_cast<std::size_t>(tx / s)] == '#')
          out.texture.texels[static_cast<std::size_t>(r.v + ty) * options.texture_width + r.u + tx] = options.ink;
  }
  return out;
}

std::string write_fon_metrics(const std::vector<fon_record>& records, int texture_width, int texture_height,
                              float ascent, float descent)
{
  char number[64];
  std::string out = "tarnok font\r\n";
  out += "width " + std::to_string(texture_width) + " height " + std::to_string(texture_height) + "\r\n";
  out += "\r\n";
  // The doubled percent sign prints one: 0.8 and 0.2 give "ascent 0.8% descent 0.2".
  std::snprintf(number, sizeof number, "ascent %g%% descent %g\r\n", ascent, descent);
  out += number;
  out += "numglyphs " + std::to_string(records.size()) + "\r\n";
  out += "border pixels 1\r\n";
  out += "scale 1\r\n";
  out += "\r\n\r\n";
  for (const fon_record& r : records) {
    for (int v : {static_cast<int>(r.code), r.u, r.v, r.width, r.height})
      out += std::to_string(v) + "\r\n";
    out += "\r\n";
  }
  return out;
}
