// Writes a sample mesh file from its readable source, and the texture its material names:
// a checker of two colours.
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Prints its own message on failure, so main only has to turn the result into an exit status.
bool write_file(const char* path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state and the write then does nothing, so this one
  // test covers both.
  if (out)
    return true;
  std::fprintf(stderr, "write_sample_meshes: cannot write %s\n", path);
  return false;
}

}

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: write_sample_meshes SOURCE GCMESH GCT\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<mesh_source> meshes;
  std::string why;
  // A failed open still shows in the stream here, and testing it first keeps the parser from
  // running on empty text.
  if (!in || !read_mesh_source(text.str(), meshes, why)) {
    std::fprintf(stderr, "write_sample_meshes: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  const std::string mesh = write_mesh_file(meshes, &why);
  // Empty bytes mean failure. Neither output has been opened yet, so a rejected source leaves
  // existing files as they were.
  if (mesh.empty()) {
    std::fprintf(stderr, "write_sample_meshes: %s: %s\n", argv[1], why.c_str());
    return 1;
  }
  const texture_image checker = checker_image(16, 16, 4, {200, 160, 100, 255}, {150, 110, 60, 255});
  return write_file(argv[2], mesh) && write_file(argv[3], write_texture(checker, {})) ? 0 : 1;
}
