/*
 * Builds test worlds: collision meshes, plane trees that divide space into named open regions, and
 * the portal meshes between them. Tree builders nest make_plane calls from the leaves up, because
 * each plane owns its children, and a missing child without a sector name stands for solid space.
 * terrain_source::items flattens a finished tree into a chunk_items list, which can then be
 * written as text or as binary from the same calls. Collision meshes go straight to bytes instead.
 */
#include "tools/world_writer.h"

#include "console/byte_order.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace
{
void put_u32(std::string& out, std::uint32_t v)
{
  char b[4];
  put_be_u32(b, v);
  out.append(b, 4);
}

void put_u16(std::string& out, std::uint16_t v)
{
  char b[2];
  put_be_u16(b, v);
  out.append(b, 2);
}

void put_f32(std::string& out, float v)
{
  char b[4];
  put_be_f32(b, v);
  out.append(b, 4);
}

// Orders points by x, then y, then z, comparing exactly. Corners share a vertex only when all
// three coordinates are equal; there is no tolerance.
struct vec_less
{
  bool operator()(const vector3d& a, const vector3d& b) const
  {
    if (a.x != b.x)
      return a.x < b.x;
    if (a.y != b.y)
      return a.y < b.y;
    return a.z < b.z;
  }
};

// Writes a plane before its children. The two keywords announce which children follow, and the
// order is then fixed: the whole back subtree, then the front one. A plane with no children writes
// "null" twice and ends its branch.
void write_plane(chunk_items& out, const bsp_plane& p)
{
  out.vec(p.point).vec(p.normal);
  if (!p.sector.empty())
    out.keyword("sector").text(p.sector);
  out.keyword(p.back ? "left" : "null");
  out.keyword(p.front ? "right" : "null");
  if (p.back)
    write_plane(out, *p.back);
  if (p.front)
    write_plane(out, *p.front);
}

int count_planes(const bsp_plane* p)
{
  return p ? 1 + count_planes(p->back.get()) + count_planes(p->front.get()) : 0;
}

// Six inward planes bounding [x0, x1] x [0, 4] x [z0, z1], the innermost naming the sector.
std::unique_ptr<bsp_plane> room_chain(float x0, float x1, const std::string& name, float z0 = -5, float z1 = 5)
{
  // Built from the innermost plane outwards, each becoming the front child of the next, so a walk
  // meets floor, ceiling, west, east, south, north. No plane has a back child: being behind any
  // one of them is outside the room.
  auto north = make_plane({0, 0, z1}, {0, 0, -1}, name);
  auto south = make_plane({0, 0, z0}, {0, 0, 1}, "", std::move(north));
  auto east = make_plane({x1, 0, 0}, {-1, 0, 0}, "", std::move(south));
  auto west = make_plane({x0, 0, 0}, {1, 0, 0}, "", std::move(east));
  auto ceiling = make_plane({0, 4, 0}, {0, -1, 0}, "", std::move(west));
  return make_plane({0, 0, 0}, {0, 1, 0}, "", std::move(ceiling));
}
}

