// Writes a level's hall: its terrain and, from the same blocks, the mesh its one region draws
// with that mesh's texture.
// The web-line level's hall "webs" is open inside [-40, 40] x [0, 50] x [-40, 80]. Toward its
// south end stand a knee-high hurdle and a knee-high ledge deeper than half a unit; beyond
// them a platform 20 high fills the east side, with a ramp of 40 degrees rising to it from
// the west, a slope the hero stands on as on a floor, and two pillars stand before the
// ramp's foot.
// The climbing level's hall "climb" is open inside [-12, 12] x [0, 10] x [-12, 28]. A platform
// 3 high fills it from z = 0 to 8, its south face the wall the hero climbs; a roof 1.3 above
// the platform over z in [0, 4] makes a low tunnel across it from the top of that wall; north of the platform the
// hall's ceiling comes down to 5 over z in [16, 24].
// The camera level's hall "cameras" is open inside [-10, 14] x [0, 3.5] x [-14, 8]. A solid
// block fills it from x = -7 and below z = 5, up to the ceiling, leaving an L-shaped corridor
// 3 wide: north along the west wall, then round the corner east along the north wall.
// The arena level's hall "arena" is open inside [-10, 10] x [0, 4] x [-16, 14], with two
// pillars up to its ceiling either side of its middle.
// The security level's hall "security" is open inside [-8, 8] x [0, 4] x [-14, 10], a bare
// room whose east wall carries the scanner.
// The street level's hall "street" is open inside [-10, 10] x [0, 4] x [-16, 14]: a wall up to
// the ceiling stands west of its middle for the armed thugs to hide behind. The developer
// goals' test level's hall "street_dev" is the same.
// The yard level's hall "yard" is open inside [-12, 12] x [0, 6] x [-16, 16], a bare yard
// where the thugs and the machines stand.
// The zelbore level's hall "zelbore" is open inside [-14, 14] x [0, 10] x [-18, 18]: a street
// at floor height with a train standing along its east side, x in [3, 7] and z in [-14, 14],
// whose roof is 3 up.
// The zelbore rampage level's hall "zelbore_rampage" is open inside [-14, 14] x [0, 8] x
// [-40, 40], a long bare street, far enough from end to end for the boss's blast jumps.
// The skyline level's hall "skyline" is open inside [-30, 30] x [0, 30] x [-30, 30]: a
// rooftop under an open sky for the police vehicles' runs, with a stair housing 3 high, x in
// [8, 12] and z in [-12, -8], on it.
// The grimbo level's hall "grimbo" is open inside [-16, 16] x [0, 12] x [-20, 20], high enough
// for the glider's runs: a terrace 1 high fills it from z = -14 north, its south face the
// ledge grimbo falls from into the low strip at the south end.
// The duskel level's hall "duskel" is open inside [-12, 12] x [0, 6] x [-14, 14], a bare arena
// with the boss's jump points along its north end and the pit target in its south-east corner.
// The harrake level's hall "harrake" is open inside [-16, 16] x [0, 16] x [-16, 16]: a high
// arena for the flying boss, with a rock 2 high at its north end, x in [-4, 4] and z in
// [8, 14], the top of which is one of its landing spots. The second harrake level's hall
// "harrake_old" is the same.
// The quillane level's hall "quillane" is open inside [-12, 12] x [0, 7] x [-14, 14]: its walls
// and ceiling for the crawling boss, and two pillars up to the ceiling, x in [-7, -5] and [5, 7]
// with z in [-1, 1], that its cover nodes hide behind.
// The weapons level's hall "weapons" is open inside [-10, 10] x [0, 4] x [-16, 14]: a wall up
// to the ceiling crosses it at z in [2, 4], with a doorway 3 wide in its middle.
// The villain level's hall "villain" is open inside [-12, 12] x [0, 10] x [-16, 16], a bare
// yard high enough for the player grimbo's glider and his drones.
// The zelbore thug level's hall "zelthug" is open inside [-10, 10] x [0, 4] x [-14, 10], a bare
// room where the player's thug shoots at his targets.
// The front end's hall "menu" is open inside [-8, 8] x [0, 6] x [-8, 8], with two pillars up to
// its ceiling either side of the hero, x in [-4, -3] and [3, 4] with z in [3, 4].
// The props level's hall "props" is open inside [-10, 10] x [0, 5] x [-14, 10], a bare room
// for the objects the level script sets about; the panels level's hall "panels" is the same,
// behind the interface its script builds, and so are the lenses level's hall "lenses", where the
// cameras look on, the gear level's hall "gear", where the weapons are tried, and the moves
// level's hall "moves", whose south wall the hero climbs.
#include "tools/mesh_writer.h"
#include "tools/texture_writer.h"
#include "tools/world_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
std::uint32_t rgba(unsigned r, unsigned g, unsigned b) { return r << 24 | g << 16 | b << 8 | 0xFFu; }

