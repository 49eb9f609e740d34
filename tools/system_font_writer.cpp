#include "tools/system_font_writer.h"

#include <sstream>

namespace {

constexpr std::size_t bmp_header_bytes = 14 + 40 + 2 * 4;

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, bool big)
{
  out[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(v);
  out[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, bool big)
{
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(big ? 3 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool glyph_row_ok(const std::string& row)
{
  return row.size() == font_glyph_columns && row.find_first_not_of("#.") == std::string::npos;
}

std::string line_error(int line, const std::string& what)
{
  return "line " + std::to_string(line) + ": " + what;
}

}

bool read_font_glyphs(const std::string& text, std::vector<font_glyph>& glyphs, std::string& error)
{
  glyphs.clear();
  bool seen[256] = {};
  std::istringstream in(text);
  std::string line;
  int number = 0;
  font_glyph* open = nullptr;
  int open_line = 0;
  const auto close = [&]() {
    if (open && open->rows.size() != font_glyph_rows) {
      error = line_error(open_line, "the glyph has " + std::to_string(open->rows.size()) + " rows, not " +
                                        std::to_string(font_glyph_rows));
      return false;
    }
    open = nullptr;
    return true;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == ';') {
      if (!close())
        return false;
      continue;
    }
    if (line.rfind("glyph ", 0) == 0) {
      if (!close())
        return false;
      const std::string name = line.substr(6);
      if (name != "space" && name.size() != 1) {
        error = line_error(number, "\"" + name + "\" is neither one character nor \"space\"");
        return false;
      }
      const auto code = static_cast<unsigned char>(name == "space" ? ' ' : name[0]);
      if (seen[code]) {
        error = line_error(number, "the character \"" + name + "\" has a glyph already");
        return false;
      }
      seen[code] = true;
      glyphs.push_back({code, {}});
      open = &glyphs.back();
      open_line = number;
      continue;
    }
    if (!open || !glyph_row_ok(line) || open->rows.size() == font_glyph_rows) {
      error = line_error(number, open ? "a glyph row is " + std::to_string(font_glyph_columns) +
                                            " of '#' and '.', and a glyph has " + std::to_string(font_glyph_rows)
                                      : "a glyph row outside a glyph");
      return false;
    }
    open->rows.push_back(line);
  }
  return close();
}

std::vector<std::uint8_t> write_bw1_bmp(int width, int height, const std::function<bool(int x, int y)>& set,
                                        bool big)
{
  const std::size_t row_bytes = static_cast<std::size_t>((width + 31) / 32) * 4;
  std::vector<std::uint8_t> out(bmp_header_bytes + row_bytes * static_cast<std::size_t>(height));
  out[0] = big ? 'M' : 'B';
  out[1] = big ? 'B' : 'M';
  put_u32(out, 2, static_cast<std::uint32_t>(out.size()), big);
  put_u32(out, 10, bmp_header_bytes, big);
  put_u32(out, 14, 40, big);
  put_u32(out, 18, static_cast<std::uint32_t>(width), big);
  put_u32(out, 22, static_cast<std::uint32_t>(height), big);
  put_u16(out, 26, 1, big);
  put_u16(out, 28, 1, big);
  put_u32(out, 34, static_cast<std::uint32_t>(row_bytes * static_cast<std::size_t>(height)), big);
  put_u32(out, 46, 2, big);
  // Palette: a clear bit is the ink's colour (red 127, green 15, blue 127), a set one black.
  out[54] = 127;
  out[55] = 15;
  out[56] = 127;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + bmp_header_bytes + row_bytes * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x)
      if (set(x, y))
        row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | 0x80 >> (x % 8));
  }
  return out;
}

system_font_image build_system_font(const std::vector<font_glyph>& glyphs)
{
  const font_glyph* by_code[256] = {};
  for (const font_glyph& g : glyphs)
    by_code[g.code] = &g;
  constexpr int cells_per_row = system_font_width / font_cell_width;
  // Paper everywhere; ink where a glyph's scaled pixel falls.
  const auto set = [&](int x, int y) {
    const int code = y / font_cell_height * cells_per_row + x / font_cell_width;
    if (code > 255 || !by_code[code])
      return true;
    const int gx = (x % font_cell_width - 1) / font_scale;
    const int gy = (y % font_cell_height - 1) / font_scale;
    if (x % font_cell_width < 1 || y % font_cell_height < 1 || gx >= font_glyph_columns || gy >= font_glyph_rows)
      return true;
    return by_code[code]->rows[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] != '#';
  };
  system_font_image image;
  image.bmp = write_bw1_bmp(system_font_width, system_font_height, set);
  image.glyph_table.assign(256 * 8, 0);
  for (int code = 0; code < 256; ++code) {
    if (!by_code[code])
      continue;
    const std::uint32_t rect[4] = {static_cast<std::uint32_t>(code % cells_per_row * font_cell_width),
                                   static_cast<std::uint32_t>(code / cells_per_row * font_cell_height),
                                   font_advance, font_line_height};
    for (int i = 0; i < 4; ++i)
      put_u16(image.glyph_table, static_cast<std::size_t>(code * 8 + i * 2), rect[i], true);
  }
  return image;
}

std::string system_font_source(const system_font_image& image)
{
  std::ostringstream out;
  const auto bytes = [&](const std::vector<std::uint8_t>& data) {
    for (std::size_t i = 0; i < data.size(); ++i)
      out << (i % 24 == 0 ? "\n " : "") << ' ' << static_cast<int>(data[i]) << ',';
    out << "\n};\n";
  };
  out << "// Written at build time from tools/system_font/glyphs.txt; do not edit.\n"
      << "#include \"platform/system_font.h\"\n\n"
      << "const unsigned char system_font_glyph_table[gx_font::glyph_table_size] = {";
  bytes(image.glyph_table);
  out << "\nunsigned char system_font_bmp[" << image.bmp.size() << "] = {";
  bytes(image.bmp);
  out << "\nconst std::size_t system_font_bmp_size = sizeof system_font_bmp;\n";
  return out.str();
}