// The file is a 24-byte header, 16 bytes per distinct vertex, then 48 bytes per triangle. The two
// triangles of floor_quad share two corners, so they give 4 vertices, triangles starting at 24 +
// 64 = 88 and a file of 184 bytes.
std::string write_collision_mesh(const std::vector<colmesh_triangle>& triangles)
{
  std::vector<vector3d> verts;
  std::map<vector3d, int, vec_less> index;
  std::vector<int> corners;
  for (const colmesh_triangle& t : triangles)
    for (const vector3d& v : {t.a, t.b, t.c})
    {
      // The next free vertex number is offered each time, but try_emplace keeps the old number
      // when the point is already known. corners thus gains three entries per triangle, in
      // triangle order, which the indexing by 3 * i below needs.
      auto [it, added] = index.try_emplace(v, static_cast<int>(verts.size()));
      if (added)
        verts.push_back(v);
      corners.push_back(it->second);
    }
  std::string out = "COLL";
  put_u32(out, 0x00030000);
  put_u32(out, static_cast<std::uint32_t>(verts.size()));
  put_u32(out, 24);
  put_u32(out, static_cast<std::uint32_t>(triangles.size()));
  put_u32(out, static_cast<std::uint32_t>(24 + 16 * verts.size()));
  for (const vector3d& v : verts)
  {
    put_f32(out, v.x);
    put_f32(out, v.y);
    put_f32(out, v.z);
    put_u32(out, 0);
  }
  for (size_t i = 0; i < triangles.size(); ++i)
  {
    const colmesh_triangle& t = triangles[i];
    const vector3d centre = (t.a + t.b + t.c) / 3.0f;
    // The corner order decides the side: the normal points to where a, b, c appear
    // counter-clockwise.
    vector3d n = cross(t.b - t.a, t.c - t.a);
    n.normalize();
    // The radius of a sphere about the corners' average that holds the whole triangle. For
    // (0,0,0), (3,0,0), (0,3,0) the centre is (1,1,0), the squared distances are 2, 5 and 5, and
    // the radius is about 2.236.
    const float radius = std::sqrt(
        std::max({(t.a - centre).length2(), (t.b - centre).length2(), (t.c - centre).length2()}));
    for (int k = 0; k < 3; ++k)
      put_u16(out, static_cast<std::uint16_t>(corners[3 * i + static_cast<size_t>(k)]));
    // Pads the three 16-bit indices to 8 bytes, so the floats after them stay on 4-byte
    // boundaries.
    put_u16(out, 0);
    put_f32(out, radius);
    put_u32(out, 0);
    for (float f : {n.x, n.y, n.z, centre.x, centre.y, centre.z})
      put_f32(out, f);
    put_u32(out, 0);
    put_u32(out, 0);
  }
  return out;
}

std::vector<colmesh_triangle> floor_quad(float x0, float z0, float x1, float z1, float y)
{
  // Counter-clockwise seen from above, so the normals point up.
  const vector3d a{x0, y, z0}, b{x0, y, z1}, c{x1, y, z1}, d{x1, y, z0};
  // Both triangles share the diagonal a-c. The upward normal relies on x0 < x1 and z0 < z1;
  // reversing one pair turns it down.
  return {{a, b, c}, {a, c, d}};
}

std::vector<colmesh_triangle> box_mesh(const vector3d& lo, const vector3d& hi)
{
  const vector3d centre = 0.5f * (lo + hi);
  // A corner of the face across the given axis. The other two axes follow in cyclic order: for
  // axis 1 (y), u is z and v is x.
  auto corner = [&](int axis, bool high, bool u_high, bool v_high) {
    const float a[3] = {lo.x, lo.y, lo.z}, b[3] = {hi.x, hi.y, hi.z};
    float c[3];
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    c[axis] = high ? b[axis] : a[axis];
    c[u] = u_high ? b[u] : a[u];
    c[v] = v_high ? b[v] : a[v];
    return vector3d(c[0], c[1], c[2]);
  };
  std::vector<colmesh_triangle> out;
  for (int axis = 0; axis < 3; ++axis)
    for (const bool high : {false, true})
    {
      // The four corners run round the face, never across it, so the two triangles cut from them
      // cover it without overlap.
      vector3d q[4] = {corner(axis, high, false, false), corner(axis, high, false, true),
                       corner(axis, high, true, true), corner(axis, high, true, false)};
      const vector3d face_centre = 0.25f * (q[0] + q[1] + q[2] + q[3]);
      // The walk gives the same normal direction for the low and high face of an axis, so one of
      // them faces inwards. Swapping the second and fourth corners reverses it; with lo below hi
      // this happens to the high faces.
      if (dot(cross(q[1] - q[0], q[2] - q[0]), face_centre - centre) < 0.0f)
        std::swap(q[1], q[3]);
      out.push_back({q[0], q[1], q[2]});
      out.push_back({q[0], q[2], q[3]});
    }
  return out;
}

