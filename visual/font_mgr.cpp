/*
 * Loads bitmap fonts, shares them by name and turns strings into screen quads. acquire_font
 * searches the held fonts first, then builds one whose loader sets the name and texture before
 * parse_metrics fills the glyph table and the byte index. Measuring and drawing walk a string by
 * the same two steps: decode_font_char gives a code and its length, find_glyph gives the record.
 * The two global scales turn layout pixels into screen pixels and stay at 1 until the manager is
 * built, so build it before text is measured or drawn.
 */
#include "visual/font_mgr.h"

#include "core/error.h"
#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/os_file.h"
#include "core/text_file.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_quad.h"
#include "visual/material.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

float font_hscale = 1.0f;
float font_vscale = 1.0f;

font_mgr* font_mgr::instance = nullptr;

namespace {

// The metrics table follows nine lines of header; each glyph takes six.
constexpr std::size_t metrics_header_lines = 9;
// The table loop reads the first five lines of each record and skips the sixth.
constexpr std::size_t lines_per_glyph = 6;
// The file manager's reader hands lines out in pieces of this many characters.
constexpr unsigned font_line_max = 1023;

bool is_lead_byte(unsigned char c)
{
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF);
}

std::vector<std::string> split_tokens(const std::string& line, const char* separators)
{
  // Runs of separators count as one, so no token is empty: "a  b;" split at space and semicolon
  // gives a and b.
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(separators, at);
    if (start == std::string::npos)
      break;
    // With no separator left the search returns npos, the largest size, and min turns that into
    // the end of the line.
    const std::size_t end = std::min(line.find_first_of(separators, start), line.size());
    tokens.push_back(line.substr(start, end - start));
    at = end;
  }
  return tokens;
}

// The token'th token of a header line, or empty when the line or the token is missing.
std::string header_token(const std::vector<std::string>& lines, std::size_t line, const char* separators,
                         std::size_t token)
{
  if (line >= lines.size())
    return {};
  const std::vector<std::string> tokens = split_tokens(lines[line], separators);
  return token < tokens.size() ? tokens[token] : std::string();
}

float read_decimal(const std::string& token)
{
  return static_cast<float>(std::strtod(token.c_str(), nullptr));
}

// A whole integer token; false when the token is not one.
bool read_integer(const std::string& token, long& value)
{
  // On an empty string strtol stops at the terminator straight away, which the test below would
  // accept as a valid 0.
  if (token.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(token.c_str(), &end, 10);
  // Trailing characters and overflow both fail: "12x" stops at the x, and a number too big for a
  // long sets errno.
  return errno == 0 && *end == 0;
}

// The first integer of a glyph line, fitted to 16 bits; 0 when there is none.
std::uint16_t glyph_value(const std::string& line)
{
  const std::vector<std::string> tokens = split_tokens(line, " \t");
  long value = 0;
  if (tokens.empty() || !read_integer(tokens[0], value))
    return 0;
  // Clamping comes before the cast because the cast alone would wrap: 70000 becomes 65535 here,
  // not 4464, and -5 becomes 0.
  return static_cast<std::uint16_t>(std::clamp(value, 0L, 65535L));
}

// The lines of a text, each ending at a line feed with any carriage return before it.
std::vector<std::string> metrics_lines(const char* text, std::size_t size)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != '\n')
      continue;
    std::size_t end = i;
    // The test against start keeps an empty line from looking at the character before it.
    if (end > start && text[end - 1] == '\r')
      --end;
    lines.emplace_back(text + start, end - start);
    start = i + 1;
  }
  if (start < size)
    lines.emplace_back(text + start, size - start);
  return lines;
}

} // namespace

unsigned decode_font_char(const char* s, int len, int i, int& bytes)
{
  // Plain char may be signed, so the cast is what makes byte 0x82 compare as 130 and not as a
  // negative number.
  const auto lead = static_cast<unsigned char>(s[i]);
  // The trail byte is read only inside len. The bytes 0x82 0xA0 give 130 x 256 + 160 = 33440; a
  // lead byte that ends the text comes back alone as a one-byte code.
  if (is_lead_byte(lead) && i + 1 < len) {
    bytes = 2;
    return lead * 256u + static_cast<unsigned char>(s[i + 1]);
  }
  bytes = 1;
  return lead;
}

// The table has its full size from the start and is not resized later, so record 0 exists even
// when no metrics were read and find_glyph has something to return.
font::font() : glyphs(max_glyphs), material(std::make_unique<mat_fac>()) { byte_glyphs.fill(-1); }

// Defined here because deleting the material needs the full mat_fac type, which the header only
// declares.
font::~font() = default;

