/*
 * Holds the settings of a software graphics processor and moves pixels out of its frame buffer.
 * Setters write matrices, vertex layouts, lights, texture maps and combiner stages into the shared
 * `current`; begin() and the vertex calls then hand geometry to the detail layer, and the copies
 * carry pixels on to display or texture memory. A setting holds until it is changed, so whatever a
 * primitive or a copy uses must be set before it. Textures are decoded when they are loaded,
 * through a cache with its own lock; `current` and the frame buffers are used without one, and
 * begin() warns when the drawing thread is not the owner.
 */
#include "console/gx.h"

#include "console/debug_output.h"
#include "console/gx_state.h"
#include "console/vi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace console::gx {

namespace detail {

state current;
// Row by row from the top: pixel (x, y) is at y * efb_width + x, here and in `frame_depths`. A
// caller checks the position with inside_frame() or clips it first, since the index itself has no
// guard.
color frame_colors[efb_width * efb_height];
std::uint32_t frame_depths[efb_width * efb_height];
// While this is off, copy_display() stores nothing at its destination, though it still clears and
// still ends the frame, and box_may_fill() may rule boxes out.
bool pixel_drawing = true;
bool general_shading = false;
bool general_vertices = false;

}

using detail::clear_rect;
using detail::clip_rect;
using detail::current;
using detail::frame_colors;
using detail::frame_depths;

namespace {

// Decoded textures by where and how they lie in memory. What a texture copy or an
// invalidation of a region touches is dropped; after an invalidation of the whole cache an
// entry is kept while memory still holds the bytes it was decoded from. The whole cache
// goes when it grows past its budget.
using cache_key = std::tuple<const void*, int, int, unsigned, int, const void*, unsigned, int>;

// One decoded texture with a copy of the memory it came from, so that a later change of that
// memory can be told by comparing bytes.
struct cache_entry
{
  // Shared with the texture maps, so a map goes on sampling its texture after the entry has been
  // dropped from the cache.
  std::shared_ptr<const detail::decoded_texture> texture;
  // The texture's bytes, then its palette's.
  std::vector<unsigned char> source;
  // False after an invalidation of the whole cache: find_texture() must then compare `source` with
  // memory before it hands the texture out again.
  bool checked = true;
};

// `lock` guards the entries and the byte count. The generation is atomic because load_texture()
// reads it without the lock, to skip the lookup when nothing has changed.
struct texture_cache
{
  std::mutex lock;
  std::map<cache_key, cache_entry> entries;
  // Sum of the encoded sizes of the entries' textures; palettes and decoded texels are not
  // counted. What is added on insertion must be taken off by the same measure on removal, or the
  // budget drifts.
  std::size_t bytes = 0;
  // Moves on whenever an entry may be dropped or must be checked again, so that a map loaded
  // from an entry since knows the entry still answers its key.
  std::atomic<std::uint64_t> generation{1};
};

// What each map was last loaded with from the cache, and when.
struct map_load
{
  cache_key key;
  // Compared with the map's own pointer and never followed, so it may outlive the texture it
  // names.
  const detail::decoded_texture* texture = nullptr;
  std::uint64_t generation = 0;
};

// init() does not reset these. A map emptied by init() is still loaded anew, because
// load_texture() also asks that the map hold the very texture recorded here.
map_load map_loads[max_texture_maps];

// 64 MiB, measured as texture_cache::bytes counts.
constexpr std::size_t cache_budget = 64u << 20;

texture_cache& cache()
{
  static texture_cache c;
  return c;
}

// Drops each entry whose texels or palette overlap the `bytes` bytes from `start`, whether or not
// their contents changed. The sizes are worked out again from the key, which holds a count of
// levels where texture_size() is passed the last level, hence the - 1.
void forget_textures(const void* start, std::size_t bytes)
{
  texture_cache& c = cache();
  std::lock_guard guard(c.lock);
  const auto* lo = static_cast<const unsigned char*>(start);
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    const auto* p = static_cast<const unsigned char*>(std::get<0>(it->first));
    const std::size_t size = texture_size(std::get<1>(it->first), std::get<2>(it->first), std::get<3>(it->first),
                                          std::get<4>(it->first) - 1);
    const auto* pal = static_cast<const unsigned char*>(std::get<5>(it->first));
    const std::size_t pal_size = static_cast<std::size_t>(std::get<7>(it->first)) * 2;
    // Two half-open ranges overlap when each starts before the other ends. A 32-byte texture at
    // 100 covers 100 to 131, so a region starting at 132 leaves it alone and one starting at 131
    // drops it.
    const bool hit = (p < lo + bytes && lo < p + size) || (pal && pal < lo + bytes && lo < pal + pal_size);
    if (hit) {
      ++c.generation;
      c.bytes -= size;
      it = c.entries.erase(it);
    } else {
      ++it;
    }
  }
}

// The alpha of every colour when it is that one, else -1.
int uniform_alpha(const std::vector<color>& colors, int alpha)
{
  const bool uniform = alpha >= 0 && std::all_of(colors.begin(), colors.end(), [&](const color& c) { return c.a == alpha; });
  return uniform ? alpha : -1;
}

