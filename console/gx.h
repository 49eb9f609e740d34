#pragma once

#include "console/gx_texture.h"

#include <cstddef>
#include <cstdint>

// The graphics processor: a software rasterizer of what the graphics library drives.
// Drawing happens as the vertices arrive, on the calling thread, into the embedded frame
// buffer (640 x 448 colours with alpha, 24-bit depth); copies move it to an external
// frame buffer or a texture in memory. State is the processor's: one set, used by
// whichever thread claimed the processor last.
namespace console::gx {

constexpr int efb_width = 640;
constexpr int efb_height = 448;
constexpr std::uint32_t max_depth = 0xFFFFFF;
constexpr int max_tev_stages = 16;
constexpr int max_tex_coords = 8;
constexpr int max_texture_maps = 8;
constexpr int position_matrix_count = 10;
constexpr int texture_matrix_count = 10;
constexpr int palette_slot_count = 16;

// Resets every state to its start value and clears the frame buffer to black, depth far.
// The command memory goes unused: commands run as they are given.
void init(void* fifo, std::size_t size);
// Makes the calling thread the one that draws.
void claim_for_current_thread();
// Whether primitives reach the frame buffer (on at start; init leaves it as it is). Frames
// that nobody sees turn it off: primitives are still taken and checked, but fill only the
// kept pixels, and copies of what was not filled write nothing.
void set_pixel_drawing(bool on);
// Off (at start), each triangle's stage chain is compiled for it and shades several pixels
// at a time; on, every pixel goes one at a time through the general stage combiner, which
// gives the same pixels: for tests that compare the two. init leaves it as it is.
void set_general_shading(bool on);
// What a copy reads back of the kept pixels: their colours and alpha, or alpha alone.
enum class kept_parts { all, alpha };
// While pixel drawing is off, primitives still fill the pixels of this rectangle (joined
// with those kept before into the rectangle around them all), so that a copy that reads
// them back gets what a frame filled whole would give. The next display copy to memory
// forgets them. Kept for their alpha alone (while every rectangle kept is), they are filled
// in alpha and depth only, and only a copy to copy_a8 reads them.
void keep_pixels(int x, int y, int width, int height, kept_parts parts = kept_parts::all);
// While pixel drawing is off, primitives fill none of the kept pixels from here until
// keep_pixels is called again: for a caller that has read back all it kept and clears them
// before anything reads them again. Until then they hold what was filled so far.
void release_kept_pixels();
// While pixel drawing is off, whether a primitive whose vertices all lie in the box from lo to
// hi (in the space the current position matrix takes them from) may fill a kept pixel under
// the current matrices, viewport and scissor; always while drawing is on. A caller skips the
// vertices of a primitive that would fill nothing: they reach no pixel and change no state.
bool box_may_fill(const float lo[3], const float hi[3]);
// Whether box_may_fill may answer no at all: while pixels are drawn it never does, so callers
// need not bound their vertices.
bool boxes_may_be_skipped();
// Off, box_may_fill always answers yes, so every primitive's vertices are sent: for tests that
// compare the two. On at start; init leaves it as it is.
void set_bounds_skipping(bool on);

// ---- Pixel engine

enum class pixel_format { rgb8_z24, rgb565_z16 };
// The anti-aliased format is drawn like the other.
void set_pixel_format(pixel_format format);
enum class compare { never, less, equal, lequal, greater, nequal, gequal, always };
void set_depth_mode(bool compare_enable, compare fn, bool update);
// Depth tested before texturing (true) or after the alpha compare.
void set_depth_before_texture(bool before);
void set_color_update(bool on);
void set_alpha_update(bool on);
enum class blend_mode { none, blend, subtract };
// other_color is the destination colour for the source factor and the source colour
// for the destination factor. Subtract writes destination - source.
enum class blend_factor { zero, one, other_color, inv_other_color, src_alpha, inv_src_alpha, dst_alpha, inv_dst_alpha };
void set_blend_mode(blend_mode mode, blend_factor src, blend_factor dst);
enum class alpha_op { op_and, op_or, op_xor, op_xnor };
// A pixel is kept when (alpha fn0 ref0) op (alpha fn1 ref1).
void set_alpha_compare(compare fn0, std::uint8_t ref0, alpha_op op, compare fn1, std::uint8_t ref1);
enum class fog_type { none, linear, exponential, exponential_squared, reverse_exponential, reverse_exponential_squared };
// Accepted and never drawn.
void set_fog(fog_type type, float start, float end, float near, float far, color c);

// ---- Transform and clipping

// Depth range near..far maps the clip-space depth -1..0 (camera space looks down -z).
void set_viewport(float x, float y, float width, float height, float near, float far);
// The same for a field-rendered mode: the odd field (0) is drawn half a line higher.
void set_viewport_jitter(float x, float y, float width, float height, float near, float far, unsigned field);
void set_scissor(int x, int y, int width, int height);
enum class projection { perspective, orthographic };
void set_projection(const float m[4][4], projection kind);
// Row-major 3x4 matrices that multiply a column vector (x, y, z, 1).
void load_position_matrix(const float m[3][4], int slot);
void set_current_position_matrix(int slot);
// The normal matrix of a position matrix slot: n' = m x n. Normals, binormals and tangents
// go through it for lighting; texture coordinates are generated from them as given.
void load_normal_matrix(const float m[3][3], int slot);
// Texture matrices: 2x4 gives (s, t), 3x4 gives (s, t, q), of m x (u, v, 1, 1) for texture
// inputs and colours, m x (x, y, z, 1) for positions, normals, binormals and tangents.
void load_texture_matrix(const float m[2][4], int slot);
void load_texture_matrix_3x4(const float m[3][4], int slot);
constexpr int post_matrix_count = 4;
// A matrix applied after the texture matrix (and normalising): (s, t, q) = m x (s, t, q, 1).
void load_post_matrix(const float m[3][4], int slot);
enum class cull { none, front, back, all };
// Front faces wind clockwise on the screen.
void set_cull_mode(cull mode);

// ---- Vertices

enum attribute { attr_position, attr_normal, attr_color0, attr_color1, attr_tex0, attribute_count = attr_tex0 + 8 };
enum class attribute_input { none, direct, index8, index16 };
// rgbx8: four bytes of which the first three are red, green and blue; alpha is full.
enum class component { f32, s16, u16, s8, u8, rgba8, rgb8, rgbx8 };
void clear_vertex_description();
void set_vertex_description(attribute a, attribute_input input);
// How an attribute is stored in one of the eight vertex formats; frac is the number of
// fraction bits of an integer component. A normal of nine floats is the normal, binormal
// and tangent. Direct attributes are given as floats and colours; indexed ones are read
// from their arrays: positions three floats, normals three s16 or floats (or nine floats),
// colours RGBA8 or RGBX8, texture coordinates two s16 or floats.
void set_vertex_attribute_format(int format, attribute a, int components, component type, int frac);
// Where an indexed attribute's elements lie: element i at base + i * stride, in this
// machine's byte order. Indices are not checked against the array.
void set_array(attribute a, const void* base, int stride);

enum class primitive { quads, triangles, triangle_strip, triangle_fan };
// Begins count vertices. Each call gives the next described attribute of the vertex, in
// the order of the attribute enumeration; the vertex is complete with its last one.
void begin(primitive p, int format, int count);
void position(float x, float y, float z);
void normal(float x, float y, float z);
void normal_binormal_tangent(const float n[3], const float b[3], const float t[3]);
// Colours red in the most significant byte.
void color_rgba(std::uint32_t rgba);
void tex_coord(float s, float t);
// An indexed attribute: element i of its array.
void index16(std::uint16_t i);
// Arrays are read as their vertices are sent: there is no vertex cache to go stale.
inline void invalidate_vertex_cache() {}

// ---- Colour channels and texture coordinates

// Colour channels 0 and 1 each give a colour and an alpha for the stages; the first count
// of them are rasterised.
void set_channel_count(int count);
constexpr int light_count = 8;
// A hardware light: colour, position and direction in the space the normal matrix maps
// normals to, the angle attenuation a0 + a1 cos + a2 cos^2 of the angle between the
// light's direction and the way to the vertex, over the distance attenuation
// k0 + k1 d + k2 d^2.
struct light_object
{
  color c = {0, 0, 0, 0};
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, -1};
  float angle_atten[3] = {1, 0, 0};
  float distance_atten[3] = {1, 0, 0};
};
void load_light(const light_object& light, int slot);
// The colour or alpha parts of a channel, or both.
enum class channel { color0, alpha0, color1, alpha1, color0a0, color1a1 };
enum class channel_source { reg, vertex };
enum class diffuse_fn { none, clamp };
enum class attenuation_fn { none, spot };
// A channel with lighting gives material x (ambient + the sum over the lights of the mask
// of light colour x diffuse x attenuation), clamped; without, its material colour. The
// lights' bits are 1 << slot.
void set_channel_control(channel ch, bool lighting, channel_source ambient, channel_source material,
                         unsigned light_mask, diffuse_fn diffuse, attenuation_fn attenuation);
