// Writes the image list of the sample level's sparks into a texture folder: two frames,
// a hot yellow and a dimmer orange, and the ".ifl" list naming them.
#include "tools/texture_writer.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
bool write(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    std::fprintf(stderr, "write_sample_sparks: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_sparks TEXTURE_DIR\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const bool ok = write(dir + "spark0.gct", write_texture(solid_image(8, 8, {255, 240, 120, 255}), {})) &&
                  write(dir + "spark1.gct", write_texture(solid_image(8, 8, {255, 150, 40, 255}), {})) &&
                  write(dir + "spark.ifl", write_frame_list({"spark0", "spark1"}));
  return ok ? 0 : 1;
}
