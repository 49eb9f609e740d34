#pragma once

// Inside console::gx: the processor's state and the rasterizer that reads it.

#include "console/gx.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace console::gx::detail {

// The parts of a colour in the 16-bit lanes of a word: red, blue, green, alpha from the
// lowest lane up. Filtering mixes whole words.
constexpr std::uint64_t spread_color(color c)
{
  return std::uint64_t{c.r} | (std::uint64_t{c.b} << 16) | (std::uint64_t{c.g} << 32) | (std::uint64_t{c.a} << 48);
}
// Where red, green, blue and alpha lie in a spread word.
constexpr int spread_shift[4] = {0, 32, 16, 48};

// One texture as the units hold it: every level, row by row, in spread words, and one
// word more after each level's last texel.
struct decoded_texture
{
  struct level
  {
    int width;
    int height;
    std::vector<std::uint64_t> texels;
  };
  std::vector<level> levels;
  // The alpha every texel of every level has, or -1: filtering then gives it wherever the
  // texture is read.
  int alpha = -1;
};

struct sampler
{
  std::shared_ptr<const decoded_texture> texture;
  wrap wrap_s = wrap::repeat;
  wrap wrap_t = wrap::repeat;
  filter min_filter = filter::linear;
  filter mag_filter = filter::linear;
  float min_lod = 0.0f;
  float max_lod = 0.0f;
  float lod_bias = 0.0f;
};

struct tev_stage
{
  int coord = 0;
  int map = 0;
  tev_channel channel = tev_channel::color0a0;
  tev_color_in color_in[4] = {tev_color_in::zero, tev_color_in::zero, tev_color_in::zero, tev_color_in::ras};
  tev_alpha_in alpha_in[4] = {tev_alpha_in::zero, tev_alpha_in::zero, tev_alpha_in::zero, tev_alpha_in::ras};
  tev_op color_op = tev_op::add;
  tev_bias color_bias = tev_bias::zero;
  tev_scale color_scale = tev_scale::one;
  bool color_clamp = true;
  tev_register color_out = tev_register::prev;
  tev_op alpha_op = tev_op::add;
  tev_bias alpha_bias = tev_bias::zero;
  tev_scale alpha_scale = tev_scale::one;
  bool alpha_clamp = true;
  tev_register alpha_out = tev_register::prev;
  konst_sel konst_color = konst_sel::one;
  konst_sel konst_alpha = konst_sel::one;
};

struct attribute_format
{
  int components = 0;
  component type = component::f32;
  int frac = 0;
};

struct tex_gen
{
  tex_gen_type type = tex_gen_type::mtx2x4;
  tex_gen_source source = tex_gen_source::tex0;
  int matrix = identity_matrix;
  bool normalize = false;
  int post_matrix = identity_matrix;
};

struct channel_control
{
  bool lighting = false;
  channel_source ambient = channel_source::reg;
  channel_source material = channel_source::vertex;
  unsigned light_mask = 0;
  diffuse_fn diffuse = diffuse_fn::none;
  attenuation_fn attenuation = attenuation_fn::none;
};

struct vertex_array
{
  const unsigned char* base = nullptr;
  int stride = 0;
};

struct state
{
  std::atomic<std::thread::id> owner{};
  bool warned_thread = false;
  bool warned_format = false;

  bool depth_compare = true;
  compare depth_fn = compare::lequal;
  bool depth_update = true;
  bool depth_before_texture = true;
  bool color_update = true;
  bool alpha_update = true;
  blend_mode blend = blend_mode::none;
  blend_factor blend_src = blend_factor::one;
  blend_factor blend_dst = blend_factor::zero;
  compare alpha_fn0 = compare::always;
  std::uint8_t alpha_ref0 = 0;
  alpha_op alpha_combine = alpha_op::op_and;
  compare alpha_fn1 = compare::always;
  std::uint8_t alpha_ref1 = 0;

  float viewport[6] = {0, 0, efb_width, efb_height, 0, 1};
  int scissor[4] = {0, 0, efb_width, efb_height};
  float projection_matrix[4][4] = {};
  float position_matrices[position_matrix_count][3][4] = {};
  float normal_matrices[position_matrix_count][3][3] = {};
  int current_position_matrix = 0;
  float texture_matrices[texture_matrix_count][3][4] = {};
  float post_matrices[post_matrix_count][3][4] = {};
  cull cull_mode = cull::back;

  attribute_input description[attribute_count] = {};
  attribute_format formats[8][attribute_count] = {};
  vertex_array arrays[attribute_count] = {};