// n by n squares from the origin towards +x and +z at height 0, two triangles each: n = 3 gives
// 18.
std::vector<colmesh_triangle> floor_grid(int n, float size)
{
  std::vector<colmesh_triangle> out;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
    {
      const float x = static_cast<float>(i) * size, z = static_cast<float>(j) * size;
      for (const colmesh_triangle& t : floor_quad(x, z, x + size, z + size, 0.0f))
        out.push_back(t);
    }
  return out;
}

// Like the calls below, appends one tagged item and returns the list itself, so that calls chain.
// Order is the only structure kept, and closing a chunk with "chunkend" is up to the caller.
chunk_items& chunk_items::keyword(const std::string& k)
{
  items.push_back({'k', k, 0, 0.0f});
  return *this;
}

chunk_items& chunk_items::text(const std::string& s)
{
  items.push_back({'s', s, 0, 0.0f});
  return *this;
}

chunk_items& chunk_items::word(const std::string& w)
{
  items.push_back({'w', w, 0, 0.0f});
  return *this;
}

chunk_items& chunk_items::whole(int v)
{
  items.push_back({'i', "", v, 0.0f});
  return *this;
}

chunk_items& chunk_items::real(float v)
{
  items.push_back({'f', "", 0, v});
  return *this;
}

chunk_items& chunk_items::vec(const vector3d& v)
{
  return real(v.x).real(v.y).real(v.z);
}

// A keyword ends its line and every other item ends with a space, so values stand on the line
// after their keyword: keyword("vert").vec(v) gives "vert", a newline, then three numbers.
std::string chunk_items::as_text() const
{
  std::string out;
  for (const item& it : items)
  {
    char buf[64];
    switch (it.kind)
    {
    case 'k': out += it.s; break;
    case 's': out += "\"" + it.s + "\""; break;
    case 'w': out += it.s; break;
    case 'i': out += std::to_string(it.i); break;
    default:
      // Nine significant digits are enough for any float to read back as the same value.
      std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(it.f));
      out += buf;
      break;
    }
    out += it.kind == 'k' ? "\n" : " ";
  }
  return out;
}

// Items carry no type tag, so a reader has to know from the keyword what follows. Quoted texts and
// bare words look the same here, a length and then the characters without a closing zero.
std::string chunk_items::as_binary() const
{
  std::string out = "FBIN";
  for (const item& it : items)
    switch (it.kind)
    {
    case 'k':
    {
      std::string field(16, '\0');
      // Cuts long keywords to 15 characters, so the 16-byte field always ends with at least one
      // zero. Replacing as many characters as are put in keeps its length at 16.
      field.replace(0, std::min<size_t>(it.s.size(), 15), it.s.substr(0, 15));
      out += field;
      break;
    }
    case 's':
    case 'w':
      put_u32(out, static_cast<std::uint32_t>(it.s.size()));
      out += it.s;
      break;
    case 'i': put_u32(out, static_cast<std::uint32_t>(it.i)); break;
    default: put_f32(out, it.f); break;
    }
  return out;
}

// Takes over both subtrees. Front comes before back in the arguments, the reverse of the order in
// which write_plane writes them.
std::unique_ptr<bsp_plane> make_plane(vector3d point, vector3d normal, std::string sector,
                                      std::unique_ptr<bsp_plane> front, std::unique_ptr<bsp_plane> back)
{
  auto p = std::make_unique<bsp_plane>();
  p->point = point;
  p->normal = normal;
  p->sector = std::move(sector);
  p->front = std::move(front);
  p->back = std::move(back);
  return p;
}

chunk_items terrain_source::items() const
{
  chunk_items out;
  out.keyword("regions");
  // A region's name also gives its mesh file: "floor" refers to "floor.gcmesh". Each region closes
  // with its own "chunkend", while a portal has none.
  for (const std::string& r : regions)
    out.keyword("region").text(r).keyword("meshfile").text(r + ".gcmesh").keyword("chunkend");
  out.keyword("portals");
  for (const terrain_portal& p : portals)
    out.keyword("portal").text(p.first).text(p.second).keyword("mesh").text(p.mesh);
  if (with_counts)
    out.keyword("bsp_node").whole(count_planes(tree.get())).keyword("bsp_sect").whole(static_cast<int>(regions.size()));
  // Without a tree the whole "bsp_tree" part is left out; the count above, if written, is then 0.
  if (tree)
  {
    out.keyword("bsp_tree");
    write_plane(out, *tree);
  }
  out.keyword("chunkend");
  return out;
}