// Decodes `levels` levels, which lie one after another in memory, each halved in extent from the
// one before. The palette may be null for formats that use none.
std::shared_ptr<const detail::decoded_texture> decode(const texture_object& t, int levels, const palette_object* pal)
{
  auto out = std::make_shared<detail::decoded_texture>();
  const auto* data = static_cast<const unsigned char*>(t.pixels);
  int alpha = -1;
  for (int level = 0; level < levels; ++level) {
    const int w = level_extent(t.width, level);
    const int h = level_extent(t.height, level);
    std::vector<color> colors(static_cast<std::size_t>(w) * h);
    decode_level(data, w, h, t.format, pal ? static_cast<const unsigned char*>(pal->data) : nullptr,
                 pal ? pal->count : 0, pal ? pal->format : 0, colors.data());
    // The word after the last texel: filtering reads each texel with the one after it,
    // weighing that one 0 at the level's right edge.
    detail::decoded_texture::level l{w, h, std::vector<std::uint64_t>(colors.size() + 1)};
    std::transform(colors.begin(), colors.end(), l.texels.begin(), detail::spread_color);
    // The first texel of level 0 proposes the alpha and every later level must agree with it. If
    // level 0 is all 255 and level 1 holds a 128, the result becomes -1 and stays so, as
    // uniform_alpha() never accepts a negative candidate.
    alpha = uniform_alpha(colors, level == 0 ? (colors.empty() ? -1 : colors[0].a) : alpha);
    data += level_size(w, h, t.format);
    out->levels.push_back(std::move(l));
  }
  out->alpha = alpha;
  return out;
}

// The number of levels to decode: no more than the size allows, down to 1 by 1, and no more than
// max_lod can reach. A 64 by 16 texture has 7 levels; with max_lod 2.5 only floor(2.5) + 1 = 3 are
// decoded.
int level_count(const texture_object& t)
{
  if (!t.mipmap)
    return 1;
  int available = 1;
  while ((t.width >> available) > 0 || (t.height >> available) > 0)
    ++available;
  const int asked = static_cast<int>(std::floor(std::clamp(t.max_lod, 0.0f, 10.0f))) + 1;
  return std::min(available, asked);
}

// The palette now in the texture's slot, or null when the format needs none or the slot is out of
// range. It points into `current`, so a later load_palette() changes what it shows.
const palette_object* palette_of(const texture_object& t)
{
  if (uses_palette(t.format) && t.palette_slot >= 0 && t.palette_slot < palette_slot_count)
    return &current.palettes[t.palette_slot];
  return nullptr;
}

// Everything the decoded texels depend on besides the bytes in memory. Wrapping and filters are
// left out, so textures differing only in those share one entry; max_lod counts only through the
// number of levels.
cache_key key_of(const texture_object& t)
{
  const palette_object* pal = palette_of(t);
  return {t.pixels, t.width, t.height, t.format, level_count(t), pal ? pal->data : nullptr, pal ? pal->format : 0u,
          pal ? pal->count : 0};
}

// Returns the cached decoding of a texture, or decodes it and stores it. The lock is held
// throughout, decoding included, so two threads cannot decode the same key at once. `key` must be
// key_of(t) with the palettes unchanged since, because the palette is looked up again here.
std::shared_ptr<const detail::decoded_texture> find_texture(const texture_object& t, const cache_key& key)
{
  const palette_object* pal = palette_of(t);
  const int levels = std::get<4>(key);
  texture_cache& c = cache();
  std::lock_guard guard(c.lock);
  const std::size_t size = texture_size(t.width, t.height, t.format, levels - 1);
  const auto* pixels = static_cast<const unsigned char*>(t.pixels);
  const auto* pal_bytes = pal ? static_cast<const unsigned char*>(pal->data) : nullptr;
  const std::size_t pal_size = pal_bytes ? std::size_t{pal->count} * 2 : 0;
  auto found = c.entries.find(key);
  if (found != c.entries.end()) {
    cache_entry& e = found->second;
    // `source` holds `size` bytes of texels and then the palette, so the palette's copy starts
    // here. Without a palette both ranges compared are empty and count as equal.
    const unsigned char* kept_palette = e.source.data() + size;
    if (e.checked || (std::equal(pixels, pixels + size, e.source.data()) &&
                      std::equal(pal_bytes, pal_bytes + pal_size, kept_palette))) {
      // The bytes have just been compared, so later lookups can skip the comparison until the next
      // invalidation.
      e.checked = true;
      return e.texture;
    }
    // Memory has changed since the decoding. Moving the generation on also sends other maps that
    // were loaded from this entry back to the cache at their next load.
    ++c.generation;
    c.bytes -= size;
    c.entries.erase(found);
  }
  // Checked before the new texture is added. Textures still loaded in maps survive the clearing
  // through their shared pointers, and a texture larger than the whole budget is still stored,
  // alone.
  if (c.bytes + size > cache_budget) {
    ++c.generation;
    c.entries.clear();
    c.bytes = 0;
  }
  cache_entry e{decode(t, levels, pal), std::vector<unsigned char>(pixels, pixels + size)};
  e.source.insert(e.source.end(), pal_bytes, pal_bytes + pal_size);
  const auto decoded = e.texture;
  c.entries.emplace(key, std::move(e));
  c.bytes += size;
  return decoded;
}