// The registers of channel 0 or 1.
void set_channel_ambient_color(int channel, color c);
void set_channel_material_color(int channel, color c);
enum class tex_gen_source { tex0, tex1, tex2, tex3, tex4, tex5, tex6, tex7, position, normal, binormal, tangent,
                            color0, color1 };
enum class tex_gen_type { mtx2x4, mtx3x4 };
constexpr int identity_matrix = -1;
// Texture coordinate coord comes from the source through a 2x4 texture matrix slot, or the
// identity.
void set_tex_coord_gen(int coord, tex_gen_source source, int matrix);
// The same through a matrix of either shape, then normalised when asked, then through a
// post matrix (or identity_matrix); a 3x4 result is divided by its q. The colour sources
// give the lit red and green of their channel, 0 to 1.
void set_tex_coord_gen(int coord, tex_gen_type type, tex_gen_source source, int matrix, bool normalize,
                       int post_matrix);
void set_tex_coord_gen_count(int count);

// ---- Textures

enum class wrap { clamp, repeat, mirror };
enum class filter { nearest, linear, nearest_mip_nearest, linear_mip_nearest, nearest_mip_linear, linear_mip_linear };

// A texture as the processor reads it: levels in memory in one of the formats of
// gx_texture.h. Indexed formats name the palette slot they read.
struct texture_object
{
  const void* pixels = nullptr;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t format = 0;
  wrap wrap_s = wrap::repeat;
  wrap wrap_t = wrap::repeat;
  bool mipmap = false;
  filter min_filter = filter::linear;
  filter mag_filter = filter::linear;
  float min_lod = 0.0f;
  float max_lod = 0.0f;
  float lod_bias = 0.0f;
  bool bias_clamp = false;
  bool edge_lod = false;
  int palette_slot = -1;
};

