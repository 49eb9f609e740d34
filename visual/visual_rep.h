#pragma once

#include "core/vector.h"
#include "core/stringx.h"
#include "core/transform.h"
#include "visual/material.h"

class chunk_file;

// Kind of a visual representation; -1 for a name whose extension is unknown.
using visrep_t = int;
inline constexpr visrep_t VISREP_PMESH = 0;
inline constexpr visrep_t VISREP_BILLBOARD = 1;

enum light_method_t
{
  LIGHT_METHOD_NONE = 0,
  LIGHT_METHOD_NORMAL = 1
};

// One drawn instance: placement and animation state handed to the render calls.
struct instance_render_info
{
  unsigned int reserved0 = 0;
  matrix4x4 local_to_world = identity_matrix;
  unsigned int render_flags = 0;
  color32 tint{0, 0, 0, 0};
  float rotation = 0.0f;
  frame_info frame;
  unsigned int reserved1 = 0;
  float size = 1.0f;
  unsigned int reserved2 = 0;
  unsigned int reserved3 = 0;
  int sort_key = 0;
  float scale[3] = {1.0f, 1.0f, 1.0f};
};

// A shared renderable shape: a mesh or a billboard.
class visual_rep
{
public:
  // Old spellings the entity code uses.
  static constexpr visrep_t VISREP_PMESH = ::VISREP_PMESH;
  static constexpr visrep_t VISREP_BILLBOARD = ::VISREP_BILLBOARD;

  visual_rep(visrep_t kind, bool flag) : type(kind), flag(flag) {}
  visual_rep(const visual_rep&) = default;
  visual_rep& operator=(const visual_rep&) = delete;
  virtual ~visual_rep() = default;

  virtual void render_instance(unsigned int flags, instance_render_info* info, short* frame_map) = 0;
  // Each of count consecutive records drawn alone.
  virtual void render_batch(unsigned int flags, instance_render_info* first, int count, short* frame_map);
  virtual int get_min_faces(float) const { return 1; }
  virtual int get_max_faces(float) const { return 1; }
  virtual float get_ending_time() const { return 1e25f; }
  virtual float time_value_to_frame(float t) const { return 30.0f * t; }
  virtual float get_radius(float) const = 0;
  virtual float compute_xz_radius_rel_center(const po&) const { return 0.0f; }
  virtual const vector3d& get_center(float) const = 0;
  virtual bool kill_me() const { return false; }
  virtual void set_light_method(light_method_t) {}
  virtual void set_distance_fade_ok(bool) {}
  virtual bool get_distance_fade_ok() const { return true; }
  virtual int get_anim_length() const { return 1; }
  virtual bool is_uv_animated() const { return false; }
  // Bits: 1 opaque pass, 2 translucent pass.
  virtual int render_passes_needed() const { return 0; }

  visrep_t get_kind() const { return type; }
  bool get_flag() const { return flag; }
  // False for a private copy, which no bank holds.
  bool is_shared() const { return shared; }
  void set_shared(bool in_bank) { shared = in_bank; }
  // The file it was read from.
  const stringx& get_name() const { return name; }

protected:
  visrep_t type;
  bool flag;
  bool shared = true;
  stringx name;
};

// 0 for ".tpm", ".txtmesh" or ".ter" anywhere in the name (case ignored), 1 for ".tbb";
// otherwise reported and -1.
visrep_t visual_rep_name_to_type(const stringx& file);
// The bank's shared rep of the file (loaded on first use); null for an unknown extension.
visual_rep* load_new_visual_rep(const stringx& file, unsigned int flags);
// As above, the rep read from the open file under the name.
visual_rep* load_new_visual_rep(chunk_file& file, const stringx& name, visrep_t kind, unsigned int flags);
// One more reference to a loaded rep; reported and null when it is not loaded. Never loads.
visual_rep* find_visual_rep(const stringx& file);
visual_rep* new_visrep_instance(visual_rep* rep);
// A private copy of a billboard (null for other kinds); kept until purge_visual_reps. The
// copies stay here rather than with the caller because an entity does not own its visual
// rep (it forgets it without freeing), so a copy handed over would never be freed.
visual_rep* new_visrep_copy(visual_rep* rep);
// Empties both banks and frees the private copies.
void purge_visual_reps();

// The instances the world draws in a frame by their visual rep alone: queued as the entities
// render, then handed to each rep in one batch of consecutive records (a billboard draws all
// its instances together), reps in the order first queued.
void queue_visual_rep_instance(visual_rep* rep, const instance_render_info& record);
void render_queued_visual_reps();

// An interface depth as the graphics library's depth.
float z_to_vrx_z(float z);

// A screen quad of the interface code.
struct gfx_quad
{
  float x[4] = {};
  float y[4] = {};
  float color[4][4] = {};
  mat_fac material;
  float z = 0.0f;

  void render() const;
};