// Brings an index into 0 to count - 1, so a setter given a bad slot changes the nearest one
// instead of writing outside its array: with count 8, 9 becomes 7 and -1 becomes 0. `count` must
// be at least 1.
int index_of(int value, int count)
{
  return std::clamp(value, 0, count - 1);
}

bool inside_frame(int x, int y)
{
  return x >= 0 && y >= 0 && x < efb_width && y < efb_height;
}

// The seven weights fall on three lines: 0 and 1 on the line above, 2 to 4 on the line itself, 5
// and 6 on the line below. 64 stands for a whole, so a line is unchanged when its own weights sum
// to 64 and the others to 0.
bool identity_filter(const std::uint8_t f[7])
{
  return f[0] + f[1] == 0 && f[5] + f[6] == 0 && f[2] + f[3] + f[4] == 64;
}

// One source line through the vertical filter: the frame buffer's own line where the filter
// leaves it as it is, else `scratch` filled with the filtered line.
const color* filtered_line(int y, int top, int bottom, int x0, int width, color* scratch)
{
  const std::uint8_t* f = current.vertical_filter;
  const color* line = &frame_colors[y * efb_width];
  if (identity_filter(f))
    return line + x0;
  // At the edges of the source the line itself stands in for its missing neighbour, so pixels
  // outside `top` to `bottom` never bleed into the copy.
  const color* above = &frame_colors[std::max(y - 1, top) * efb_width];
  const color* below = &frame_colors[std::min(y + 1, bottom - 1) * efb_width];
  const int wa = f[0] + f[1], wm = f[2] + f[3] + f[4], wb = f[5] + f[6];
  // Adding 32 before the shift by 6 rounds to nearest: 255 at weight 32 between two black lines
  // gives (8160 + 32) >> 6 = 128. The cap at 255 is for weights that sum to more than 64.
  auto part = [&](int a, int m, int b) { return static_cast<std::uint8_t>(std::min(255, (a * wa + m * wm + b * wb + 32) >> 6)); };
  for (int i = 0; i < width; ++i) {
    const color a = above[x0 + i], m = line[x0 + i], b = below[x0 + i];
    // The colour parts are filtered; alpha is taken from the line itself.
    scratch[i] = {part(a.r, m.r, b.r), part(a.g, m.g, b.g), part(a.b, m.b, b.b), m.a};
  }
  return scratch;
}

}

void init(void*, std::size_t)
{
  detail::state& s = current;
  // The state is destroyed and built again in the same storage, so every field returns to its
  // default and references to `current` stay usable. What must start otherwise is set after this.
  s.~state();
  new (&s) detail::state;
  s.owner = std::this_thread::get_id();
  // Only the diagonals are written in these loops; the other elements keep what a fresh state
  // gives them.
  for (auto& m : s.position_matrices)
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
  for (auto& m : s.normal_matrices)
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
  for (auto& m : s.texture_matrices)
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
  for (auto& m : s.post_matrices)
    m[0][0] = m[1][1] = m[2][2] = 1.0f;
  s.projection_matrix[0][0] = s.projection_matrix[1][1] = s.projection_matrix[3][3] = 1.0f;
  s.projection_matrix[2][2] = -1.0f;
  s.projection_matrix[2][3] = -1.0f;
  std::fill(std::begin(frame_colors), std::end(frame_colors), color{0, 0, 0, 0});
  std::fill(std::begin(frame_depths), std::end(frame_depths), max_depth);
  detail::drop_clears();
  // The cache outlives the reset: its entries are only marked for checking, and are used again if
  // their bytes still match.
  invalidate_texture_cache();
}

void claim_for_current_thread()
{
  current.owner = std::this_thread::get_id();
}

void set_pixel_drawing(bool on)
{
  // Turning drawing on only sets the flag, while turning it off goes through the detail layer.
  if (on)
    detail::pixel_drawing = true;
  else
    detail::stop_drawing();
}

void set_general_shading(bool on)
{
  detail::general_shading = on;
}

void keep_pixels(int x, int y, int width, int height, kept_parts parts)
{
  const int rect[4] = {x, y, width, height};
  detail::keep_rect(rect, parts == kept_parts::alpha);
}

void release_kept_pixels() { detail::forget_kept(); }

namespace {
bool bounds_skipping = true;
}

void set_bounds_skipping(bool on) { bounds_skipping = on; }

bool boxes_may_be_skipped() { return !detail::pixel_drawing && bounds_skipping; }

