/*
 * Builds a font from glyph pictures and writes its metrics and texture as two files, and makes
 * solid glyphs whose size is known in advance.
 */
#include "support/font_files.h"

void write_font(const temp_dir& disc, const std::string& name, const std::vector<fon_glyph>& glyphs, float descent)
{
  fon_options options;
  options.descent = descent;
  const fon_font built = build_fon(glyphs, options);
  std::string path = name;
  for (char& c : path)
    if (c == '\\')
      c = '/';
  disc.write(path + ".fon", write_fon_metrics(built.records, built.texture.width, built.texture.height,
                                              options.ascent, descent));
  // "fonts\\small" gives gct/small.gct. With no backslash rfind returns npos, and npos + 1 is 0,
  // so the whole name is used.
  disc.write("gct/" + name.substr(name.rfind('\\') + 1) + ".gct", write_texture(built.texture, {}));
}

std::vector<fon_glyph> block_glyphs(int width, int height)
{
  std::vector<fon_glyph> glyphs;
  for (unsigned code = 32; code < 127; ++code)
    glyphs.push_back({code, std::vector<std::string>(static_cast<std::size_t>(height), std::string(width, '#'))});
  return glyphs;
}
