#pragma once

#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_mesh.h"
#include "visual/instance_bank.h"

#include <array>
#include <cstdint>
#include <vector>

class chunk_file;
struct vrxTexture;

// The timing of an image-list animation.
struct frame_info
{
  static constexpr int ifl_frame_rate = 30;

  float age = 0.0f;
  int boost = 0;
  int locked_frame = -1;

  float get_age() const { return age; }
  int get_ifl_frame_locked() const { return locked_frame; }
  void set_ifl_frame_locked(int frame) { locked_frame = frame; }
  // The frame of a list of count frames at this age.
  int time_to_frame(int count) const;
  // As time_to_frame, unless a frame is locked.
  int time_to_frame_locked(int count) const;
  // Moves the boost so that playing resumes from the locked frame, and unlocks it.
  void compute_boost_for_play(int count);
};

// A graphics-library material record with its textures: billboards, particles and quads.
class mat_fac
{
public:
  static constexpr int map_count = 4;

  mat_fac();
  mat_fac(const mat_fac& other);
  mat_fac& operator=(const mat_fac& other);
  virtual ~mat_fac();

  // Map 0 from a texture file, a base layer drawn punch-through.
  void load_material(const stringx& file);
  void set_blend_mode(unsigned int mode, int);
  bool is_translucent() const;
  bool has_texture() const { return texture(0) != nullptr; }
  int get_original_width() const;
  int get_original_height() const;
  vrxTexture* texture(int map) const;
  unsigned int blend_mode(int map) const;

  vrxMaterial record;

private:
  void add_texture_refs();
  void release_textures();
};

// Reads a material description block up to its "chunkend".
void serial_in(chunk_file& file, mat_fac* m, const stringx& texture_dir, unsigned int);

// One texture layer of a material.
struct anim_texture
{
  stringx name;
  std::vector<vrxTexture*> frames;
  std::vector<vertex_context> contexts;
  unsigned int flags = 0;
  unsigned int blend_mode = 0;
  float blend_value = 0.0f;
  // Bytes from the top: the values given third, second, first and fourth.
  std::uint32_t color = 0xffffffffu;

  bool is_translucent() const;
  int get_anim_length() const { return static_cast<int>(frames.size()); }
  // One render state per frame, from the blend mode and the flags.
  void process_vertex_contexts(unsigned int material_flags);
};

// The named material of text meshes: up to four layers, named by a hash of its contents.
class material
{
public:
  static constexpr int layer_count = 4;
  static constexpr unsigned int LIT = 8;

  material(chunk_file& file, const stringx& texture_dir, unsigned int flags, unsigned int layer_flags);
  material(const material& other);
  material& operator=(const material&) = delete;

  const stringx& get_name() const { return name; }
  unsigned int get_flags() const { return flags; }
  void set_flags(unsigned int f) { flags = f; }
  const stringx& get_layer_file(int layer) const { return layer_file[layer]; }
  const anim_texture& get_layer(int l) const { return layer[l]; }
  float get_u_scroll() const { return uv_scroll[0]; }
  float get_v_scroll() const { return uv_scroll[1]; }
  const std::array<float, 4>& get_detail() const { return detail; }
  int get_anim_length(int l) const { return layer[l].get_anim_length(); }
  bool is_translucent() const;
  void process_vertex_contexts();
  // Equal hash names alone do not make two materials one.
  bool shares_with(const material& other) const;
  void send_context(int, int, unsigned int, color32) const {}
  static void flush_last_context() { last_context_material = nullptr; }

  static const material* last_context_material;

private:
  friend void serial_in(chunk_file& file, material* m, const stringx& texture_dir, unsigned int flags,
                        unsigned int layer_flags);
  void set_defaults();
  void build_hash_name();

  stringx name;
  std::array<stringx, layer_count> layer_file;
  std::array<anim_texture, layer_count> layer;
  float uv_scroll[2] = {0.0f, 0.0f};
  std::array<float, 4> detail{};
  unsigned int flags = 0;
};

void serial_in(chunk_file& file, material* m, const stringx& texture_dir, unsigned int flags,
               unsigned int layer_flags);

// The eight letters of a material's hash: least significant nibble first, "A" for 0.
stringx material_hash_code(float u_scroll, float v_scroll, unsigned int flags, unsigned int blend_mode);

extern instance_bank<material> material_bank;