struct coloured_block
{
  solid_block block;
  std::uint32_t color;
};

struct hall
{
  const char* name;
  vector3d lo, hi;
  std::vector<coloured_block> blocks;
  // Faces the boxes of the blocks don't draw (a ramp's slope), each four corners and a colour.
  std::vector<std::pair<std::vector<vector3d>, std::uint32_t>> faces;
};

hall webs_hall()
{
  constexpr float platform_top = 20.0f;
  constexpr float ramp_foot_x = 5.0f;
  constexpr float ramp_foot_y = 0.5f;
  constexpr float ramp_top_x = 28.2f;
  constexpr float z0 = 5.0f;
  constexpr float z1 = 35.0f;
  // The two pillars the zip-line attack's targets stand on, beside the zip up the ramp.
  constexpr float pillar_top = 16.4f;
  const vector3d ramp_normal = normalized(vector3d{-(platform_top - ramp_foot_y), ramp_top_x - ramp_foot_x, 0});
  const std::uint32_t ramp = rgba(190, 110, 150);
  constexpr float x0 = ramp_foot_x;
  constexpr float x1 = ramp_top_x;
  return {"webs_hall",
          {-40, 0, -40},
          {40, 50, 80},
          {
              {{{-9, -1, -24.5f}, {-1, 0.9f, -24.1f}}, rgba(210, 150, 60)},
              {{{-9, -1, -21}, {-1, 0.9f, -18}}, rgba(120, 170, 90)},
              // The ramp's own faces are drawn below.
              {{{ramp_foot_x, -1, z0}, {ramp_top_x, platform_top, z1}, {ramp_foot_x, ramp_foot_y, 0}, ramp_normal}, 0},
              {{{ramp_top_x, -1, z0}, {40, platform_top, z1}}, rgba(150, 120, 190)},
              {{{0.5f, -1, 6.2f}, {1.5f, pillar_top, 7}}, rgba(120, 120, 130)},
              {{{3, -1, 9.1f}, {4, pillar_top, 9.9f}}, rgba(120, 120, 130)},
          },
          {
              {{{x0, ramp_foot_y, z0}, {x0, ramp_foot_y, z1}, {x1, platform_top, z1}, {x1, platform_top, z0}}, ramp},
              {{{x0, 0, z0}, {x0, ramp_foot_y, z0}, {x1, platform_top, z0}, {x1, 0, z0}}, ramp},
              {{{x0, 0, z1}, {x1, 0, z1}, {x1, platform_top, z1}, {x0, ramp_foot_y, z1}}, ramp},
              {{{x0, 0, z0}, {x0, 0, z1}, {x0, ramp_foot_y, z1}, {x0, ramp_foot_y, z0}}, ramp},
          }};
}

hall climb_hall()
{
  return {"climb_hall",
          {-12, 0, -12},
          {12, 10, 20},
          {
              {{{-12, -1, 0}, {12, 3, 8}}, rgba(150, 120, 190)},
              {{{-12, 4.3f, 0}, {12, 10, 4}}, rgba(210, 150, 60)},
              {{{-12, 5, -12}, {12, 10, -4}}, rgba(120, 170, 90)},
          },
          {}};
}

