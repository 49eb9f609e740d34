// Writes the sample disc's HUD: the hero status's backing and the enemy bars' borders, the
// altimeter's scale and pointers and the timer's digits into interface\gct\, and the compass
// model "interface\entities\compass_shell" (a conglomerate of its ring, two arrows and bubble)
// with its meshes.
#include "tools/conglomerate_writer.h"
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace
{
using console::gx::color;

bool write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out || bytes.empty())
    std::fprintf(stderr, "write_sample_hud: cannot write %s\n", path.string().c_str());
  return out && !bytes.empty();
}

// A picture of w x h texels, each the colour `at` gives it.
texture_image drawn(int w, int h, const std::function<color(int, int)>& at)
{
  texture_image image = solid_image(w, h, {0, 0, 0, 0});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.texels[static_cast<std::size_t>(y) * w + x] = at(x, y);
  return image;
}

constexpr color clear{0, 0, 0, 0};
constexpr color frame_grey{70, 75, 90, 230};
constexpr color trough{15, 15, 20, 200};

// A bar's backing: a dark ring for the head at the left and troughs under the bars' rows.
texture_image bar_backing(int rows)
{
  return drawn(160, 64, [rows](int x, int y) {
    const float r = std::hypot(static_cast<float>(x) - 38.0f, static_cast<float>(y) - 32.0f);
    if (r < 26.0f)
      return r > 22.0f ? frame_grey : color{25, 25, 35, 160};
    const bool upper = y >= 29 && y <= 42 && x >= 62 && x <= 150;
    const bool lower = rows > 1 && y >= 44 && y <= 50 && x >= 62 && x <= 137;
    if (upper || lower)
      return (y == 29 || y == 42 || y == 44 || y == 50) ? frame_grey : trough;
    return clear;
  });
}

// The altimeter's scale, in two halves: a rail with a tick every 6 texels.
texture_image scale_half(bool top)
{
  return drawn(24, 80, [top](int x, int y) {
    if (x >= 10 && x <= 13)
      return color{180, 190, 210, 230};
    if ((y % 6) == 1 && x >= 6 && x <= 17)
      return color{120, 130, 150, 200};
    if ((top && y < 2) || (!top && y > 77))
      return color{180, 190, 210, 230};
    return clear;
  });
}

// A pointer: a triangle pointing left, its tip flattened for the end caps.
texture_image pointer(color c, int kind)
{
  return drawn(12, 10, [c, kind](int x, int y) {
    const int half = std::abs(2 * y - 9);
    const bool inside = kind == 1 ? x * 10 >= half * 12 : x * 10 >= half * 6 + (kind == 2 ? 20 : 40);
    return inside ? c : clear;
  });
}

// The segments lit for each digit: top, upper right, lower right, bottom, lower left,
// upper left, middle.
constexpr unsigned char segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// A digit's glyph stands in the middle half of its picture: the timer places its pictures
// closer than their width.
texture_image digit(int d)
{
  return drawn(32, 32, [d](int px, int py) {
    const int x = px - 9;
    const int y = py - 4;
    if (x < 0 || x > 14 || y < 0 || y > 23)
      return clear;
    const unsigned s = segments[d];
    const bool top = y <= 2 && x >= 2 && x <= 12;
    const bool middle = y >= 11 && y <= 12 && x >= 2 && x <= 12;
    const bool bottom = y >= 21 && x >= 2 && x <= 12;
    const bool left = x <= 2;
    const bool right = x >= 12;
    const bool upper = y <= 12;
    const bool lit = (top && s & 0x01) || (right && upper && s & 0x02) || (right && !upper && s & 0x04) ||
                     (bottom && s & 0x08) || (left && !upper && s & 0x10) || (left && upper && s & 0x20) ||
                     (middle && s & 0x40);
    return lit ? color{255, 230, 120, 255} : clear;
  });
}

// A box mesh of one colour, [lo, hi].
mesh_source box(const std::string& name, const float lo[3], const float hi[3], std::uint32_t rgba)
{
  mesh_source m;
  m.name = name;
  mesh_material mat;
  mat.name = name;
  mat.flags = 0x800;
  m.materials.push_back(mat);
  m.sections.emplace_back();
  add_box(m.sections.back(), lo, hi, rgba, false);
  return m;
}

bool write_compass(const std::filesystem::path& dir)
{
  const struct
  {
    const char* member;
    const char* mesh;
    float lo[3];
    float hi[3];
    std::uint32_t rgba;
  } parts[] = {
      {"COMPASS_OUTER_RING", "compass_ring", {-1.0f, -0.08f, -1.0f}, {1.0f, 0.08f, 1.0f}, 0x606878FF},
      {"COMPASS_VESSIK_ARROW", "compass_arrow", {-0.12f, 0.08f, -0.1f}, {0.12f, 0.2f, 0.95f}, 0xD03020FF},
      {"COMPASS_VESSIK_ARROW_BLUE", "compass_arrow_blue", {-0.08f, 0.2f, -0.05f}, {0.08f, 0.3f, 0.8f}, 0x3070E0FF},
      {"COMPASS_RED_BUBBLE", "compass_bubble", {-0.15f, 0.08f, -0.15f}, {0.15f, 0.35f, 0.15f}, 0xE02020FF},
  };
  std::vector<node_source> members;
  bool ok = true;
  for (const auto& p : parts) {
    ok = write_bytes(dir / (std::string(p.mesh) + ".gcmesh"), write_mesh_file({box(p.mesh, p.lo, p.hi, p.rgba)})) && ok;
    node_source n;
    n.name = p.member;
    n.has_po = true;
    // Placed off centre in the file; the compass zeroes each member's translation.
    n.po[3] = {0.0f, 0.5f, 0.0f};
    n.body = std::string("meshfile ") + p.mesh;
    members.push_back(n);
  }
  return write_bytes(dir / "compass_shell.ent", write_conglomerate_file("compass_shell", "conglom", "", members)) && ok;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_sample_hud DISC_DIR\n");
    return 2;
  }
  const std::filesystem::path disc = argv[1];
  const std::filesystem::path gct = disc / "interface" / "gct";
  const auto picture = [&gct](const std::string& name, const texture_image& image) {
    return write_bytes(gct / (name + ".gct"), write_texture(image, {}));
  };
  bool ok = picture("E_healthbar_2_rows", bar_backing(2));
  ok = picture("E_healthbar_1_row", bar_backing(1)) && ok;
  ok = picture("altimiter", scale_half(true)) && ok;
  ok = picture("altimiter_b", scale_half(false)) && ok;
  for (int k = 1; k <= 3; ++k) {
    ok = picture("alt_sp_00" + std::to_string(k), pointer({120, 230, 120, 255}, k)) && ok;
    ok = picture("alt_dest_00" + std::to_string(k), pointer({240, 200, 60, 255}, k)) && ok;
  }
  for (int d = 0; d < 10; ++d)
    ok = picture("bombnumber" + std::to_string(d), digit(d)) && ok;
  ok = write_compass(disc / "interface" / "entities") && ok;
  return ok ? 0 : 1;
}
