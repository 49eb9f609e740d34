#pragma once

#include "visual/instance_bank.h"
#include "visual/material.h"
#include "visual/visual_rep.h"

class chunk_file;

// A textured quad facing the camera, or turning only about an axis, read from a ".tbb"
// file; every instance drawn in a frame goes out in one scratch mesh per image-list frame.
class vr_billboard : public visual_rep
{
public:
  enum : unsigned int
  {
    AXIS_LOCK = 0x01,
    DISABLE_PERSPECTIVE = 0x02,
    FORCE_NEAR = 0x04,
    AXIS_LOCK_POS = 0x08,
    AXIS_LOCK_HALFPOS = 0x10,
    AXIS_LOCK_LOCAL = 0x20,
    AXIS_LOCK_PERSPECTIVE = 0x40
  };
  // Sort keys, and so frame-map entries, index counters of every frame an image list holds.
  static constexpr int max_sort_keys = 256;

  explicit vr_billboard(bool flag = true);
  // Reads the ".tbb" file.
  vr_billboard(const stringx& file, unsigned int flags);
  // Reads a billboard from the open file; the flag byte is set by non-zero flags.
  vr_billboard(chunk_file& file, unsigned int flags);
  vr_billboard(const vr_billboard& other);

  void internal_serial_in(chunk_file& file);

  void render_instance(unsigned int flags, instance_render_info* info, short* frame_map) override;
  void render_batch(unsigned int flags, instance_render_info* first, int count, short* frame_map) override;
  const vector3d& get_center(float) const override { return origin; }
  float get_radius(float) const override { return width + height; }
  float compute_xz_radius_rel_center(const po&) const override { return width + height; }
  int render_passes_needed() const override { return material.is_translucent() ? 2 : 1; }
  int get_anim_length() const override;
  float get_ending_time() const override { return static_cast<float>(get_anim_length()) * 0.0333333f; }

  mat_fac material;
  vector3d axis{0.0f, 1.0f, 0.0f};
  float width = 1.0f;
  float height = 1.0f;
  float z_push = 1.0f;
  unsigned int bb_flags = 0;

private:
  // Quads of one run of equal sort keys; returns the first record after the run.
  instance_render_info* prep_billboards(instance_render_info* first, instance_render_info* end);
  instance_render_info* prep_axis_billboards(instance_render_info* first, instance_render_info* end,
                                             unsigned int flags);
  void grow_box(const vector3d& p);

  static constexpr vector3d origin{0.0f, 0.0f, 0.0f};
};

// A rotation whose y row is the axis and whose x row is square to it and the look; its
// translation is the position. Identity rotation when axis and look are parallel.
matrix4x4 calc_axis_lock(const vector3d& axis, const vector3d& look, const vector3d& position);
// The graphics library's matrix `which`, as vrxGetMatrix numbers them.
matrix4x4 library_matrix(unsigned which);

extern instance_bank<vr_billboard> vr_billboard_bank;
// Batches drawn this frame (the game's render resets it) and the most allowed.
extern int g_debug_num_bb_batches;
extern int g_debug_max_batches;
// Axis-locked billboards are not drawn while set.
extern bool g_disable_axis_lock;