// Tells whether anything drawn inside the box from `lo` to `hi`, in model space, could reach a
// pixel that matters. False is a promise that it cannot; every doubtful case answers true. It uses
// the current position matrix, projection, viewport and scissor, so these must already be the ones
// the drawing will use.
bool box_may_fill(const float lo[3], const float hi[3])
{
  if (!boxes_may_be_skipped())
    return true;
  // The pixels a primitive may fill: the kept ones within the scissor.
  const int* sc = current.scissor;
  // `scissor` is a corner and a size, while `kept` holds two corners. A scissor at x 100 of width
  // 200 and kept columns from 250 to 400 leave 250 to 300.
  const int fill_x0 = std::max({sc[0], detail::kept[0], 0}), fill_y0 = std::max({sc[1], detail::kept[1], 0});
  const int fill_x1 = std::min({sc[0] + sc[2], detail::kept[2], efb_width});
  const int fill_y1 = std::min({sc[1] + sc[3], detail::kept[3], efb_height});
  if (fill_x0 >= fill_x1 || fill_y0 >= fill_y1)
    return false;
  // The box in eye space, widened to a box along its axes: its centre moved, its half sides
  // summed over the matrix's parts.
  const float (*m)[4] = current.position_matrices[current.current_position_matrix];
  double centre[3], half[3];
  for (int r = 0; r < 3; ++r) {
    centre[r] = m[r][3];
    half[r] = 0.0;
    // Taking the absolute value of each coefficient keeps the half side positive under mirroring.
    // Along one axis, -1 to 3 under a factor of -2 and a shift of 5 has centre 5 - 2 * 1 = 3 and
    // half side 2 * 2 = 4, hence -1 to 7.
    for (int k = 0; k < 3; ++k) {
      centre[r] += static_cast<double>(m[r][k]) * (0.5 * (static_cast<double>(lo[k]) + hi[k]));
      half[r] += std::fabs(static_cast<double>(m[r][k])) * (0.5 * (static_cast<double>(hi[k]) - lo[k]));
    }
  }
  const float (*pm)[4] = current.projection_matrix;
  const float* vp = current.viewport;
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  // Orthographic: the picture of the box is the box carried the same way again.
  const bool flat = pm[3][0] == 0.0f && pm[3][1] == 0.0f && pm[3][2] == 0.0f && pm[3][3] == 1.0f;
  for (int r = 0; r < 2 && flat; ++r) {
    double c = pm[r][3], h = 0.0;
    for (int k = 0; k < 3; ++k) {
      c += pm[r][k] * centre[k];
      h += std::fabs(static_cast<double>(pm[r][k])) * half[k];
    }
    const double scale = (r == 0 ? vp[2] : -vp[3]) * 0.5;
    const double origin = r == 0 ? vp[0] + vp[2] * 0.5 : vp[1] + vp[3] * 0.5;
    const double at = origin + scale * c, reach = std::fabs(scale) * h;
    (r == 0 ? x0 : y0) = at - reach;
    (r == 0 ? x1 : y1) = at + reach;
  }
  // Elsewhere, where w stays above 0, x / w and y / w are at their extremes at the corners.
  for (int corner = 0; corner < 8 && !flat; ++corner) {
    double eye[3];
    // Each bit of `corner` picks a side on one axis: corner 5, binary 101, is the high side in x
    // and z and the low side in y.
    for (int r = 0; r < 3; ++r)
      eye[r] = centre[r] + ((corner >> r) & 1 ? half[r] : -half[r]);
    // Element 2, the depth, is left unset, as only x, y and w are needed to place the corner on
    // the picture.
    double clip[4];
    for (int r : {0, 1, 3})
      clip[r] = pm[r][0] * eye[0] + pm[r][1] * eye[1] + pm[r][2] * eye[2] + pm[r][3];
    // A corner at or behind the eye's plane leaves the box's picture unbounded.
    if (!(clip[3] > 1e-6))
      return true;
    const double sx = vp[0] + vp[2] * 0.5 * (1.0 + clip[0] / clip[3]);
    const double sy = vp[1] + vp[3] * 0.5 * (1.0 - clip[1] / clip[3]);
    if (!std::isfinite(sx) || !std::isfinite(sy))
      return true;
    x0 = std::min(x0, sx);
    x1 = std::max(x1, sx);
    y0 = std::min(y0, sy);
    y1 = std::max(y1, sy);
  }
  // A matrix or viewport holding infinities or NaN gives no usable bounds, so the box counts as
  // visible.
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
    return true;
  // Wide of any rounding of the rasterizer's own positions.
  constexpr double margin = 2.0;
  // The two rectangles meet when they overlap in both x and y. With the fill area starting at 100,
  // a box ending at 98.5 still counts, since 98.5 + 2 reaches it, and one ending at 97 does not.
  return x1 + margin >= fill_x0 && x0 - margin <= fill_x1 && y1 + margin >= fill_y0 && y0 - margin <= fill_y1;
}

void set_pixel_format(pixel_format) {}

void set_depth_mode(bool compare_enable, compare fn, bool update)
{
  current.depth_compare = compare_enable;
  current.depth_fn = fn;
  current.depth_update = update;
}

void set_depth_before_texture(bool before) { current.depth_before_texture = before; }
void set_color_update(bool on) { current.color_update = on; }
void set_alpha_update(bool on) { current.alpha_update = on; }

void set_blend_mode(blend_mode mode, blend_factor src, blend_factor dst)
{
  current.blend = mode;
  current.blend_src = src;
  current.blend_dst = dst;
}

void set_alpha_compare(compare fn0, std::uint8_t ref0, alpha_op op, compare fn1, std::uint8_t ref1)
{
  current.alpha_fn0 = fn0;
  current.alpha_ref0 = ref0;
  current.alpha_combine = op;
  current.alpha_fn1 = fn1;
  current.alpha_ref1 = ref1;
}

void set_fog(fog_type, float, float, float, float, color) {}

void set_viewport(float x, float y, float width, float height, float near, float far)
{
  const float v[6] = {x, y, width, height, near, far};
  std::copy(v, v + 6, current.viewport);
}