// The corners must follow one another round the quad, since the faces 0-1-2 and 2-3-0 meet along
// the diagonal from corner 0 to corner 2. Each wedge uses the vertex of the same number.
std::string write_quad_txtmesh(const vector3d corners[4])
{
  chunk_items m;
  m.keyword("noverts").whole(4);
  for (int i = 0; i < 4; ++i)
    m.keyword("vert").vec(corners[i]);
  m.keyword("nowedges").whole(4);
  for (int i = 0; i < 4; ++i)
    m.keyword("wedge").whole(i).keyword("chunkend");
  m.keyword("nofaces").whole(2);
  m.keyword("face").whole(0).whole(1).whole(2).whole(0);
  m.keyword("face").whole(2).whole(3).whole(0).whole(0);
  m.keyword("chunkend");
  return m.as_text();
}

terrain_source floor_terrain()
{
  terrain_source t;
  t.regions = {"floor"};
  // A single upward plane: everything above height 0 is open, everything below is solid.
  t.tree = make_plane({0, 0, 0}, {0, 1, 0}, "floor");
  return t;
}

terrain_source box_room_terrain()
{
  terrain_source t;
  t.regions = {"room"};
  t.tree = room_chain(-5, 5, "room");
  return t;
}

namespace
{
// The open space round blocks i and on as a tree; null for open space named by the parent.
std::unique_ptr<bsp_plane> carve_blocks(const std::vector<solid_block>& blocks, std::size_t i, const std::string& name)
{
  // With no blocks left the space is plainly open. The caller then puts the region's name on its
  // own plane, as no deeper plane will carry it.
  if (i == blocks.size())
    return nullptr;
  const solid_block& b = blocks[i];
  // Outward planes of the block: each front is outside it, the last back is the block itself.
  const std::pair<vector3d, vector3d> faces[7] = {{b.lo, {-1, 0, 0}}, {b.hi, {1, 0, 0}},     {b.lo, {0, -1, 0}},
                                                  {b.hi, {0, 1, 0}},  {b.lo, {0, 0, -1}},    {b.hi, {0, 0, 1}},
                                                  {b.cut_point, b.cut_normal}};
  // A zero normal means the block is whole. Otherwise the seventh plane comes last in the chain
  // and opens the part of the block in front of it.
  const bool cut = b.cut_normal.x != 0 || b.cut_normal.y != 0 || b.cut_normal.z != 0;
  std::unique_ptr<bsp_plane> inside;
  // Runs from the last face to the first, so that each plane becomes the back child of the one
  // before it. A point is solid only when it is behind all of them.
  for (int f = cut ? 6 : 5; f >= 0; --f)
  {
    // Each face gets its own copy of the tree for the remaining blocks, so size grows steeply:
    // uncut blocks need 6 planes for one, 42 for two and 258 for three.
    auto outside = carve_blocks(blocks, i + 1, name);
    const std::string sector = outside ? "" : name;
    inside = make_plane(faces[f].first, faces[f].second, sector, std::move(outside), std::move(inside));
  }
  return inside;
}

// The box [lo, hi] open inside, with the inner tree (null: all open, named) within it.
std::unique_ptr<bsp_plane> bounded_box(const vector3d& lo, const vector3d& hi, const std::string& name,
                                       std::unique_ptr<bsp_plane> inner)
{
  // The name goes on the innermost wall only when nothing lies within; otherwise the planes of the
  // inner tree name the open space.
  const std::string sector = inner ? "" : name;
  auto north = make_plane({0, 0, hi.z}, {0, 0, -1}, sector, std::move(inner));
  auto south = make_plane({0, 0, lo.z}, {0, 0, 1}, "", std::move(north));
  auto east = make_plane({hi.x, 0, 0}, {-1, 0, 0}, "", std::move(south));
  auto west = make_plane({lo.x, 0, 0}, {1, 0, 0}, "", std::move(east));
  auto ceiling = make_plane({0, hi.y, 0}, {0, -1, 0}, "", std::move(west));
  return make_plane({0, lo.y, 0}, {0, 1, 0}, "", std::move(ceiling));
}

float axis_of(const vector3d& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// The open space round the blocks, split first by planes that part them into groups, so
// that only blocks no plane parts are carved one within another.
std::unique_ptr<bsp_plane> carve_apart(std::vector<solid_block> blocks, const std::string& name)
{
  // Tries x, then z, then height, and splits at the first gap found. Two uncut blocks parted this
  // way take 1 + 6 + 6 = 13 planes, not the 42 of nesting.
  for (int axis : {0, 2, 1})
  {
    std::sort(blocks.begin(), blocks.end(), [axis](const solid_block& a, const solid_block& b) {
      return axis_of(a.lo, axis) < axis_of(b.lo, axis);
    });
    float reach = -3.4e38f;
    for (std::size_t k = 1; k < blocks.size(); ++k)
    {
      // The furthest end of all blocks before k, not just of the previous one, since an early long
      // block may pass several later ones. Spans 0-5, 1-2 and 6-7 first part before the third,
      // with the plane at 5.5.
      reach = std::max(reach, axis_of(blocks[k - 1].hi, axis));
      // Blocks that only touch can still be parted; the plane then lies on their common face.
      if (reach > axis_of(blocks[k].lo, axis))
        continue;
      const std::vector<solid_block> below(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(k));
      const std::vector<solid_block> above(blocks.begin() + static_cast<std::ptrdiff_t>(k), blocks.end());
      vector3d point{0, 0, 0};
      vector3d normal{0, 0, 0};
      (axis == 0 ? point.x : (axis == 1 ? point.y : point.z)) = 0.5f * (reach + axis_of(blocks[k].lo, axis));
      (axis == 0 ? normal.x : (axis == 1 ? normal.y : normal.z)) = 1.0f;
      // The normal points up the axis, so the higher group is in front. k is at least 1 and below
      // the block count, so both groups are non-empty and smaller than the whole, which ends the
      // recursion and leaves no child unnamed.
      return make_plane(point, normal, "", carve_apart(above, name), carve_apart(below, name));
    }
  }
  // Reached by a single block, or by a group that no plane across an axis can part.
  return carve_blocks(blocks, 0, name);
}
} // namespace

terrain_source blocked_room_terrain(const std::vector<solid_block>& blocks)
{
  return hall_terrain({-5, 0, -5}, {5, 4, 5}, blocks);
}

// Nests all blocks directly, in the order given, without looking for parting planes as
// blocked_hall_terrain does. An empty list leaves a plain box.
terrain_source hall_terrain(const vector3d& lo, const vector3d& hi, const std::vector<solid_block>& blocks)
{
  terrain_source t;
  t.regions = {"room"};
  t.tree = bounded_box(lo, hi, "room", carve_blocks(blocks, 0, "room"));
  return t;
}

terrain_source blocked_hall_terrain(const std::string& name, const vector3d& lo, const vector3d& hi,
                                    const std::vector<solid_block>& blocks)
{
  terrain_source t;
  t.regions = {name};
  // An empty list must give a null inner tree, so that bounded_box names the space itself.
  t.tree = bounded_box(lo, hi, name, blocks.empty() ? nullptr : carve_apart(blocks, name));
  return t;
}

terrain_source slope_terrain(float grade)
{
  terrain_source t;
  t.regions = {"slope"};
  auto level = make_plane({0, 0, 0}, {0, 1, 0}, "slope");
  auto down = make_plane({0, 0, 0}, normalized(vector3d{grade, 1, 0}), "slope");
  // The first plane faces -x, so level ground is in front at x < 0 and the slope is behind it. The
  // slope's surface is y = -grade * x: a grade of 0.5 is 1 below the origin at x = 2.
  t.tree = make_plane({0, 0, 0}, {-1, 0, 0}, "", std::move(level), std::move(down));
  return t;
}

terrain_source two_room_terrain()
{
  terrain_source t;
  t.regions = {"west", "east"};
  t.portals = {{"west", "east", "door"}};
  // The parting plane and both rooms' inner walls lie at x = 0, so the rooms meet there with no
  // solid space between them.
  t.tree = make_plane({0, 0, 0}, {1, 0, 0}, "", room_chain(0, 5, "east"), room_chain(-5, 0, "west"));
  return t;
}

terrain_source walled_rooms_terrain()
{
  terrain_source t;
  t.regions = {"west", "east"};
  // The rooms stop at x = 1 and x = -1. The gap is behind a wall of either room and so solid, and
  // no portal is listed.
  t.tree = make_plane({0, 0, 0}, {1, 0, 0}, "", room_chain(1, 5, "east"), room_chain(-5, -1, "west"));
  return t;
}

std::string two_room_portal_mesh()
{
  // Covers the whole shared wall of two_room_terrain: x = 0, height 0 to 4, z from -5 to 5.
  const vector3d corners[4] = {{0, 0, -5}, {0, 4, -5}, {0, 4, 5}, {0, 0, 5}};
  return write_quad_txtmesh(corners);
}

namespace
{
std::string grid_room_name(int i, int j) { return "r" + std::to_string(i) + "_" + std::to_string(j); }

// Halves the block of rooms [i0, i1) x [j0, j1) across x, then across z, down to single rooms.
std::unique_ptr<bsp_plane> grid_tree(int i0, int i1, int j0, int j1, float size)
{
  if (i1 - i0 > 1)
  {
    const int mid = (i0 + i1) / 2;
    // The higher-numbered half is in front, as the normal points to +x. For three rooms mid is 1,
    // which parts room 0 from rooms 1 and 2; the next step parts those two.
    return make_plane({static_cast<float>(mid) * size, 0, 0}, {1, 0, 0}, "", grid_tree(mid, i1, j0, j1, size),
                      grid_tree(i0, mid, j0, j1, size));
  }
  if (j1 - j0 > 1)
  {
    const int mid = (j0 + j1) / 2;
    return make_plane({0, 0, static_cast<float>(mid) * size}, {0, 0, 1}, "", grid_tree(i0, i1, mid, j1, size),
                      grid_tree(i0, i1, j0, mid, size));
  }
  // One room is left, bounded by its own six planes. A 2 by 2 grid thus has 3 parting planes and 4
  // * 6 room planes, 27 in all.
  return room_chain(static_cast<float>(i0) * size, static_cast<float>(i1) * size, grid_room_name(i0, j0),
                    static_cast<float>(j0) * size, static_cast<float>(j1) * size);
}

void add_grid_portal(grid_terrain& g, const std::string& a, const std::string& b, const vector3d corners[4])
{
  // One name links the portal entry to its mesh, so both lists must receive the same string, such
  // as "p_r0_0_r1_0".
  const std::string mesh = "p_" + a + "_" + b;
  g.source.portals.push_back({a, b, mesh});
  g.portal_meshes.emplace_back(mesh, write_quad_txtmesh(corners));
}
} // namespace

grid_terrain grid_rooms_terrain(int n, float size)
{
  grid_terrain g;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      g.source.regions.push_back(grid_room_name(i, j));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
    {
      const float x0 = static_cast<float>(i) * size, x1 = x0 + size;
      const float z0 = static_cast<float>(j) * size, z1 = z0 + size;
      // Each room adds only the walls towards the next i and the next j, so a shared wall gets one
      // portal and the outer walls none. A 3 by 3 grid has 12.
      if (i + 1 < n)
      {
        const vector3d wall[4] = {{x1, 0, z0}, {x1, 4, z0}, {x1, 4, z1}, {x1, 0, z1}};
        add_grid_portal(g, grid_room_name(i, j), grid_room_name(i + 1, j), wall);
      }
      if (j + 1 < n)
      {
        const vector3d wall[4] = {{x0, 0, z1}, {x0, 4, z1}, {x1, 4, z1}, {x1, 0, z1}};
        add_grid_portal(g, grid_room_name(i, j), grid_room_name(i, j + 1), wall);
      }
    }
  g.source.tree = grid_tree(0, n, 0, n, size);
  return g;
}
