// Writes a ".gct" texture from a PNG image or a generated pattern, or an ".ifl" frame list.
//
// usage: write_texture [--type 2|3] [--format N] [--palette-format N] [--levels N]
//                      (IN.png | --checker W H CELL | --gradient W H) OUT.gct
//        write_texture --ifl OUT.ifl NAME...
// Formats are the codes of console/gx_texture.h: 0 4-bit intensity, 4 RGB565, 6 RGBA8,
// 8, 9 and 10 palette indices (their palette made of the picture's colours), 14 compressed.

#include "tools/texture_writer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

int usage()
{
  std::fprintf(stderr, "usage: write_texture [--type 2|3] [--format N] [--palette-format N] [--levels N]\n"
                       "                     (IN.png | --checker W H CELL | --gradient W H) OUT.gct\n"
                       "       write_texture --ifl OUT.ifl NAME...\n");
  return 2;
}

bool write_file(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    std::fprintf(stderr, "write_texture: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

int number(const char* text)
{
  return static_cast<int>(std::strtol(text, nullptr, 0));
}

}

int main(int argc, char** argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "--ifl")
    return write_file(args[1], write_frame_list({args.begin() + 2, args.end()})) ? 0 : 1;
  texture_options options;
  texture_image image;
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::size_t left = args.size() - i - 1;
    if (a == "--type" && left >= 1)
      options.type = number(args[++i].c_str());
    else if (a == "--format" && left >= 1)
      options.format = static_cast<unsigned>(number(args[++i].c_str()));
    else if (a == "--palette-format" && left >= 1)
      options.palette_format = static_cast<unsigned>(number(args[++i].c_str()));
    else if (a == "--levels" && left >= 1)
      options.extra_levels = number(args[++i].c_str());
    else if (a == "--checker" && left >= 3) {
      image = checker_image(number(args[i + 1].c_str()), number(args[i + 2].c_str()), number(args[i + 3].c_str()),
                            {255, 255, 255, 255}, {0, 0, 0, 255});
      i += 3;
    } else if (a == "--gradient" && left >= 2) {
      image = gradient_image(number(args[i + 1].c_str()), number(args[i + 2].c_str()));
      i += 2;
    } else if (a.size() > 4 && a.ends_with(".png") && image.texels.empty()) {
      std::string error;
      if (!read_png_image(a, image, error)) {
        std::fprintf(stderr, "write_texture: cannot read %s: %s\n", a.c_str(), error.c_str());
        return 1;
      }
    } else if (out.empty() && a.rfind("--", 0) != 0) {
      out = a;
    } else {
      return usage();
    }
  }
  if (out.empty() || image.texels.empty())
    return usage();
  const std::string file = write_texture(image, options);
  if (file.empty()) {
    std::fprintf(stderr, "write_texture: this picture cannot be written as type %d, format %u\n", options.type,
                 options.format);
    return 1;
  }
  return write_file(out, file) ? 0 : 1;
}