void set_viewport_jitter(float x, float y, float width, float height, float near, float far, unsigned field)
{
  // Field 0 is drawn half a line higher than the other, so y 0 becomes -0.5.
  set_viewport(x, field == 0 ? y - 0.5f : y, width, height, near, far);
}

void set_scissor(int x, int y, int width, int height)
{
  const int v[4] = {x, y, width, height};
  std::copy(v, v + 4, current.scissor);
}

// The projection type is not stored; box_may_fill() tells an orthographic matrix by its last row,
// 0 0 0 1.
void set_projection(const float m[4][4], projection)
{
  std::memcpy(current.projection_matrix, m, sizeof current.projection_matrix);
}

void load_position_matrix(const float m[3][4], int slot)
{
  std::memcpy(current.position_matrices[index_of(slot, position_matrix_count)], m, sizeof(float[3][4]));
}

void set_current_position_matrix(int slot) { current.current_position_matrix = index_of(slot, position_matrix_count); }

void load_normal_matrix(const float m[3][3], int slot)
{
  std::memcpy(current.normal_matrices[index_of(slot, position_matrix_count)], m, sizeof(float[3][3]));
}

void load_texture_matrix(const float m[2][4], int slot)
{
  float (*t)[4] = current.texture_matrices[index_of(slot, texture_matrix_count)];
  std::memcpy(t, m, sizeof(float[2][4]));
  // The slot has three rows, so the third is set to pass the third coordinate through; otherwise a
  // 3x4 matrix loaded there earlier would leave its last row behind.
  const float last[4] = {0, 0, 1, 0};
  std::copy(last, last + 4, t[2]);
}

void load_texture_matrix_3x4(const float m[3][4], int slot)
{
  std::memcpy(current.texture_matrices[index_of(slot, texture_matrix_count)], m, sizeof(float[3][4]));
}

void load_post_matrix(const float m[3][4], int slot)
{
  std::memcpy(current.post_matrices[index_of(slot, post_matrix_count)], m, sizeof(float[3][4]));
}

void set_cull_mode(cull mode) { current.cull_mode = mode; }

void clear_vertex_description()
{
  std::fill(std::begin(current.description), std::end(current.description), attribute_input::none);
}

void set_vertex_description(attribute a, attribute_input input)
{
  current.description[index_of(a, attribute_count)] = input;
}

void set_vertex_attribute_format(int format, attribute a, int components, component type, int frac)
{
  current.formats[index_of(format, 8)][index_of(a, attribute_count)] = {components, type, frac};
}

void set_array(attribute a, const void* base, int stride)
{
  // Only the address and stride are kept, so the array must stay in place for as long as vertices
  // are drawn from it by index.
  current.arrays[index_of(a, attribute_count)] = {static_cast<const unsigned char*>(base), stride};
}

void begin(primitive p, int format, int count)
{
  // Drawing goes ahead on the wrong thread all the same; the flag keeps the message from being
  // repeated for every primitive.
  if (current.owner.load() != std::this_thread::get_id() && !current.warned_thread) {
    current.warned_thread = true;
    debug_output::print("gx: drawing on a thread that has not claimed the graphics processor\n");
  }
  detail::ready_pixels(current.scissor);
  detail::begin_primitive(p, index_of(format, 8), count);
}

// The vertex calls pass on only values and their number, and this one does exactly what normal()
// does. What a value means therefore follows from its place in the sequence, not from the function
// called.
void position(float x, float y, float z)
{
  const float v[3] = {x, y, z};
  detail::vertex_values(v, 3);
}

void normal(float x, float y, float z)
{
  const float v[3] = {x, y, z};
  detail::vertex_values(v, 3);
}

void normal_binormal_tangent(const float n[3], const float b[3], const float t[3])
{
  const float v[9] = {n[0], n[1], n[2], b[0], b[1], b[2], t[0], t[1], t[2]};
  detail::vertex_values(v, 9);
}

void color_rgba(std::uint32_t rgba) { detail::vertex_color_value(rgba); }

void tex_coord(float s, float t)
{
  const float v[2] = {s, t};
  detail::vertex_values(v, 2);
}

void index16(std::uint16_t i) { detail::vertex_index(i); }

void set_channel_count(int count) { current.channel_count = std::clamp(count, 0, 2); }

void load_light(const light_object& light, int slot) { current.lights[index_of(slot, light_count)] = light; }

void set_channel_control(channel ch, bool lighting, channel_source ambient, channel_source material,
                         unsigned light_mask, diffuse_fn diffuse, attenuation_fn attenuation)
{
  const detail::channel_control c{lighting, ambient, material, light_mask & 0xFFu, diffuse, attenuation};
  // The two combined channels each set a pair of entries, 0 and 1 or 2 and 3. Any other channel is
  // used directly as an index, so its value must lie within the array.
  switch (ch) {
  case channel::color0a0:
    current.channels[0] = current.channels[1] = c;
    break;
  case channel::color1a1:
    current.channels[2] = current.channels[3] = c;
    break;
  default:
    current.channels[static_cast<int>(ch)] = c;
    break;
  }
}

void set_channel_ambient_color(int channel, color c) { current.ambient_color[index_of(channel, 2)] = c; }
void set_channel_material_color(int channel, color c) { current.material_color[index_of(channel, 2)] = c; }