  int channel_count = 1;
  // Colour 0, alpha 0, colour 1, alpha 1.
  channel_control channels[4] = {};
  color ambient_color[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  color material_color[2] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
  light_object lights[light_count] = {};
  tex_gen tex_gens[max_tex_coords] = {};
  int tex_gen_count = 1;

  palette_object palettes[palette_slot_count] = {};
  sampler maps[max_texture_maps] = {};

  int stage_count = 1;
  tev_stage stages[max_tev_stages] = {};
  color registers[4] = {};
  color konst[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};

  color clear_color = {0, 0, 0, 0};
  std::uint32_t clear_depth = max_depth;
  int display_source[4] = {0, 0, efb_width, efb_height};
  int display_destination[2] = {efb_width, efb_height};
  float vertical_scale = 1.0f;
  std::uint8_t vertical_filter[7] = {0, 0, 21, 22, 21, 0, 0};
  int texture_source[4] = {0, 0, 0, 0};
  int texture_destination[2] = {0, 0};
  unsigned texture_copy_format = tex_rgba8;

  draw_done_callback draw_done = nullptr;
};

extern state current;
extern color frame_colors[efb_width * efb_height];
extern std::uint32_t frame_depths[efb_width * efb_height];
// Off, primitives are taken but fill only the kept pixels.
extern bool pixel_drawing;
// On, every pixel is shaded one at a time through the general stage combiner.
extern bool general_shading;
// On, the vertices of primitives begun after go the general way: every indexed value
// decoded by its format, every channel part and coordinate by the general steps.
extern bool general_vertices;

// gx_clear.cpp: clears, and the pixels kept while drawing is off.
// The kept pixels, for copies that read them back: x0, y0, x1, y1 (x1 and y1 past the
// last), none while x0 >= x1.
extern int kept[4];
// Every rectangle kept since they were last forgotten was kept for its alpha alone: while
// drawing is off, primitives fill only the kept pixels' alpha and depth.
extern bool kept_alpha_only;
// A rectangle {x, y, width, height} cut to the frame buffer.
void clip_rect(const int in[4], int& x0, int& y0, int& x1, int& y1);
// Clears the rectangle to the copy-clear colour and depth as the update masks allow, once its
// pixels are drawn or read; while drawing is off, the kept ones at once.
void clear_rect(const int rect[4]);
// Before the rectangle's pixels are drawn or read while drawing is on: the clears waiting
// over it are done.
void ready_pixels(const int rect[4]);
// Joins the rectangle, kept for its alpha alone or whole, to the kept pixels; while drawing
// is off, the clears waiting are done on what it adds.
void keep_rect(const int rect[4], bool alpha_only);
// Whether a copy of the rectangle, of its alpha alone or whole, reads only what was filled.
bool within_kept(const int rect[4], bool alpha_read);
// At a display copy to memory, which ends a frame: no pixel is kept any more.
void forget_kept();
// Turns pixel drawing off, the kept pixels as the clears waiting leave them.
void stop_drawing();
// Does the clears still waiting, so that the whole frame buffer is as clears left it.
void settle_clears();
// Forgets the clears waiting and the kept pixels: the frame buffer is filled anew.
void drop_clears();

// The rasterizer's side of begin(): the primitive, whose vertices come as they complete.
void begin_primitive(primitive p, int format, int count);
void vertex_complete();

// gx_vertex.cpp: the attributes of a vertex as they arrive, and its transform.
struct vertex_input
{
  float position[3] = {};
  float normal[3] = {0, 0, 1};
  float binormal[3] = {};
  float tangent[3] = {};
  std::uint32_t colors[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  float tex[8][2] = {};
};

// Readies the attribute order of the format; false, reported once, when a described
// attribute cannot be drawn.
bool begin_vertices(int format);
// One value of the vertex's next attribute: its values as floats (colours one packed
// value), or an index into its array.
void vertex_values(const float* values, int count);
void vertex_color_value(std::uint32_t rgba);
void vertex_index(std::uint16_t i);
// The attributes of the vertex that completed last, as given.
const vertex_input& arrived_vertex();
// The clip position of a vertex (four floats), and its position in eye space (three),
// under the matrices its primitive began with.
void project_vertex(const vertex_input& in, float* out, float* eye);
// The rest of a transformed vertex, under the state its primitive began in: the first
// channels' colours (four parts, 0 to 255 each), then the texture coordinates.
void light_vertex(const vertex_input& in, const float* eye, float* out);
// Once per drawing state: reports what cannot be drawn.
void report_unsupported(const char* what);

}