// Mipmapped objects read levels up to max_lod (set by set_texture_lod), at most 10.
void init_texture_object(texture_object* t, const void* pixels, int width, int height, unsigned format, wrap s,
                         wrap t_wrap, bool mipmap);
void init_texture_object_indexed(texture_object* t, const void* pixels, int width, int height, unsigned format, wrap s,
                                 wrap t_wrap, bool mipmap, int palette_slot);
void set_texture_lod(texture_object* t, filter min, filter mag, float min_lod, float max_lod, float bias,
                     bool bias_clamp, bool edge_lod);

struct palette_object
{
  const void* data = nullptr;
  std::uint8_t format = 0;
  std::uint16_t count = 0;
};
void init_palette_object(palette_object* p, const void* data, unsigned format, int count);
void load_palette(const palette_object* p, int slot);
void load_texture(const texture_object* t, int map);
// The texture units keep what they read; memory written since is seen again only after
// these. Texture copies forget what they overwrite themselves.
void invalidate_texture_cache();
void invalidate_texture_region(const void* start, std::size_t bytes);

// ---- Texture-environment stages

constexpr int no_tex_coord = -1;
constexpr int no_texture_map = -1;
enum class tev_channel { color0a0, color1a1, none };
void set_tev_stage_count(int count);
void set_tev_order(int stage, int coord, int map, tev_channel channel);
enum class tev_color_in { prev, prev_alpha, reg0, reg0_alpha, reg1, reg1_alpha, reg2, reg2_alpha,
                          tex, tex_alpha, ras, ras_alpha, one, half, konst, zero };