void set_tex_coord_gen(int coord, tex_gen_source source, int matrix)
{
  set_tex_coord_gen(coord, tex_gen_type::mtx2x4, source, matrix, false, identity_matrix);
}

void set_tex_coord_gen(int coord, tex_gen_type type, tex_gen_source source, int matrix, bool normalize,
                       int post_matrix)
{
  // `identity_matrix` is a marker and not a slot, so it is let through before clamping, which
  // could turn it into the number of a real matrix.
  current.tex_gens[index_of(coord, max_tex_coords)] = {
      type, source, matrix == identity_matrix ? identity_matrix : index_of(matrix, texture_matrix_count), normalize,
      post_matrix == identity_matrix ? identity_matrix : index_of(post_matrix, post_matrix_count)};
}

void set_tex_coord_gen_count(int count) { current.tex_gen_count = std::clamp(count, 0, max_tex_coords); }

// Resets the whole object, so set_texture_lod() and the palette slot must come after it. Only the
// address of the pixels is stored. Sizes are held to at least 1, and the default max_lod of 10
// lets a mipmapped texture use up to 11 levels.
void init_texture_object(texture_object* t, const void* pixels, int width, int height, unsigned format, wrap s,
                         wrap t_wrap, bool mipmap)
{
  *t = texture_object{};
  t->pixels = pixels;
  t->width = static_cast<std::uint16_t>(std::clamp(width, 1, max_texture_size));
  t->height = static_cast<std::uint16_t>(std::clamp(height, 1, max_texture_size));
  t->format = static_cast<std::uint8_t>(format);
  t->wrap_s = s;
  t->wrap_t = t_wrap;
  t->mipmap = mipmap;
  t->min_filter = mipmap ? filter::linear_mip_linear : filter::linear;
  t->max_lod = mipmap ? 10.0f : 0.0f;
}

void init_texture_object_indexed(texture_object* t, const void* pixels, int width, int height, unsigned format, wrap s,
                                 wrap t_wrap, bool mipmap, int palette_slot)
{
  init_texture_object(t, pixels, width, height, format, s, t_wrap, mipmap);
  t->palette_slot = index_of(palette_slot, palette_slot_count);
}

void set_texture_lod(texture_object* t, filter min, filter mag, float min_lod, float max_lod, float bias,
                     bool bias_clamp, bool edge_lod)
{
  t->min_filter = min;
  t->mag_filter = mag;
  t->min_lod = min_lod;
  // For a mipmapped texture this also limits how many levels are decoded, and so takes part in the
  // cache key.
  t->max_lod = max_lod;
  t->lod_bias = bias;
  t->bias_clamp = bias_clamp;
  t->edge_lod = edge_lod;
}

void init_palette_object(palette_object* p, const void* data, unsigned format, int count)
{
  p->data = data;
  p->format = static_cast<std::uint8_t>(format);
  p->count = static_cast<std::uint16_t>(std::clamp(count, 0, 16384));
}

// Copies the description, not the palette's bytes. Maps already loaded keep the colours they were
// decoded with; a texture must be loaded again to take up the new palette.
void load_palette(const palette_object* p, int slot) { current.palettes[index_of(slot, palette_slot_count)] = *p; }

void load_texture(const texture_object* t, int map)
{
  const int slot = index_of(map, max_texture_maps);
  detail::sampler& s = current.maps[slot];
  // A texture that cannot be decoded empties the map and leaves its sampling settings as they
  // were.
  if (!t->pixels || !is_texture_format(t->format)) {
    s.texture.reset();
    return;
  }
  // The map holds the entry the cache would find again: nothing dropped or unchecked it since.
  const cache_key key = key_of(*t);
  map_load& last = map_loads[slot];
  // Read before the lookup, so that an invalidation arriving during it leaves an older number in
  // `last` and the next load asks the cache again.
  const std::uint64_t generation = cache().generation.load();
  if (!(s.texture && s.texture.get() == last.texture && last.generation == generation && last.key == key)) {
    s.texture = find_texture(*t, key);
    last = {key, s.texture.get(), generation};
  }
  s.wrap_s = t->wrap_s;
  s.wrap_t = t->wrap_t;
  s.min_filter = t->min_filter;
  s.mag_filter = t->mag_filter;
  s.min_lod = t->min_lod;
  // Keeps the sampler within the decoded levels: a max_lod of 2.5 decodes 3 levels, numbered 0 to
  // 2, and is lowered to 2. The texture is never null here, so its level count can be read.
  s.max_lod = std::min(t->max_lod, static_cast<float>(s.texture->levels.size() - 1));
  s.lod_bias = t->lod_bias;
}

// Drops nothing: each entry must prove itself against memory at its next use. The new generation
// is what makes load_texture() go back to the cache for textures its maps already hold.
void invalidate_texture_cache()
{
  texture_cache& c = cache();
  std::lock_guard guard(c.lock);
  ++c.generation;
  for (auto& entry : c.entries)
    entry.second.checked = false;
}

void invalidate_texture_region(const void* start, std::size_t bytes) { forget_textures(start, bytes); }

void set_tev_stage_count(int count) { current.stage_count = std::clamp(count, 1, max_tev_stages); }