void font::load_texture(const stringx& full_name)
{
  name = full_name;
  const filespec parts(full_name);
  material->load_material(parts.name);
  tex_width = material->get_original_width();
  tex_height = material->get_original_height();
}

void font::load1(const stringx& full_name)
{
  load_texture(full_name);
  const stringx base = filespec(full_name).name;
  os_file file(full_name + ".fon", 1);
  if (!file.is_file_open()) {
    error("Unable to load font metrics file %s.fon, most likely because it isn't there.", base.c_str());
    return;
  }
  const int size = file.get_size();
  if (size <= 0) {
    error("Font metrics file %s.fon is zero-length?  That's wild.", base.c_str());
    return;
  }
  std::vector<char> buffer(static_cast<std::size_t>(size));
  // A negative result from read becomes 0, which would otherwise turn into a huge size in the cast
  // below.
  const int got = std::max(file.read(buffer.data(), size), 0);
  parse_metrics(metrics_lines(buffer.data(), static_cast<std::size_t>(got)), full_name + ".fon");
}

void font::load2(const stringx& full_name)
{
  load_texture(full_name);
  text_file file;
  file.open(full_name + ".fon", 1);
  // An archive made without the font leaves it to the disc, which reports it when missing.
  if (!file.is_open()) {
    load1(full_name);
    return;
  }
  std::vector<std::string> lines;
  char line[font_line_max + 1];
  while (!file.at_eof()) {
    file.readln(line, font_line_max, '\n', nullptr);
    lines.emplace_back(line);
  }
  file.close();
  parse_metrics(lines, full_name + ".fon");
}

void font::parse_metrics(const std::vector<std::string>& lines, const stringx& file_name)
{
  if (header_token(lines, 1, " \t;", 0) != "width")
    error("Bad token in font file.\n");
  // The percent sign counts as a separator, so a line like "a 8% b 2%" splits into a, 8, b, 2 and
  // tokens 1 and 3 are the numbers.
  ascent = read_decimal(header_token(lines, 3, " \t%", 1));
  descent = read_decimal(header_token(lines, 3, " \t%", 3));
  scale = read_decimal(header_token(lines, 6, " \t;", 1));
  const std::string count_token = header_token(lines, 4, " \t;", 1);
  long declared = 0;
  if (!read_integer(count_token, declared) || declared < 0) {
    error("Font metrics file %s: the glyph count \"%s\" is not a count; no glyphs are read", file_name.c_str(),
          count_token.c_str());
    declared = 0;
  }
  // The sizes are unsigned, so a file shorter than the header must be caught before the
  // subtraction wraps.
  const std::size_t table_lines = lines.size() > metrics_header_lines ? lines.size() - metrics_header_lines : 0;
  // A last record may lack its closing line.
  const long present = static_cast<long>((table_lines + 1) / lines_per_glyph);
  // The smallest of the declared count, the records present and max_glyphs wins. Eleven table
  // lines hold (11 + 1) / 6 = 2 records, and the second reads just its first five lines, so every
  // index in the loop stays inside the file.
  long count = declared;
  if (count > present) {
    error("Font metrics file %s declares %ld glyphs but holds %ld", file_name.c_str(), declared, present);
    count = present;
  }
  if (count > max_glyphs) {
    error("Font metrics file %s holds %ld glyphs; the first %d are read", file_name.c_str(), count, max_glyphs);
    count = max_glyphs;
  }
  // Clears what an earlier load left behind, since the new table may be shorter.
  std::fill(glyphs.begin(), glyphs.end(), glyph_record{});
  for (long i = 0; i < count; ++i) {
    const std::size_t at = metrics_header_lines + static_cast<std::size_t>(i) * lines_per_glyph;
    glyphs[static_cast<std::size_t>(i)] = {glyph_value(lines[at]), glyph_value(lines[at + 1]),
                                           glyph_value(lines[at + 2]), glyph_value(lines[at + 3]),
                                           glyph_value(lines[at + 4])};
  }
  numglyphs = static_cast<int>(count);
  byte_glyphs.fill(-1);
  // Going backwards lets the lowest index overwrite the others when a code is repeated, which
  // matches the forward search in find_glyph.
  for (int i = numglyphs - 1; i >= 0; --i)
    if (glyphs[static_cast<std::size_t>(i)].code < byte_glyphs.size())
      byte_glyphs[glyphs[static_cast<std::size_t>(i)].code] = static_cast<std::int16_t>(i);
}

const glyph_record& font::find_glyph(unsigned code) const
{
  if (code < byte_glyphs.size()) {
    // A code without a record holds -1, which max turns into record 0, the same fallback as at the
    // end of the search.
    const int at = byte_glyphs[code];
    return glyphs[static_cast<std::size_t>(std::max(at, 0))];
  }
  // Two-byte codes start at 0x81 x 256 = 33024, so they miss the byte index and are searched for
  // one by one.
  for (int i = 0; i < numglyphs; ++i)
    if (glyphs[static_cast<std::size_t>(i)].code == code)
      return glyphs[static_cast<std::size_t>(i)];
  return glyphs[0];
}

