#pragma once

#include "core/shapes.h"
#include "core/transform.h"
#include "core/vector.h"

#include <bit>
#include <cstdint>
#include <vector>

class chunk_file;
class entity;

// The collision shape an entity owns: placed at the owner's transform, with bounding
// radii and extents, and the kinds of collision it takes part in.
class collision_geometry
{
public:
  // Shape type numbers.
  enum kind_t : unsigned
  {
    CG_NONE = 0,
    CAPSULE = 1,
    MESH = 2
  };

  collision_geometry(entity* owner_in, kind_t kind_in) : owner(owner_in), kind(kind_in) {}
  virtual ~collision_geometry() = default;
  collision_geometry(const collision_geometry&) = default;
  collision_geometry& operator=(const collision_geometry&) = delete;

  virtual collision_geometry* make_instance(entity* e) const = 0;
  virtual void xform(const po&) { transformed = true; }
  virtual void apply_radius_scale(float) {}
  virtual void split_xform(const po&, const po&, int) {}
  virtual void split_xform(const po&, const po&, const po&, int, int) {}
  virtual float get_radius() const;
  virtual float get_core_radius() const { return get_radius(); }
  virtual const vector3d& get_abs_position() const;
  virtual void estimate_physical_properties(entity* e, float density) = 0;
  virtual void get_closest_point_along_dir(vector3d* out, const vector3d& dir) const = 0;
  virtual void get_min_extent(vector3d* out) const { *out = ZEROVEC; }
  virtual void get_max_extent(vector3d* out) const { *out = ZEROVEC; }
  virtual const vector3d& get_pivot() const { return ZEROVEC; }
  virtual unsigned get_type() const = 0;
  virtual bool is_pivot_valid() const { return false; }
  virtual bool is_entity_collision() const { return true; }
  virtual bool is_camera_collision() const { return false; }
  virtual bool allow_char_collisions() const { return true; }
  virtual bool allow_ter_collisions() const { return true; }
  virtual void set_allow_char_collisions(bool) {}
  virtual void set_allow_ter_collisions(bool) {}

  // The same as get_type(), read without a call.
  kind_t get_kind() const { return kind; }
  entity* get_owner() const { return owner; }
  void set_owner(entity* e) { owner = e; }
  bool is_transformed() const { return transformed; }
  void mark_transformed() { transformed = true; }
  void invalidate() { transformed = false; }

  // Whether the shapes' bounding spheres overlap: the contact tests find nothing otherwise.
  static bool bounds_touch(const collision_geometry* g1, const collision_geometry* g2);
  // Whether the placed shapes touch; one contact per touch is appended to the three
  // lists (point, normal from g1 towards g2, normal from g2 towards g1).
  // relative_velocity is g1's owner's velocity minus g2's.
  static bool collides(collision_geometry* g1, collision_geometry* g2, std::vector<vector3d>* hits,
                       std::vector<vector3d>* normals1, std::vector<vector3d>* normals2, unsigned int flags,
                       const vector3d& relative_velocity);
  // The distance between two capsule cores (dir: from g2's closest point to g1's); the
  // distance of the owners for other shapes or shapes too far apart; 9999 without one.
  static float distance_between_cores(const collision_geometry* g1, const collision_geometry* g2, vector3d* dir);

protected:
  entity* owner;
  bool transformed = false;

private:
  const kind_t kind;
};

// No shape.
class cg_none : public collision_geometry
{
public:
  explicit cg_none(entity* e = nullptr) : collision_geometry(e, CG_NONE) {}

  collision_geometry* make_instance(entity* e) const override { return new cg_none(e); }
  void estimate_physical_properties(entity*, float) override {}
  void get_closest_point_along_dir(vector3d* out, const vector3d&) const override { *out = ZEROVEC; }
  unsigned get_type() const override { return CG_NONE; }
};