void set_tev_order(int stage, int coord, int map, tev_channel channel)
{
  detail::tev_stage& s = current.stages[index_of(stage, max_tev_stages)];
  // As with the matrices, the markers for no coordinate and no map are kept apart from clamping,
  // so that they do not select a real one.
  s.coord = coord == no_tex_coord ? no_tex_coord : index_of(coord, max_tex_coords);
  s.map = map == no_texture_map ? no_texture_map : index_of(map, max_texture_maps);
  s.channel = channel;
}

void set_tev_color_in(int stage, tev_color_in a, tev_color_in b, tev_color_in c, tev_color_in d)
{
  detail::tev_stage& s = current.stages[index_of(stage, max_tev_stages)];
  s.color_in[0] = a;
  s.color_in[1] = b;
  s.color_in[2] = c;
  s.color_in[3] = d;
}

void set_tev_alpha_in(int stage, tev_alpha_in a, tev_alpha_in b, tev_alpha_in c, tev_alpha_in d)
{
  detail::tev_stage& s = current.stages[index_of(stage, max_tev_stages)];
  s.alpha_in[0] = a;
  s.alpha_in[1] = b;
  s.alpha_in[2] = c;
  s.alpha_in[3] = d;
}

void set_tev_color_op(int stage, tev_op op, tev_bias bias, tev_scale scale, bool clamp, tev_register out)
{
  detail::tev_stage& s = current.stages[index_of(stage, max_tev_stages)];
  s.color_op = op;
  s.color_bias = bias;
  s.color_scale = scale;
  s.color_clamp = clamp;
  s.color_out = out;
}

void set_tev_alpha_op(int stage, tev_op op, tev_bias bias, tev_scale scale, bool clamp, tev_register out)
{
  detail::tev_stage& s = current.stages[index_of(stage, max_tev_stages)];
  s.alpha_op = op;
  s.alpha_bias = bias;
  s.alpha_scale = scale;
  s.alpha_clamp = clamp;
  s.alpha_out = out;
}

void set_tev_op(int stage, tev_preset preset)
{
  using ci = tev_color_in;
  using ai = tev_alpha_in;
  // A stage adds d to a blend from a to b by c. Modulate thus gives texture times raster colour,
  // replace and pass_color put one input through as d, and decal blends from raster to texture by
  // the texture's alpha: at 0.25, three quarters raster and one quarter texture.
  switch (preset) {
  case tev_preset::modulate:
    set_tev_color_in(stage, ci::zero, ci::tex, ci::ras, ci::zero);
    set_tev_alpha_in(stage, ai::zero, ai::tex, ai::ras, ai::zero);
    break;
  case tev_preset::replace:
    set_tev_color_in(stage, ci::zero, ci::zero, ci::zero, ci::tex);
    set_tev_alpha_in(stage, ai::zero, ai::zero, ai::zero, ai::tex);
    break;
  case tev_preset::pass_color:
    set_tev_color_in(stage, ci::zero, ci::zero, ci::zero, ci::ras);
    set_tev_alpha_in(stage, ai::zero, ai::zero, ai::zero, ai::ras);
    break;
  case tev_preset::decal:
    set_tev_color_in(stage, ci::ras, ci::tex, ci::tex_alpha, ci::zero);
    set_tev_alpha_in(stage, ai::zero, ai::zero, ai::zero, ai::ras);
    break;
  }
  // All presets share a plain clamped sum written to `prev`, which also undoes any bias, scale or
  // output register set for the stage before.
  set_tev_color_op(stage, tev_op::add, tev_bias::zero, tev_scale::one, true, tev_register::prev);
  set_tev_alpha_op(stage, tev_op::add, tev_bias::zero, tev_scale::one, true, tev_register::prev);
}

void set_tev_color(tev_register reg, color c) { current.registers[static_cast<int>(reg)] = c; }
void set_tev_konst_color(int konst, color c) { current.konst[index_of(konst, 4)] = c; }
void set_tev_konst_color_sel(int stage, konst_sel sel) { current.stages[index_of(stage, max_tev_stages)].konst_color = sel; }
void set_tev_konst_alpha_sel(int stage, konst_sel sel) { current.stages[index_of(stage, max_tev_stages)].konst_alpha = sel; }

void set_copy_clear(color c, std::uint32_t depth)
{
  current.clear_color = c;
  // Masked and not clamped, so a larger depth loses its upper bits instead of becoming the
  // farthest one.
  current.clear_depth = depth & max_depth;
}

void set_display_copy_source(int x, int y, int width, int height)
{
  const int v[4] = {x, y, width, height};
  std::copy(v, v + 4, current.display_source);
}

void set_display_copy_destination(int width, int height)
{
  // A destination with no width or height makes copy_display() only clear, so negative sizes are
  // brought to 0.
  current.display_destination[0] = std::max(width, 0);
  current.display_destination[1] = std::max(height, 0);
}

int set_display_copy_vertical_scale(float scale)
{
  // Returns the number of output lines, truncated: 240 source lines at 2.0 give 480. The source
  // must be set first. copy_display() stretches by the source and destination heights, so the
  // result takes effect once it is given as the destination height.
  current.vertical_scale = scale > 0.0f ? scale : 1.0f;
  return static_cast<int>(static_cast<float>(current.display_source[3]) * current.vertical_scale);
}

