// Writes the web-line level's hall: its terrain and, from the same blocks, the mesh its one
// region draws with that mesh's texture. The hall is open inside [-40, 40] x [0, 50] x
// [-40, 80]. Toward its south end stand a knee-high hurdle and a knee-high ledge deeper than
// half a unit; beyond them a platform 20 high fills the east side, with a ramp of 40
// degrees rising to it from the west, a slope the hero stands on as on a floor, and two
// pillars stand before the ramp's foot.
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"
#include "tools/world_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace
{
const vector3d hall_lo{-40, 0, -40};
const vector3d hall_hi{40, 50, 80};
constexpr float platform_top = 20.0f;
constexpr float ramp_foot_x = 5.0f;
constexpr float ramp_foot_y = 0.5f;
constexpr float ramp_top_x = 28.2f;
constexpr float north_z0 = 5.0f;
constexpr float north_z1 = 35.0f;
// The two pillars the zip-line attack's targets stand on, beside the zip up the ramp.
constexpr float pillar_top = 16.4f;

std::vector<solid_block> hall_blocks()
{
  const vector3d ramp_normal = normalized(vector3d{-(platform_top - ramp_foot_y), ramp_top_x - ramp_foot_x, 0});
  return {
      {{-9, -1, -24.5f}, {-1, 0.9f, -24.1f}},
      {{-9, -1, -21}, {-1, 0.9f, -18}},
      {{ramp_foot_x, -1, north_z0}, {ramp_top_x, platform_top, north_z1}, {ramp_foot_x, ramp_foot_y, 0}, ramp_normal},
      {{ramp_top_x, -1, north_z0}, {hall_hi.x, platform_top, north_z1}},
      {{0.5f, -1, 6.2f}, {1.5f, pillar_top, 7}},
      {{3, -1, 9.1f}, {4, pillar_top, 9.9f}},
  };
}

std::uint32_t rgba(unsigned r, unsigned g, unsigned b) { return r << 24 | g << 16 | b << 8 | 0xFFu; }

mesh_vertex corner(const vector3d& p, const vector3d& n, std::uint32_t color, float u, float v)
{
  mesh_vertex m;
  m.position[0] = p.x;
  m.position[1] = p.y;
  m.position[2] = p.z;
  m.normal[0] = n.x;
  m.normal[1] = n.y;
  m.normal[2] = n.z;
  m.color = color;
  m.uv[0] = u;
  m.uv[1] = v;
  return m;
}

// A face of four corners in the order that makes (1 - 0) x (2 - 0) its outward normal.
void add_face(mesh_section& s, const std::vector<vector3d>& corners, std::uint32_t color)
{
  const vector3d n = normalized(cross(corners[1] - corners[0], corners[2] - corners[0]));
  const int first = static_cast<int>(s.vertices.size());
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::size_t i = 0; i < corners.size(); ++i)
    s.vertices.push_back(corner(corners[i], n, color, 4 * uv[i][0], 4 * uv[i][1]));
  s.triangles.push_back({first, first + 1, first + 2});
  s.triangles.push_back({first, first + 2, first + 3});
}

void add_block(mesh_section& s, const vector3d& lo, const vector3d& hi, std::uint32_t color)
{
  const float a[3] = {lo.x, std::max(lo.y, 0.0f), lo.z};
  const float b[3] = {hi.x, hi.y, hi.z};
  add_box(s, a, b, color, false);
}

mesh_source hall_mesh()
{
  mesh_source m;
  m.name = "webs_hall";
  m.flags = 0x02000000;
  mesh_material walls;
  walls.name = "walls";
  walls.flags = 0x800;
  walls.map.texture = "webs_hall";
  m.materials.push_back(walls);
  m.sections.emplace_back();
  mesh_section& s = m.sections.back();
  const float lo[3] = {hall_lo.x, hall_lo.y, hall_lo.z};
  const float hi[3] = {hall_hi.x, hall_hi.y, hall_hi.z};
  add_box(s, lo, hi, rgba(180, 190, 210), true);
  const std::vector<solid_block> blocks = hall_blocks();
  add_block(s, blocks[0].lo, blocks[0].hi, rgba(210, 150, 60));
  add_block(s, blocks[1].lo, blocks[1].hi, rgba(120, 170, 90));
  add_block(s, blocks[3].lo, blocks[3].hi, rgba(150, 120, 190));
  add_block(s, blocks[4].lo, blocks[4].hi, rgba(120, 120, 130));
  add_block(s, blocks[5].lo, blocks[5].hi, rgba(120, 120, 130));
  // The ramp: its slope, its ends and the strip of its foot.
  const float x0 = ramp_foot_x;
  const float x1 = ramp_top_x;
  const float z0 = north_z0;
  const float z1 = north_z1;
  const std::uint32_t ramp = rgba(190, 110, 150);
  add_face(s, {{x0, ramp_foot_y, z0}, {x0, ramp_foot_y, z1}, {x1, platform_top, z1}, {x1, platform_top, z0}}, ramp);
  add_face(s, {{x0, 0, z0}, {x0, ramp_foot_y, z0}, {x1, platform_top, z0}, {x1, 0, z0}}, ramp);
  add_face(s, {{x0, 0, z1}, {x1, 0, z1}, {x1, platform_top, z1}, {x0, ramp_foot_y, z1}}, ramp);
  add_face(s, {{x0, 0, z0}, {x0, 0, z1}, {x0, ramp_foot_y, z1}, {x0, ramp_foot_y, z0}}, ramp);
  return m;
}

bool write_file(const char* path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out)
    return true;
  std::fprintf(stderr, "write_webs_hall: cannot write %s\n", path);
  return false;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 4)
  {
    std::fprintf(stderr, "usage: write_webs_hall TERX GCMESH GCT\n");
    return 2;
  }
  const std::string terrain = blocked_hall_terrain("webs_hall", hall_lo, hall_hi, hall_blocks()).items().as_text();
  std::string why;
  const std::string mesh = write_mesh_file({hall_mesh()}, &why);
  if (mesh.empty())
  {
    std::fprintf(stderr, "write_webs_hall: %s\n", why.c_str());
    return 1;
  }
  const texture_image checker = checker_image(16, 16, 4, {230, 230, 230, 255}, {190, 190, 200, 255});
  return write_file(argv[1], terrain) && write_file(argv[2], mesh) && write_file(argv[3], write_texture(checker, {}))
             ? 0
             : 1;
}
