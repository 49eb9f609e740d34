#pragma once

#include "core/vector.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Writers of small terrain and collision-mesh files: a floor, a box room, and two
// rooms joined by a portal.

struct colmesh_triangle
{
  vector3d a, b, c;
};

// A collision mesh image ("COLL", big-endian) of the triangles; each face's normal
// follows the right-hand rule a, b, c.
std::string write_collision_mesh(const std::vector<colmesh_triangle>& triangles);
// Two triangles covering the square [x0, x1] x [z0, z1] at height y, facing up.
std::vector<colmesh_triangle> floor_quad(float x0, float z0, float x1, float z1, float y);
// The twelve triangles of the box [lo, hi], facing out.
std::vector<colmesh_triangle> box_mesh(const vector3d& lo, const vector3d& hi);
// A grid of n x n floor squares of the given size from the origin, facing up.
std::vector<colmesh_triangle> floor_grid(int n, float size);

// The items of a chunk file, written out as text or as binary ("FBIN").
class chunk_items
{
public:
  chunk_items& keyword(const std::string& k);
  chunk_items& text(const std::string& s);
  // A string written bare in text, for readers that take words; binary as text() writes it.
  chunk_items& word(const std::string& w);
  chunk_items& whole(int v);
  chunk_items& real(float v);
  chunk_items& vec(const vector3d& v);

  std::string as_text() const;
  std::string as_binary() const;

private:
  struct item
  {
    char kind;
    std::string s;
    int i;
    float f;
  };
  std::vector<item> items;
};

// One plane of a partition tree to write; a null back child is solid, a null front
// child open (named by sector when not empty).
struct bsp_plane
{
  vector3d point;
  vector3d normal;
  std::string sector;
  std::unique_ptr<bsp_plane> back;
  std::unique_ptr<bsp_plane> front;
};

std::unique_ptr<bsp_plane> make_plane(vector3d point, vector3d normal, std::string sector = "",
                                      std::unique_ptr<bsp_plane> front = nullptr,
                                      std::unique_ptr<bsp_plane> back = nullptr);

struct terrain_portal
{
  std::string first, second, mesh;
};

struct terrain_source
{
  std::vector<std::string> regions;
  std::vector<terrain_portal> portals;
  std::unique_ptr<bsp_plane> tree;
  bool with_counts = true;

  chunk_items items() const;
};

// A text mesh of one quad with the corners in order (two faces).
std::string write_quad_txtmesh(const vector3d corners[4]);

// A floor region "floor": open above y = 0, solid below.
terrain_source floor_terrain();
// One room "room": open inside [-5, 5] x [0, 4] x [-5, 5], solid outside.
terrain_source box_room_terrain();
// A solid box standing in a room.
struct solid_block
{
  vector3d lo, hi;
  // A further outward face through the point (none while its normal is zero): the box cut
  // by it, as a ramp is.
  vector3d cut_point{0, 0, 0};
  vector3d cut_normal{0, 0, 0};
};
// The room "room" of box_room_terrain with solid blocks (disjoint) standing in it: ledges,
// walls, shelves. A block standing on the floor should reach below it, so that a segment
// along the floor meets its faces rather than grazing its bottom.
terrain_source blocked_room_terrain(const std::vector<solid_block>& blocks);
// The same for a room "room" open inside the box [lo, hi].
terrain_source hall_terrain(const vector3d& lo, const vector3d& hi, const std::vector<solid_block>& blocks);
// One region of that name, open inside the box [lo, hi], with solid blocks (disjoint)
// standing in it; blocks that planes can part are kept in apart subtrees, so a hall holds
// many without its tree growing out of bounds.
terrain_source blocked_hall_terrain(const std::string& name, const vector3d& lo, const vector3d& hi,
                                    const std::vector<solid_block>& blocks);
// A region "slope": level at y = 0 for x below 0, from there falling by `grade` per unit of x.
terrain_source slope_terrain(float grade);
// Rooms "west" (x in [-5, 0]) and "east" (x in [0, 5]), both [0, 4] in y and [-5, 5]
// in z, joined by the portal "door" filling the wall at x = 0.
terrain_source two_room_terrain();
// Rooms "west" (x in [-5, -1]) and "east" (x in [1, 5]), both [0, 4] in y and [-5, 5] in z,
// with a solid wall between them and no portal.
terrain_source walled_rooms_terrain();
// The text mesh of the two-room portal.
std::string two_room_portal_mesh();

// A terrain and the text meshes (name, content) its portals name, written beside it.
struct grid_terrain
{
  terrain_source source;
  std::vector<std::pair<std::string, std::string>> portal_meshes;
};
// n x n rooms "r<i>_<j>", each [i, i + 1] x [0, 4] x [j, j + 1] times size in x, y and z
// (y not scaled), each joined to its neighbours in x and z by a portal filling the wall
// between them.
grid_terrain grid_rooms_terrain(int n, float size);