hall cameras_hall()
{
  return {"cameras_hall",
          {-10, 0, -14},
          {14, 3.5f, 8},
          {
              {{{-7, -1, -14}, {14, 3.5f, 5}}, rgba(150, 120, 190)},
          },
          {}};
}

hall arena_hall()
{
  return {"arena_hall",
          {-10, 0, -16},
          {10, 4, 14},
          {
              {{{-7, -1, -1}, {-6, 4, 0}}, rgba(120, 170, 90)},
              {{{6, -1, -1}, {7, 4, 0}}, rgba(210, 150, 60)},
          },
          {}};
}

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

mesh_source hall_mesh(const hall& h)
{
  mesh_source m;
  m.name = h.name;
  m.flags = 0x02000000;
  mesh_material walls;
  walls.name = "walls";
  walls.flags = 0x800;
  walls.map.texture = h.name;
  m.materials.push_back(walls);
  m.sections.emplace_back();
  mesh_section& s = m.sections.back();
  const float lo[3] = {h.lo.x, h.lo.y, h.lo.z};
  const float hi[3] = {h.hi.x, h.hi.y, h.hi.z};
  add_box(s, lo, hi, rgba(180, 190, 210), true);
  for (const coloured_block& b : h.blocks)
  {
    if (!b.color)
      continue;
    const float a[3] = {b.block.lo.x, std::max(b.block.lo.y, 0.0f), b.block.lo.z};
    const float c[3] = {b.block.hi.x, b.block.hi.y, b.block.hi.z};
    add_box(s, a, c, b.color, false);
  }
  for (const auto& [corners, color] : h.faces)
    add_face(s, corners, color);
  return m;
}

bool write_file(const char* path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out)
    return true;
  std::fprintf(stderr, "write_sample_hall: cannot write %s\n", path);
  return false;
}
} // namespace

hall security_hall() { return {"security_hall", {-8, 0, -14}, {8, 4, 10}, {}, {}}; }

hall street_hall()
{
  return {"street_hall", {-10, 0, -16}, {10, 4, 14}, {{{{-7, -1, 1}, {-4, 4, 2}}, rgba(170, 110, 90)}}, {}};
}

hall street_dev_hall()
{
  hall h = street_hall();
  h.name = "street_dev_hall";
  return h;
}

hall yard_hall() { return {"yard_hall", {-12, 0, -16}, {12, 6, 16}, {}, {}}; }

hall zelbore_hall()
{
  return {"zelbore_hall", {-14, 0, -18}, {14, 10, 18}, {{{{3, -1, -14}, {7, 3, 14}}, rgba(170, 60, 50)}}, {}};
}

hall zelbore_rampage_hall() { return {"zelbore_rampage_hall", {-14, 0, -40}, {14, 8, 40}, {}, {}}; }

hall skyline_hall()
{
  return {"skyline_hall", {-30, 0, -30}, {30, 30, 30}, {{{{8, -1, -12}, {12, 3, -8}}, rgba(150, 140, 130)}}, {}};
}

hall grimbo_hall()
{
  return {"grimbo_hall", {-16, 0, -20}, {16, 12, 20}, {{{{-16, -1, -14}, {16, 1, 20}}, rgba(150, 140, 120)}}, {}};
}

hall duskel_hall() { return {"duskel_hall", {-12, 0, -14}, {12, 6, 14}, {}, {}}; }
hall harrake_hall()
{
  return {"harrake_hall", {-16, 0, -16}, {16, 16, 16}, {{{{-4, -1, 8}, {4, 2, 14}}, rgba(120, 110, 100)}}, {}};
}

hall harrake_old_hall()
{
  hall h = harrake_hall();
  h.name = "harrake_old_hall";
  return h;
}

hall quillane_hall()
{
  return {"quillane_hall",
          {-12, 0, -14},
          {12, 7, 14},
          {{{{-7, -1, -1}, {-5, 7, 1}}, rgba(90, 140, 110)}, {{{5, -1, -1}, {7, 7, 1}}, rgba(90, 140, 110)}},
          {}};
}