// A sphere swept between two points, placed from the owner's frame.
class collision_capsule final : public collision_geometry
{
public:
  explicit collision_capsule(entity* e);
  collision_capsule();
  // c as a copy of it given xform(t) and then apply_radius_scale(s) would stand, but
  // keeping no transform: it is never placed plainly.
  collision_capsule(const collision_capsule& c, const po& t, float s);

  void compute_dimensions();
  void set_capsule(const capsule& c)
  {
    local = c;
    plain = false;
  }
  const capsule& get_capsule() const { return local; }
  // The world capsule the tests read.
  capsule get_world_capsule() const { return {world_base, world_end, core_radius}; }
  const vector3d& get_world_base() const { return world_base; }
  const vector3d& get_world_end() const { return world_end; }
  const vector3d& get_trailing_point() const { return trailing; }
  // Whether the capsule stands, bit for bit, as xform(t) would leave it: placed from t, at
  // its own radius, and neither split nor given another shape since.
  bool placed_plainly_at(const po& t) const;
  // Whether the capsule is placed and apply_radius_scale(s) would leave it as it is.
  bool placed_at_scale(float s) const
  {
    return transformed && std::bit_cast<std::uint32_t>(core_radius) == std::bit_cast<std::uint32_t>(local.radius * s);
  }

  collision_geometry* make_instance(entity* e) const override;
  void xform(const po& t) override;
  // The first transform is the newer pose, the second the older.
  void split_xform(const po& newer, const po& older, int) override;
  void apply_radius_scale(float s) override { core_radius = local.radius * s; }
  float get_radius() const override { return axis_length + core_radius; }
  float get_core_radius() const override { return core_radius; }
  void estimate_physical_properties(entity*, float) override {}
  void get_closest_point_along_dir(vector3d* out, const vector3d& dir) const override;
  void get_min_extent(vector3d* out) const override;
  void get_max_extent(vector3d* out) const override;
  unsigned get_type() const override { return CAPSULE; }
  bool allow_char_collisions() const override { return char_collisions; }
  bool allow_ter_collisions() const override { return ter_collisions; }
  void set_allow_char_collisions(bool on) override { char_collisions = on; }
  void set_allow_ter_collisions(bool on) override { ter_collisions = on; }
  virtual void render() const {}

private:
  // What the collision pass reads of every capsule, beside the shape's kind.
  bool plain = false;
  bool char_collisions = true;
  bool ter_collisions = true;
  // The length from world_base to world_end, kept with them.
  float axis_length = 0.0f;
  float core_radius = 0.0f;
  capsule local{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0.0f};
  vector3d world_base{0.0f, 0.0f, 0.0f};
  vector3d world_end{0.0f, 0.0f, 0.0f};
  // The transform of the latest xform, while nothing but a scale has changed the capsule.
  po placed_from;
  vector3d trailing{0.0f, 0.0f, 0.0f};
};

// The tag that opens a convex box in scene and entity files, spelled as the files spell it.
inline constexpr char convex_box_tag[] = "convxbox";

// Six planes and a bounding box; the planes are relative to an origin the user keeps.
class convex_box
{
public:
  convex_box();

  // Where the segment leaves the box; skip_floor leaves out the most downward plane
  // as a hit plane.
  bool collide_with_segment(const vector3d& p0, const vector3d& p1, const vector3d& origin, vector3d& out,
                            bool skip_floor) const;
  // Where the segment first crosses the box's walls: where it enters, or where it leaves
  // when it starts inside; false when it stays inside or passes by.
  bool first_wall_crossing(const vector3d& p0, const vector3d& p1, const vector3d& origin, vector3d& out) const;
  // Whether the point lies inside every plane, the planes taken from the origin.
  bool contains(const vector3d& point, const vector3d& origin) const;

  vector4d planes[6];
  vector3d bbox_min;
  vector3d bbox_max;
};

void serial_in(chunk_file& file, convex_box* box);

// The contact lists the shape tests fill and the physics responses read.
extern std::vector<vector3d> hit_list;
extern std::vector<vector3d> normal_list1;
extern std::vector<vector3d> normal_list2;
void colgeom_init_lists();
