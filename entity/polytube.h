#pragma once

#include "core/spline.h"
#include "core/transform.h"
#include "entity/entity.h"

#include <cstdint>
#include <memory>
#include <vector>

class chunk_file;
class mat_fac;
class terrain;

// One control point's animation: a move along a direction, back and forth, through its
// start, or to random targets around its start.
struct polytube_pt_anim
{
  enum : std::uint32_t
  {
    RUNNING = 0x1,
    LOOP = 0x2,
    SWING = 0x4,
    RANDOM = 0x8
  };

  std::uint32_t flags = 0;
  vector3d start{0.0f, 0.0f, 0.0f};
  vector3d direction{0.0f, 0.0f, 0.0f};
  // The move's length; for a random animation its range.
  float length = 0.0f;
  float duration = 0.0f;
  float time_left = 0.0f;
  float speed = 0.0f;

  // Start, move vector (a random animation's range in its x), seconds per move, flags. A
  // duration not above 0 stops the animation and changes nothing else.
  void set_anim(const vector3d& from, const vector3d& v, float seconds, unsigned int new_flags);
  // Moves the point; at a move's end it turns, draws a new target or stops.
  void frame_advance(float dt, vector3d* point);
};

// A tube entity drawn along a curve through its control points (the hero's web lines),
// as a camera-facing ribbon (1 or 2 sides) or a tube of 3 to 60 sides.
class polytube : public entity
{
public:
  polytube(const entity_id& id, unsigned int flags);
  // The entity body from the open file, with the flavor given.
  polytube(chunk_file& f, const entity_id& id, entity_flavor_t flavor, unsigned int flags);
  ~polytube() override;

  entity* make_instance(const entity_id& id, unsigned int flags) const override;
  // The look, the curve and the material of the template; its entity radius becomes the
  // tube radius.
  void copy_instance_data(const polytube& from);

  void frame_advance(float dt) override;
  void render(float detail, unsigned int passes, float alpha) override;
  unsigned int render_passes_needed() const override;
  bool possibly_active() const override;
  // The tube belongs to every region holding one of its control points.
  void compute_sector(terrain& t, bool precise) override;

  // Samples per piece and curve type; a Bezier curve gets (points - 1) / 3 pieces, any
  // other 1. Marks the tube for rebuilding and rebuilds the curve.
  void build(int subdivisions, spline::eSplineType type);
  // Indices outside the control points change nothing.
  void set_control_pt(int index, const vector3d& point);

  // Loads the named texture into the tube's material, made on first use.
  void set_material(const stringx& name);
  // A copy of the material; null drops the tube's own.
  void set_material(const mat_fac* m);
  mat_fac* get_material() const { return material.get(); }

  // Animates one control point: start, move vector (or range), duration, flags. An index
  // that names no control point is refused with a report.
  void set_anim(int index, const vector3d& start, const vector3d& v, float duration, unsigned int flags);
  // A negative index stops every animation and drops them; otherwise the one of that index.
  // With snap the stopped points go back to their animations' starts.
  void kill_anim(int index, bool snap);
  // Stopped animations are added up to one per control point, when any exist or forced.
  void check_anims(bool force);
  const std::vector<polytube_pt_anim>& get_anims() const { return anims; }

  spline& get_curve() { return curve; }
  const spline& get_curve() const { return curve; }
  // 1 while the tube's geometry must be rebuilt before it is next drawn.
  std::uint8_t get_rebuild_mark() const { return rebuild_mark; }

  float get_tube_radius() const { return tube_radius; }
  void set_tube_radius(float r) { tube_radius = r; }
  int get_sides() const { return sides; }
  void set_sides(int n) { sides = n; }
  float get_tiles_per_meter() const { return tiles_per_meter; }
  void set_tiles_per_meter(float t) { tiles_per_meter = t; }
  // Below 0: no limit.
  float get_max_length() const { return max_length; }
  void set_max_length(float l) { max_length = l; }
  float get_texture_speed() const { return texture_speed; }
  void set_texture_speed(float s) { texture_speed = s; }
  // Kept within -1 to 1 by the frame advance.
  float get_texture_start() const { return texture_start; }
  void set_texture_start(float v) { texture_start = v; }
  bool get_additive() const { return additive; }
  void set_additive(bool on) { additive = on; }
  // A switch scripts write; changing it marks the curve for recomputing.
  bool get_force_start() const { return force_start; }
  void set_force_start(bool on) { force_start = on; }
  bool get_use_curve() const { return use_curve; }
  void set_use_curve(bool on) { use_curve = on; }

private:
  void init();

  bool use_curve = true;
  bool force_start = true;
  bool additive = false;
  spline curve;
  std::unique_ptr<mat_fac> material;
  float tube_radius = 0.025f;
  std::int32_t sides = 5;
  float tiles_per_meter = 1.0f;
  float max_length = -1.0f;
  float texture_speed = 0.0f;
  float texture_start = 0.0f;
  std::vector<polytube_pt_anim> anims;
  std::uint8_t rebuild_mark = 0;
};

// While false no tube is drawn.
extern bool g_render_polytubes;

// Queues the points (in the transform's frame) as a ribbon (1 or 2 sides) facing the view
// camera or a tube of 3 to 60 sides, textured along its length from the texture start.
// Nothing below 2 points, below 1 side or without room in the frame's list. The additive
// switch is the caller's: it sets the material's blend mode.
void render_polytube(const std::vector<vector3d>& points, float radius, int sides, const color32& c,
                     mat_fac* material, float tiles_per_meter, const po& where, float max_length,
                     float texture_start, bool additive);