hall weapons_hall()
{
  const std::uint32_t wall = rgba(150, 150, 170);
  return {"weapons_hall",
          {-10, 0, -16},
          {10, 4, 14},
          {{{{-10, -1, 2}, {-1.5f, 4, 4}}, wall}, {{{1.5f, -1, 2}, {10, 4, 4}}, wall}},
          {}};
}

// The front end's room: the hero stands behind the menu between two pillars.
hall menu_hall()
{
  return {"menu_hall",
          {-8, 0, -8},
          {8, 6, 8},
          {
              {{{-4, -1, 3}, {-3, 6, 4}}, rgba(120, 170, 90)},
              {{{3, -1, 3}, {4, 6, 4}}, rgba(210, 150, 60)},
          },
          {}};
}
hall villain_hall() { return {"villain_hall", {-12, 0, -16}, {12, 10, 16}, {}, {}}; }
hall zelthug_hall() { return {"zelthug_hall", {-10, 0, -14}, {10, 4, 10}, {}, {}}; }
hall props_hall() { return {"props_hall", {-10, 0, -14}, {10, 5, 10}, {}, {}}; }

hall props_hall_named(const char* name)
{
  hall h = props_hall();
  h.name = name;
  return h;
}

hall panels_hall() { return props_hall_named("panels_hall"); }
hall lenses_hall() { return props_hall_named("lenses_hall"); }
hall gear_hall() { return props_hall_named("gear_hall"); }
hall moves_hall() { return props_hall_named("moves_hall"); }

int main(int argc, char** argv)
{
  const struct
  {
    const char* name;
    hall (*make)();
  } halls[] = {{"webs", webs_hall}, {"climb", climb_hall}, {"cameras", cameras_hall}, {"arena", arena_hall},
                {"security", security_hall}, {"street", street_hall},
                {"street_dev", street_dev_hall}, {"yard", yard_hall}, {"zelbore", zelbore_hall},
                {"zelbore_rampage", zelbore_rampage_hall}, {"skyline", skyline_hall},
                {"grimbo", grimbo_hall}, {"duskel", duskel_hall}, {"harrake", harrake_hall},
                {"harrake_old", harrake_old_hall},
                {"quillane", quillane_hall},
                {"weapons", weapons_hall},
                {"villain", villain_hall},
                {"zelthug", zelthug_hall},
                {"props", props_hall},
                {"panels", panels_hall},
                {"lenses", lenses_hall},
                {"gear", gear_hall},
                {"moves", moves_hall},
                {"menu", menu_hall}};
  const auto* chosen = argc == 5 ? std::find_if(std::begin(halls), std::end(halls),
                                                [&](const auto& k) { return std::strcmp(argv[1], k.name) == 0; })
                                 : std::end(halls);
  if (chosen == std::end(halls))
  {
    std::fprintf(stderr, "usage: write_sample_hall");
    for (const auto& k : halls)
      std::fprintf(stderr, "%s%s", &k == std::begin(halls) ? " " : "|", k.name);
    std::fprintf(stderr, " TERX GCMESH GCT\n");
    return 2;
  }
  const hall h = chosen->make();
  std::vector<solid_block> blocks;
  for (const coloured_block& b : h.blocks)
    blocks.push_back(b.block);
  const std::string terrain = blocked_hall_terrain(h.name, h.lo, h.hi, blocks).items().as_text();
  std::string why;
  const std::string mesh = write_mesh_file({hall_mesh(h)}, &why);
  if (mesh.empty())
  {
    std::fprintf(stderr, "write_sample_hall: %s\n", why.c_str());
    return 1;
  }
  const texture_image checker = checker_image(16, 16, 4, {230, 230, 230, 255}, {190, 190, 200, 255});
  return write_file(argv[2], terrain) && write_file(argv[3], mesh) && write_file(argv[4], write_texture(checker, {}))
             ? 0
             : 1;
}
