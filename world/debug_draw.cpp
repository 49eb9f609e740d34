/*
 * Builds debug quads, beams and text for points in the world. A beam is reduced to one quad facing
 * the eye, and a quad is written into a shared vertex buffer that the next quad overwrites. Text
 * takes another path: a chain of early exits, then projection by hand to the screen, then one
 * string per line. The font held between init and done supplies the line height alone.
 */
#include "world/debug_draw.h"

#include "visual/geometry_manager.h"
#include "core/developer_options.h"
#include "platform/gfx/hw_rasta.h"
#include "platform/gfx/vrx_font.h"
#include "visual/font_mgr.h"
#include "world/region_queries.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

font* g_debug_font = nullptr;

namespace
{
vert_buf vert_workspace;
// The front of a quad of vertices 0-3, then its back.
const unsigned short debug_render_indices[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
constexpr int text_buffer_size = 2048;

std::uint32_t pack(color32 c)
{
  // Red lands in the top byte and alpha in the lowest: {255, 128, 0, 255} packs to 0xFF8000FF.
  return std::uint32_t{c.r} << 24 | std::uint32_t{c.g} << 16 | std::uint32_t{c.b} << 8 | c.a;
}

// The point times the matrix, row-vector style.
void transform(const float in[4], const matrix4x4& m, float out[4])
{
  // With in[3] at 1, row 3 of the matrix is added whole, which is how a point picks up the
  // translation.
  for (int j = 0; j < 4; ++j)
    out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
}
} // namespace

bool debug_render_init()
{
  // A font already held is kept, so a repeated call does not acquire a second one.
  if (font_mgr::instance && !g_debug_font)
    g_debug_font = font_mgr::instance->acquire_font(stringx("interface\\font\\debugfont"));
  return true;
}

bool debug_render_done()
{
  if (g_debug_font && font_mgr::instance)
    font_mgr::instance->release_font(g_debug_font);
  // Cleared even when no manager is left to take the font, so that a later init can acquire again.
  g_debug_font = nullptr;
  return true;
}

void render_sphere(const vector3d&, float, color32) {}

void render_capsule(const vector3d&, const vector3d&, float, color32) {}

const vert_buf& debug_vert_workspace() { return vert_workspace; }

void render_quad(const vector3d& p0, const vector3d& p1, const vector3d& p2, const vector3d& p3, color32 c,
                 bool two_sided)
{
  if (geometry_manager::instance)
    geometry_manager::instance->set_xform(geometry_manager::xform_world_to_view, identity_matrix);
  vert_workspace.lock(4);
  const vector3d* corners[4] = {&p0, &p1, &p2, &p3};
  const vector2d uv[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  for (int i = 0; i < 4; ++i)
  {
    hw_rasta_vert& v = vert_workspace.get_verts()[i];
    v.position = *corners[i];
    v.colour = c;
    v.tex_coords[0] = uv[i];
  }
  vert_workspace.unlock();
  // Six indices draw the front triangles 0-1-2 and 0-2-3; twelve add the same two wound the other
  // way.
  if (hw_rasta::instance)
    hw_rasta::instance->send_indexed_vertex_list(vert_workspace, 4, debug_render_indices, two_sided ? 12 : 6, 0);
}

void render_beam(const vector3d& a, const vector3d& b, color32 c, float width)
{
  const vector3d d = b - a;
  const float length = std::sqrt(dot(d, d));
  if (length < 1e-9f || !geometry_manager::instance)
    return;
  const vector3d dir = d / length;
  const vector3d v = (a + b) * 0.5f - geometry_manager::instance->get_eye_position();
  // Perpendicular to both the beam and the line of sight. It shrinks to zero when the eye lies on
  // the beam's own line, hence the test before the division.
  vector3d s = cross(v, dir);
  const float s2 = dot(s, s);
  if (s2 < 1e-9f)
    return;
  // Scaled to half the width: for a width of 2, s has length 1 and a - s to a + s spans 2.
  s = s * (0.5f * width / std::sqrt(s2));
  render_quad(a - s, a + s, b + s, b - s, c, false);
}

void print_3d_text(const vector3d& position, color32 c, const char* format, ...)
{
  if (!os_developer_options::instance || !os_developer_options::instance->get_flag(os_developer_options::SHOW_DEBUG_TEXT))
    return;
  if (!geometry_manager::instance)
    return;
  const geometry_manager& view = *geometry_manager::instance;
  const float line_height = g_debug_font ? g_debug_font->text_height("M", 1) : 0.0f;
  const vector3d& eye = view.get_eye_position();
  vector3d v = position - eye;
  const float v2 = dot(v, v);
  if (v2 == 0.0f)
    return;
  if (v2 > 1e-10f)
    v = v / std::sqrt(v2);
  if (dot(view.get_look_direction(), v) <= 0.0f)
    return;
  if (!g_camera_out_of_world && !visibility_check(eye, position, nullptr))
    return;

  const float world[4] = {position.x, position.y, position.z, 1.0f};
  float in_view[4];
  transform(world, view.get_xform(geometry_manager::xform_effective_world_to_view), in_view);
  if (in_view[2] <= 0.0f)
    return;
  float projected[4];
  transform(in_view, view.get_xform(geometry_manager::xform_view_to_projection), projected);
  // The divisor is itself the last element divided, so the first three still see its original
  // value.
  if (projected[3] != 0.0f)
    for (float& p : projected)
      p /= projected[3];
  // x is cut to a whole number once, while y keeps its fraction until output: from 10.6 with a
  // height of 12.5 the lines land on 10, 23 and 35.
  const float x = static_cast<float>(static_cast<int>(projected[0]));
  float y = projected[1];

  char text[text_buffer_size] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  const char* line = text;
  for (;;)
  {
    const char* end = std::strchr(line, '\n');
    const int length = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
    vrxSetFont(0);
    vrxSetFontColor(pack(c));
    vrxSetFontZ(0.0f);
    vrxSetFontScale(1.0f, 1.0f);
    // The slice is passed as an argument, so percent signs in the finished text are not read as
    // formats.
    vrxListAddString(x, std::trunc(y), "%.*s", length, line);
    y += line_height;
    if (!end)
      break;
    line = end + 1;
  }
}