float font::text_height(const char* s, int len) const
{
  int tallest = 0;
  for (int i = 0, bytes = 1; i < len && s[i]; i += bytes)
    tallest = std::max<int>(tallest, find_glyph(decode_font_char(s, len, i, bytes)).height);
  return static_cast<float>(tallest) * font_vscale;
}

float font::text_width(const char* s, int len) const
{
  int sum = 0;
  for (int i = 0, bytes = 1; i < len && s[i]; i += bytes)
    sum += find_glyph(decode_font_char(s, len, i, bytes)).width;
  // The sum is in layout pixels and is scaled once. The sx given to render is not included: at sx
  // 2 the pen moves twice this far.
  return static_cast<float>(sum) * font_hscale;
}

void font::render(const stringx& text, color32 c, float x, float y, float z, float sx, float sy, float) const
{
  if (c.a == 0)
    return;
  // Guards the divisions by the texture size below; without a usable texture the quads are drawn
  // in plain colour.
  const bool textured = material->has_texture() && tex_width > 0 && tex_height > 0;
  const float tw = static_cast<float>(tex_width);
  const float th = static_cast<float>(tex_height);
  const char* s = text.c_str();
  const int len = text.length();
  float pen = x;
  for (int i = 0, bytes = 1; i < len; i += bytes) {
    const glyph_record& g = find_glyph(decode_font_char(s, len, i, bytes));
    // A glyph of zero width draws nothing and leaves the pen where it is; the loop still steps
    // over its bytes.
    if (g.width == 0)
      continue;
    const float w = g.width;
    const float h = g.height;
    // Lifts the quad by the glyph's height, then lowers it by the descent share: y 100, height 16,
    // sy 1 and descent 0.25 give 100 - 16 + 4 = 88.
    const float top = y - sy * h + sy * h * descent;
    vrxQuad q;
    vrxInitQuad(&q);
    vrxSetQuadRect(&q, pen, top, pen + font_hscale * (w + 1.0f) * sx, top + font_vscale * (h + 1.0f) * sy);
    if (textured) {
      vrxSetQuadTex(&q, material->texture(0));
      vrxSetQuadUV(&q, g.u / tw, g.v / th, (g.u + w) / tw, (g.v + h) / th);
    }
    vrxSetQuadZ(&q, z);
    vrxSetQuadColor(&q, pack_rgba(c));
    vrxListAddQuad(&q);
    // The pen moves by w while the quad is w + 1 wide, so neighbouring quads overlap by one scaled
    // pixel.
    pen += sx * font_hscale * w;
  }
}

font_mgr::font_mgr()
{
  instance = this;
  // The screen size is read once, here, so the display must already know it. A 1280 x 960 screen
  // gives 2 for both scales.
  font_hscale = static_cast<float>(vrxGetScreenWidth()) / 640.0f;
  font_vscale = static_cast<float>(vrxGetScreenHeight()) / 480.0f;
}

font_mgr::~font_mgr()
{
  instance = nullptr;
}

font* font_mgr::acquire_font(const stringx& font_name)
{
  for (const std::unique_ptr<font>& f : fonts) {
    // The match is exact, case included; comparing lengths first keeps memcmp inside both strings.
    if (f->name.length() == font_name.length() &&
        std::memcmp(f->name.c_str(), font_name.c_str(), static_cast<std::size_t>(font_name.length())) == 0) {
      ++f->ref_count;
      return f.get();
    }
  }
  auto f = std::make_unique<font>();
  const file_manager* files = file_manager::instance;
  if (files && files->has_level_context())
    f->load2(font_name);
  else
    f->load1(font_name);
  // A font whose metrics could not be read is still kept under its name, so later requests share
  // it and do not try the files again.
  if (f->name.length() == 0)
    error("Unable to load font %s", font_name.c_str());
  f->ref_count = 1;
  // The vector owns the fonts through pointers, so the addresses handed out stay valid when it
  // grows.
  fonts.push_back(std::move(f));
  return fonts.back().get();
}

void font_mgr::release_font(font* f)
{
  // The pointer is compared before it is used, so one that is not held is reported without being
  // read.
  const auto it = std::find_if(fonts.begin(), fonts.end(), [f](const std::unique_ptr<font>& held) { return held.get() == f; });
  if (it == fonts.end()) {
    error("release_font: a font the manager does not hold");
    return;
  }
  if (--f->ref_count <= 0)
    fonts.erase(it);
}
