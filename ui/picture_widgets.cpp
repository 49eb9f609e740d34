/*
 * Draws pictures, plain shades and filling bars as quads on the display list. Sizes are held as
 * fractions of the screen, with a bitmap's natural size as the unit that scaling multiplies. A
 * bitmap crops through its subrect, from which set_tc() derives texture coordinates; flips change
 * only how corners pick those. Rendering asks the widget base for the moved and tinted corners,
 * queues the quad and then renders the children. The bar works through a child bitmap: setters
 * mark it dirty, and frame_advance() moves the value towards its target and crops the map to
 * match.
 */
#include "ui/picture_widgets.h"

#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_quad.h"
#include "visual/visual_rep.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr color opaque_white{1.0f, 1.0f, 1.0f, 1.0f};

// A colour as the library's word, red highest; each channel clamped to 0..1 (NaN as 0)
// before it is scaled to its byte.
std::uint32_t packed(const color& c)
{
  // The cast cuts off the fraction, so 0.5 gives 127, and {1, 0.5, 0, 1} packs to 0xff7f00ff.
  const auto byte = [](float v) { return static_cast<std::uint32_t>((v > 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f); };
  return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

bool all_clear(const color* four)
{
  return std::all_of(four, four + 4, [](const color& c) { return c.a == 0.0f; });
}

// Corners top-left, top-right, bottom-right, bottom-left, as offsets from the position.
void place(const widget& w, float (*xy)[2], color* c)
{
  for (int k = 0; k < 4; ++k) {
    c[k] = opaque_white;
    w.transform(xy[k], c[k], k);
  }
}

// Two rows of three tiles. The columns are 0.2, 0.4 and 0.4 wide and add up to 1; the two rows add
// up to about 1.067, a little past the screen's height.
constexpr float tile_x[6] = {0.0f, 0.2f, 0.6f, 0.0f, 0.2f, 0.6f};
constexpr float tile_y[6] = {0.0f, 0.0f, 0.0f, 0.53333336f, 0.53333336f, 0.53333336f};
constexpr float tile_w[6] = {0.2f, 0.4f, 0.4f, 0.2f, 0.4f, 0.4f};
constexpr float tile_h = 0.53333336f;
} // namespace

// --- bitmap_widget

bitmap_widget::bitmap_widget(const char* widget_name, widget* parent, float nx, float ny, int)
    : widget(widget_name, parent, nx, ny)
{
  // A new bitmap counts as open before any file is loaded, so render() can run without a texture
  // and tests for one. A failed open() clears the flag.
  flags |= flag_opened;
}

bool bitmap_widget::open(const char* file)
{
  // The quad blends as the widget was told, whatever mode the texture loads with.
  const unsigned mode = material.blend_mode(0);
  material.load_material(stringx(file ? file : ""));
  material.set_blend_mode(mode, 0);
  tex_w = static_cast<float>(material.get_original_width());
  tex_h = static_cast<float>(material.get_original_height());
  natural_w = tex_w / static_cast<float>(vrxGetScreenWidth());
  natural_h = tex_h / static_cast<float>(vrxGetScreenHeight());
  // Sizes of 0 are turned away because set_tc() and resize() divide by them.
  if (tex_w > 0.0f && tex_h > 0.0f && natural_w > 0.0f && natural_h > 0.0f && material.has_texture()) {
    // Set before set_subrect(), since set_tc() returns early on a closed bitmap and would leave
    // the old coordinates.
    flags |= flag_opened;
    set_subrect(0.0f, 0.0f, natural_w, natural_h);
    return true;
  }
  flags &= ~flag_opened;
  return false;
}

void bitmap_widget::set_subrect(float x0, float y0, float x1, float y1)
{
  widget::set_subrect(x0, y0, x1, y1);
  set_tc();
}

void bitmap_widget::set_tc()
{
  if (!is_open())
    return;
  // The edges are drawn in by half a texel, so that filtering at the border reads no texel outside
  // the crop. A whole 64 texel width runs from 0.0078125 to 0.9921875.
  const double half_u = 0.5 / static_cast<double>(tex_w);
  const double half_v = 0.5 / static_cast<double>(tex_h);
  const float left = static_cast<float>(half_u + static_cast<double>(subrect[0] / natural_w));
  const float right = static_cast<float>(static_cast<double>(subrect[2] / natural_w) - half_u);
  const float top = static_cast<float>(half_v + static_cast<double>(subrect[1] / natural_h));
  const float bottom = static_cast<float>(static_cast<double>(subrect[3] / natural_h) - half_v);
  tex_coords[0] = {left, top};
  tex_coords[1] = {right, top};
  tex_coords[2] = {left, bottom};
  tex_coords[3] = {right, bottom};
}

// Swapping the map rather than the coordinates keeps the flip when set_tc() writes them again. A
// second call undoes the first.
void bitmap_widget::flip_horiz()
{
  std::swap(corner_map[0], corner_map[1]);
  std::swap(corner_map[2], corner_map[3]);
}

void bitmap_widget::flip_vert()
{
  std::swap(corner_map[0], corner_map[2]);
  std::swap(corner_map[1], corner_map[3]);
}

void bitmap_widget::add_border(const color& c, float width_pixels)
{
  border_color = c;
  border_width = width_pixels;
}

void bitmap_widget::set_blend_mode(int mode) { material.set_blend_mode(static_cast<unsigned>(mode), 0); }

void bitmap_widget::scale_to(float sx, float sy)
{
  if (!is_open())
    return;
  widget::scale_to(sx, sy);
  set_tc();
}

void bitmap_widget::resize(float w, float h)
{
  // The scale is a multiple of the natural size: with natural_w 0.1, a width of 0.2 of the screen
  // needs 2.
  if (is_open())
    scale_to(screen_fraction_x(w) / natural_w, screen_fraction_y(h) / natural_h);
}

void bitmap_widget::resize(float delay, float duration, float w, float h)
{
  if (is_open())
    scale_to(delay, duration, screen_fraction_x(w) / natural_w, screen_fraction_y(h) / natural_h);
}

void bitmap_widget::frame_advance(float dt)
{
  if (is_open())
    widget::frame_advance(dt);
}

void bitmap_widget::render()
{
  if (!is_shown() || !is_open())
    return;
  const float depth = std::max(get_z(), 0.0f);
  const float w = subrect[2] - subrect[0];
  const float h = subrect[3] - subrect[1];
  const float ox = get_origin_x();
  const float oy = get_origin_y();
  // The origin is the share of the size lying left of and above the position: 0.5 with a width of
  // 0.2 puts the sides at -0.1 and 0.1.
  float corner[4][2] = {{-w * ox, -h * oy}, {w * (1.0f - ox), -h * oy}, {w * (1.0f - ox), h * (1.0f - oy)},
                        {-w * ox, h * (1.0f - oy)}};
  color tint[4];
  place(*this, corner, tint);
  if (!all_clear(tint)) {
    vrxQuad q;
    vrxInitQuad(&q);
    if (material.has_texture())
      vrxSetQuadTex(&q, material.texture(0));
    // The quad takes its corners by rows, while corner runs around the edge, so the last two
    // change places.
    vrxSetQuadVPos(&q, 0, corner[0][0], corner[0][1]);
    vrxSetQuadVPos(&q, 1, corner[1][0], corner[1][1]);
    vrxSetQuadVPos(&q, 2, corner[3][0], corner[3][1]);
    vrxSetQuadVPos(&q, 3, corner[2][0], corner[2][1]);
    // Two opposite corners fix the whole mapping. A map of 0, 1, 2, 3 runs from top-left to
    // bottom-right; flip_horiz() makes it 1, 0, 3, 2, which runs from top-right to bottom-left and
    // mirrors u.
    const texture_coord& from = tex_coords[corner_map[0]];
    const texture_coord& to = tex_coords[corner_map[3]];
    vrxSetQuadUV(&q, from.u, from.v, to.u, to.v);
    vrxSetQuadZ(&q, depth);
    vrxSetQuadColor(&q, packed(tint[0]));
    vrxSetQuadBlend(&q, material.blend_mode(0), 100);
    vrxListAddQuad(&q);
  }
  // The border has its own colour, so it is drawn even when the picture is fully clear.
  if (border_width > 0.0f)
    render_border(corner, 0.99f * depth);
  render_children();
}

// Four strips inside the edges, moved along the screen axes.
void bitmap_widget::render_border(const float (*corner)[2], float depth) const
{
  const float bw = border_width;
  const float* tl = corner[0];
  const float* tr = corner[1];
  const float* br = corner[2];
  const float* bl = corner[3];
  const float strips[4][4][2] = {
      {{tl[0], tl[1]}, {tr[0], tr[1]}, {tl[0], tl[1] + bw}, {tr[0], tr[1] + bw}},
      {{tl[0], tl[1]}, {tl[0] + bw, tl[1]}, {bl[0], bl[1]}, {bl[0] + bw, bl[1]}},
      {{tr[0] - bw, tr[1]}, {tr[0], tr[1]}, {br[0] - bw, br[1]}, {br[0], br[1]}},
      {{bl[0], bl[1] - bw}, {br[0], br[1] - bw}, {bl[0], bl[1]}, {br[0], br[1]}},
  };
  const float rgba[4] = {std::clamp(border_color.r, 0.0f, 1.0f), std::clamp(border_color.g, 0.0f, 1.0f),
                         std::clamp(border_color.b, 0.0f, 1.0f), std::clamp(border_color.a, 0.0f, 1.0f)};
  for (const auto& strip : strips) {
    gfx_quad q;
    for (int i = 0; i < 4; ++i) {
      q.x[i] = strip[i][0];
      q.y[i] = strip[i][1];
      std::copy(rgba, rgba + 4, q.color[i]);
    }
    q.z = depth;
    q.render();
  }
}

// --- background_widget

background_widget::background_widget(const char* widget_name, widget* parent, float nx, float ny, const stringx& base)
    : widget(widget_name, parent, nx, ny)
{
  for (int i = 0; i < 6; ++i) {
    auto* tile = new bitmap_widget("bg", this, tile_x[i], tile_y[i], 0);
    tile->open((base + stringx(i)).c_str());
    tile->resize(tile_w[i], tile_h);
  }
}

// --- scaling_bitmap_widget

scaling_bitmap_widget::scaling_bitmap_widget(const char* widget_name, widget* parent)
    : bitmap_widget(widget_name, parent, 0.0f, 0.0f, 1)
{
}

void scaling_bitmap_widget::resize(float w, float h)
{
  current_w = screen_fraction_x(w);
  current_h = screen_fraction_y(h);
  bitmap_widget::resize(current_w, current_h);
}

// Zero frames or fewer, or a count that is not a number, take the size at once.
void scaling_bitmap_widget::set_desired_scale(float w, float h, float frames)
{
  desired_w = screen_fraction_x(w);
  desired_h = screen_fraction_y(h);
  frame_counter = 0.0f;
  frame_count = frames > 0.0f ? frames : 0.0f;
  if (frame_count == 0.0f)
    resize(desired_w, desired_h);
}

// Equal steps from the current size to the desired one, the position kept; the last step
// lands on the desired size.
void scaling_bitmap_widget::frame_advance(float dt)
{
  if (frame_counter < frame_count) {
    // The step is fixed on the first frame from the size held then, so a new target set halfway
    // starts from the size reached. From 0.2 to 0.5 in 3 frames the widths are 0.3, 0.4 and 0.5.
    // Calls are counted, and dt plays no part in the steps.
    if (frame_counter == 0.0f) {
      step_w = (desired_w - current_w) / frame_count;
      step_h = (desired_h - current_h) / frame_count;
    }
    frame_counter += 1.0f;
    if (frame_counter >= frame_count) {
      current_w = desired_w;
      current_h = desired_h;
      frame_counter = frame_count = 0.0f;
    } else {
      current_w += step_w;
      current_h += step_h;
    }
    if (is_open())
      scale_to(current_w / get_width(), current_h / get_height());
  }
  bitmap_widget::frame_advance(dt);
}

// --- shade_widget

shade_widget::shade_widget(const char* widget_name, widget* parent, float nx, float ny, float w, float h, const color& c)
    : widget(widget_name, parent, nx, ny), width(screen_fraction_x(w)), height(screen_fraction_y(h))
{
  set_color(c);
}

void shade_widget::resize(float w, float h)
{
  scale_to(1.0f);
  width = screen_fraction_x(w);
  height = screen_fraction_y(h);
}

void shade_widget::render()
{
  if (!is_shown())
    return;
  float corner[4][2] = {{0.0f, 0.0f}, {width, 0.0f}, {width, height}, {0.0f, height}};
  color tint[4];
  place(*this, corner, tint);
  if (!all_clear(tint)) {
    vrxQuad q;
    vrxInitQuad(&q);
    // Only two opposite corners are passed, so the shade stays an upright rectangle.
    vrxSetQuadRect(&q, corner[0][0], corner[0][1], corner[2][0], corner[2][1]);
    // The library's depth of an interface depth lies beyond the interface scene, where the
    // shade would never show: it then takes the depth the other widgets use.
    float depth = z_to_vrx_z(get_z());
    if (!(depth >= vrxScene->near_plane && depth <= vrxScene->far_plane))
      depth = get_z();
    vrxSetQuadZ(&q, depth);
    vrxSetQuadColor(&q, packed(tint[0]));
    vrxListAddQuad(&q);
  }
  render_children();
}

// --- fluid_bar

fluid_bar::fluid_bar(const char* widget_name, widget* parent, float nx, float ny, widget_dir_e dir, float w, float h,
                     const stringx& map_file)
    : bar_widget(widget_name, parent, nx, ny, dir), map_name(map_file), width(screen_fraction_x(w)),
      height(screen_fraction_y(h))
{
  map = new bitmap_widget("fluid-bar_map", this, 0.0f, 0.0f, 1);
  map->open(map_name.c_str());
  map->resize(width, height);
  map->set_color(opaque_white);
}

void fluid_bar::resize(float w, float h)
{
  width = screen_fraction_x(w);
  height = screen_fraction_y(h);
  if (map) {
    map->resize(width, height);
    // Has the next frame_advance() crop the map for the new size even if the value is at rest.
    dirty = true;
  }
}

// A value that is not a number reads as 0.
float fluid_bar::clamped(float v) const { return v > 0.0f ? (v < full ? v : full) : 0.0f; }

void fluid_bar::set_full_val(float v)
{
  full = v;
  // A lower limit pulls both values down with it: from 100 to 50, a target of 80 becomes 50. Even
  // with both values unchanged the filled share differs, hence the dirty mark.
  if (target > full)
    target = full;
  if (current > full)
    current = full;
  dirty |= full != last_full;
}

void fluid_bar::set_val(float v)
{
  target = clamped(v);
  dirty |= target != last_target;
}

void fluid_bar::set_abs_val(float v)
{
  set_val(v);
  // The shown value takes the target's at once, so no gradual filling is seen.
  current = clamped(v);
  dirty |= current != last_current;
}

void fluid_bar::set_fill_rate(float rate)
{
  fill_rate = rate;
  dirty |= fill_rate != last_fill_rate;
}

void fluid_bar::set_empty_rate(float rate)
{
  empty_rate = rate;
  dirty |= empty_rate != last_empty_rate;
}

// A step that is not a number reaches the target at once.
void fluid_bar::frame_advance(float dt)
{
  // A hidden bar stands still and goes on from the same value when shown.
  if (!is_shown())
    return;
  if (dirty || current != target) {
    if (current < target) {
      // Rates are shares of the full value per unit of dt: a rate of 0.5 with full 100 and dt 0.1
      // adds 5.
      const float next = current + fill_rate * dt * full;
      current = next < target ? next : target;
    } else {
      const float next = current - empty_rate * dt * full;
      current = next > target ? next : target;
    }
    update_map();
    dirty = false;
    last_full = full;
    last_target = target;
    last_current = current;
    last_fill_rate = fill_rate;
    last_empty_rate = empty_rate;
  }
  bar_widget::frame_advance(dt);
}

// A full value of 0 or less shows an empty bar.
void fluid_bar::update_map()
{
  if (!map)
    return;
  const float w = map->get_width();
  const float h = map->get_height();
  const float f = full > 0.0f ? current / full : 0.0f;
  float r[4] = {0.0f, 0.0f, w, h};
  // For a width of 0.2 and a quarter filled, DIR_LEFT keeps 0 to 0.05 and DIR_RIGHT 0.15 to 0.2.
  switch (get_direction()) {
  case DIR_RIGHT:
    r[0] = w - w * f;
    break;
  case DIR_LEFT:
    r[2] = w * f;
    break;
  case DIR_BOTTOM:
    r[1] = h - h * f;
    break;
  default:
    r[3] = h * f;
    break;
  }
  map->set_subrect(r[0], r[1], r[2], r[3]);
  // The cropped picture is drawn from its position on, so the map is moved by what was cut off on
  // the left or top; otherwise a DIR_RIGHT bar would slide to the left edge.
  map->move_to(r[0] * map->get_abs_scale_x(), r[1] * map->get_abs_scale_y());
}

void fluid_bar::render()
{
  if (hw_rasta::instance)
    hw_rasta::instance->send_start(hw_rasta::POLY_QUAD_LIST);
  render_children();
}