void set_copy_filter(bool, const std::uint8_t[12][2], bool vertical_filter, const std::uint8_t filter[7])
{
  // The middle weights sum to 64, which identity_filter() recognises, so lines are then copied
  // straight from the frame buffer. `filter` is not read when the vertical filter is off.
  static constexpr std::uint8_t identity[7] = {0, 0, 21, 22, 21, 0, 0};
  std::copy(vertical_filter ? filter : identity, (vertical_filter ? filter : identity) + 7, current.vertical_filter);
}

void copy_display(void* dest, bool clear)
{
  int x0, y0, x1, y1;
  clip_rect(current.display_source, x0, y0, x1, y1);
  const int dw = current.display_destination[0];
  const int dh = current.display_destination[1];
  // A copy to memory ends a frame; one to nowhere only clears.
  const bool frame_end = dest && dw > 0 && dh > 0;
  if (frame_end && x1 > x0 && y1 > y0 && detail::pixel_drawing) {
    detail::ready_pixels(current.display_source);
    const int stride = vi::xfb_stride(dw);
    // Lines are never stretched sideways: a wider destination gets only as many pixels as the
    // clipped source has, though the stride still follows the full width.
    const int width = std::min(dw, x1 - x0);
    std::vector<color> scratch(static_cast<std::size_t>(width));
    auto* out = static_cast<unsigned char*>(dest);
    for (int row = 0; row < dh; ++row) {
      const int sy = y0 + std::min(row * (y1 - y0) / dh, y1 - y0 - 1);
      const color* line = filtered_line(sy, y0, y1, x0, width, scratch.data());
      static_assert(sizeof(color) == 4, "a line of colours is read as R G B A bytes");
      vi::put_pixel_row(out + static_cast<std::size_t>(row) * stride, reinterpret_cast<const unsigned char*>(line), width);
    }
  }
  // Comes after the copy, which needs the pixels as they were drawn.
  if (clear)
    clear_rect(current.display_source);
  // The kept area lasts for one frame, so keep_pixels() must be called again for the next.
  if (frame_end)
    detail::forget_kept();
}

void set_texture_copy_source(int x, int y, int width, int height)
{
  const int v[4] = {x, y, width, height};
  std::copy(v, v + 4, current.texture_source);
}

void set_texture_copy_destination(int width, int height, unsigned format)
{
  current.texture_destination[0] = std::clamp(width, 0, max_texture_size);
  current.texture_destination[1] = std::clamp(height, 0, max_texture_size);
  current.texture_copy_format = format;
}

void copy_texture(void* dest, bool clear)
{
  const int w = current.texture_destination[0];
  const int h = current.texture_destination[1];
  const unsigned format = current.texture_copy_format;
  // Any other format writes nothing to memory, but the clearing asked for still happens.
  const bool known = format == tex_rgb565 || format == tex_rgba8 || format == copy_a8;
  if (dest && w > 0 && h > 0 && known && detail::within_kept(current.texture_source, format == copy_a8)) {
    const int* src = current.texture_source;
    // A source side below 1 is read as 1, the same as in the column and row sums below, so the
    // area made ready covers the pixels they pick.
    const int read[4] = {src[0], src[1], std::max(src[2], 1), std::max(src[3], 1)};
    detail::ready_pixels(read);
    std::vector<color> texels(static_cast<std::size_t>(w) * h);
    // The source column of each texel column, worked out once for all rows.
    std::vector<int> columns(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
      columns[static_cast<std::size_t>(x)] = src[0] + x * std::max(src[2], 1) / w;
    for (int y = 0; y < h; ++y) {
      // The nearest source pixel is taken, with no averaging: 8 columns into 4 texels read columns
      // 0, 2, 4 and 6, and rows go the same way. Positions outside the frame give transparent
      // black.
      const int sy = src[1] + y * std::max(src[3], 1) / h;
      color* out = &texels[static_cast<std::size_t>(y) * w];
      for (int x = 0; x < w; ++x) {
        const int sx = columns[static_cast<std::size_t>(x)];
        out[x] = inside_frame(sx, sy) ? frame_colors[sy * efb_width + sx] : color{0, 0, 0, 0};
      }
    }
    encode_level(texels.data(), w, h, format, static_cast<unsigned char*>(dest));
    // Entries decoded from this memory are now stale, and one already checked would be handed out
    // without comparing its bytes. Only one level is written, so one level's size is enough.
    forget_textures(dest, level_size(w, h, format));
  }
  if (clear)
    clear_rect(current.texture_source);
}

// Returns the callback it replaces, so that a caller can put it back.
draw_done_callback set_draw_done_callback(draw_done_callback cb)
{
  const draw_done_callback old = current.draw_done;
  current.draw_done = cb;
  return old;
}

void set_draw_done()
{
  // The callback runs on the calling thread, before set_draw_done() returns.
  if (current.draw_done)
    current.draw_done();
}

color peek_color(int x, int y)
{
  // Clears are settled before the buffer is read, as in peek_depth(). Outside the frame the
  // answers are transparent black and max_depth, the values init() fills the buffers with.
  detail::settle_clears();
  return inside_frame(x, y) ? frame_colors[y * efb_width + x] : color{0, 0, 0, 0};
}

std::uint32_t peek_depth(int x, int y)
{
  detail::settle_clears();
  return inside_frame(x, y) ? frame_depths[y * efb_width + x] : max_depth;
}

}