enum class tev_alpha_in { prev, reg0, reg1, reg2, tex, ras, konst, zero };
enum class tev_op { add, subtract };
enum class tev_bias { zero, add_half, sub_half };
enum class tev_scale { one, two, four, half };
enum class tev_register { prev, reg0, reg1, reg2 };
// Each stage computes d +- ((1 - c) a + c b) + bias, scaled, into its register; the
// pixel takes the last stage's result.
void set_tev_color_in(int stage, tev_color_in a, tev_color_in b, tev_color_in c, tev_color_in d);
void set_tev_alpha_in(int stage, tev_alpha_in a, tev_alpha_in b, tev_alpha_in c, tev_alpha_in d);
void set_tev_color_op(int stage, tev_op op, tev_bias bias, tev_scale scale, bool clamp, tev_register out);
void set_tev_alpha_op(int stage, tev_op op, tev_bias bias, tev_scale scale, bool clamp, tev_register out);
// The common forms: texture x rasterised (modulate), texture (replace), rasterised (pass),
// texture over rasterised by the texture's alpha (decal); alpha likewise.
enum class tev_preset { modulate, replace, pass_color, decal };
void set_tev_op(int stage, tev_preset preset);
// The registers' values when a pixel starts.
void set_tev_color(tev_register reg, color c);
void set_tev_konst_color(int konst, color c);
// The konst input of a stage: a fraction (one down to one eighth) or a constant register
// (whole, or one of its parts spread over every component).
enum class konst_sel { one, seven_eighths, three_quarters, five_eighths, half, three_eighths, quarter, eighth,
                       k0, k1, k2, k3, k0_r, k1_r, k2_r, k3_r, k0_g, k1_g, k2_g, k3_g, k0_b, k1_b, k2_b, k3_b,
                       k0_a, k1_a, k2_a, k3_a };
void set_tev_konst_color_sel(int stage, konst_sel sel);
void set_tev_konst_alpha_sel(int stage, konst_sel sel);

// ---- Copies out of the embedded frame buffer

void set_copy_clear(color c, std::uint32_t depth);
void set_display_copy_source(int x, int y, int width, int height);
void set_display_copy_destination(int width, int height);
// Returns the number of destination lines for the source height.
int set_display_copy_vertical_scale(float scale);
// The vertical filter weighs the line above (first two), the line itself (middle three)
// and the line below (last two), in 64ths; anti-aliasing is not drawn.
void set_copy_filter(bool antialias, const std::uint8_t sample_pattern[12][2], bool vertical_filter,
                     const std::uint8_t filter[7]);
// Writes the source as YUV422 (console/vi.h) with rows of the destination width rounded
// up to 16; a destination of size 0, or pixel drawing off, writes nothing. With clear, the
// source is then cleared to the copy-clear colour and depth, as the update masks allow.
void copy_display(void* dest, bool clear);
void set_texture_copy_source(int x, int y, int width, int height);
// Formats tex_rgb565, tex_rgba8 and copy_a8; a size of 0 only clears.
void set_texture_copy_destination(int width, int height, unsigned format);
// While pixel drawing is off, only a source that lies within the kept pixels is copied, and
// only to copy_a8 when they are kept for their alpha.
void copy_texture(void* dest, bool clear);

// ---- Completion

using draw_done_callback = void (*)();
draw_done_callback set_draw_done_callback(draw_done_callback cb);
// Everything given before is drawn: the callback runs now, on this thread.
void set_draw_done();

// Reading the frame buffer back.
color peek_color(int x, int y);
std::uint32_t peek_depth(int x, int y);

}
