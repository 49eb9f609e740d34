/*
 * Starts the graphics library on a temporary disc and gives tests ways to draw and to read back
 * the picture. Meshes and quads go through the library's lists, which draw or show sends; fill_now
 * and the state helpers at the end program the graphics hardware layer directly and take effect at
 * once. Pixels are read from the current frame buffer, so a test calls show before shown.
 */
#include "support/gfx_fixture.h"

#include "console/dvd.h"
#include "console/os.h"
#include "console/vi.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_mesh.h"
#include "platform/gfx/vrx_quad.h"
#include "platform/gfx/vrx_system.h"
#include "platform/gfx/vrx_texture.h"

#include <cstdlib>

namespace gx = console::gx;

gfx_fixture::gfx_fixture()
{
  console::dvd::set_root(disc.path());
  start_library();
}

void gfx_fixture::start_library()
{
  // Set before the video and the library start, so that they run on deterministic time from the
  // beginning.
  console::os::set_deterministic_time(true);
  vrxSetSystemCallbacks({});
  vrxVIInitVideo();
  vrxInit();
  set_root_perspective();
  vrxListInit();
}

gfx_fixture::~gfx_fixture()
{
  // The sender must be done before the textures are released, as it may still be drawing with
  // them.
  vrxWaitForSender();
  vrxDoNotThread = 1;
  vrxReleaseAllTextures();
  console::vi::set_frame_dump("", 1);
  console::os::set_deterministic_time(false);
}

void gfx_fixture::set_root_perspective()
{
  vrxSetPerspectiveMatrix(90.0f, 320.0f, 224.0f, 0.02f, 300.0f, 0.0f, 1.0f);
}

void gfx_fixture::draw()
{
  vrxListSend(false);
}

void gfx_fixture::show()
{
  vrxListSend(true);
  // Both waits are needed: the first lets the list finish, the second lets the retrace come round
  // before a test reads the frame.
  vrxWaitForSender();
  console::vi::wait_for_retrace();
}

gx::color gfx_fixture::shown(int x, int y)
{
  const auto* xfb = static_cast<const unsigned char*>(console::vi::get_current_frame_buffer());
  if (!xfb)
    return {0, 0, 0, 0};
  unsigned char rgb[6];
  // Two neighbouring pixels share 4 bytes and are decoded together. For x = 5 the pair starts at
  // byte 8 of the row, and the pixel is the second one, at rgb + 3. The alpha returned is always
  // 255 here, while a missing frame buffer gives 0 in all four parts.
  console::vi::get_pixel_pair(xfb + static_cast<std::size_t>(y) * console::vi::xfb_stride(640) + 4 * (x / 2), rgb);
  const unsigned char* p = rgb + 3 * (x % 2);
  return {p[0], p[1], p[2], 255};
}

vrxMesh* gfx_fixture::load_mesh(const mesh_source& source)
{
  // The file is written under the mesh's name plus its extension, but loaded by the bare name.
  disc.write(source.name + ".gcmesh", write_mesh_file({source}));
  return vrxLoadMesh(source.name.c_str());
}

void gfx_fixture::queue_quad(float l, float t, float r, float b, std::uint32_t rgba, unsigned mode, float depth)
{
  vrxQuad q;
  vrxInitQuad(&q);
  vrxSetQuadRect(&q, l, t, r, b);
  vrxSetQuadColor(&q, rgba);
  vrxSetQuadBlend(&q, mode, 100);
  // A depth of 0 means not given: the quad keeps the depth that vrxInitQuad left.
  if (depth != 0.0f)
    vrxSetQuadZ(&q, depth);
  vrxListAddQuad(&q);
}

void gfx_fixture::fill_now(int l, int t, int r, int b, gx::color c, float depth, bool write_depth)
{
  float ortho[4][4];
  vrxOrthoProjection(ortho, 0, 448, 0, 640, 0, 1);
  gx::set_projection(ortho, gx::projection::orthographic);
  // The projection looks down negative z, so z is negated here and callers can pass a depth from 0
  // to 1.
  static constexpr float flip_z[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}};
  gx::load_position_matrix(flip_z, 0);
  gx::set_current_position_matrix(0);
  gx::set_viewport(0, 0, 640, 448, 0, 1);
  gx::set_channel_count(1);
  gx::set_channel_control(gx::channel::color0a0, false, gx::channel_source::reg, gx::channel_source::vertex, 0, gx::diffuse_fn::none, gx::attenuation_fn::none);
  gx::set_tex_coord_gen_count(0);
  gx::set_tev_stage_count(1);
  gx::set_tev_order(0, gx::no_tex_coord, gx::no_texture_map, gx::tev_channel::color0a0);
  gx::set_tev_op(0, gx::tev_preset::pass_color);
  gx::set_blend_mode(gx::blend_mode::none, gx::blend_factor::one, gx::blend_factor::zero);
  gx::set_alpha_compare(gx::compare::always, 0, gx::alpha_op::op_and, gx::compare::always, 0);
  // The depth test stays on in either case; write_depth only decides whether the fill leaves its
  // own depth behind.
  gx::set_depth_mode(true, gx::compare::lequal, write_depth);
  gx::set_cull_mode(gx::cull::none);
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(1, gx::attr_position, 3, gx::component::f32, 0);
  gx::set_vertex_attribute_format(1, gx::attr_color0, 4, gx::component::rgba8, 0);
  // Red ends up in the top byte: (255, 128, 0, 255) becomes 0xFF8000FF. The parts are widened to
  // unsigned first, so that shifting by 24 cannot overflow a signed int.
  const std::uint32_t rgba = (std::uint32_t{c.r} << 24) | (std::uint32_t{c.g} << 16) | (std::uint32_t{c.b} << 8) | c.a;
  const float corners[4][2] = {{float(l), float(t)}, {float(r), float(t)}, {float(r), float(b)}, {float(l), float(b)}};
  // Vertex format 1 is the one set up above, and the count of 4 must match the vertices sent in
  // the loop.
  gx::begin(gx::primitive::quads, 1, 4);
  for (const auto& p : corners) {
    gx::position(p[0], p[1], depth);
    gx::color_rgba(rgba);
  }
}

::testing::AssertionResult near_color(gx::color actual, gx::color expected, int tolerance)
{
  // Held as int so that a difference can go below zero. The tolerance is inclusive: 250 against
  // 255 passes with 5 and fails with 4.
  const int parts_a[4] = {actual.r, actual.g, actual.b, actual.a};
  const int parts_e[4] = {expected.r, expected.g, expected.b, expected.a};
  for (int i = 0; i < 4; ++i)
    if (std::abs(parts_a[i] - parts_e[i]) > tolerance)
      return ::testing::AssertionFailure() << "colour (" << parts_a[0] << ", " << parts_a[1] << ", " << parts_a[2]
                                           << ", " << parts_a[3] << ") is not (" << parts_e[0] << ", " << parts_e[1]
                                           << ", " << parts_e[2] << ", " << parts_e[3] << ") within " << tolerance;
  return ::testing::AssertionSuccess();
}

void gfx_fixture::perspective_1_to_100(float x_scale, float y_scale)
{
  float p[4][4] = {};
  p[0][0] = x_scale;
  p[1][1] = y_scale;
  // Depth for near 1 and far 100, with w = -z: at z = -1 it is (1 - 100) / 99 = -1, and at z =
  // -100 it is (100 - 100) / 99 = 0, the clip range from near to far.
  p[2][2] = -1.0f / 99.0f;
  p[2][3] = -100.0f / 99.0f;
  p[3][2] = -1.0f;
  gx::set_projection(p, gx::projection::perspective);
}

void gfx_fixture::camera_down_minus_z()
{
  // The y scale is 640 / 448, so that a square facing the camera looks square on the full picture.
  perspective_1_to_100(1.0f, 1.4285715f);
  static constexpr float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  gx::load_position_matrix(identity, 0);
  gx::set_current_position_matrix(0);
}

void gfx_fixture::vertex_colour_state(int format)
{
  // Blending, depth test, alpha compare and channel control are not set here, so they keep
  // whatever was last set. The caller must begin its primitives with the same format number.
  gx::set_cull_mode(gx::cull::none);
  gx::set_channel_count(1);
  gx::set_tex_coord_gen_count(0);
  gx::set_tev_stage_count(1);
  gx::set_tev_order(0, gx::no_tex_coord, gx::no_texture_map, gx::tev_channel::color0a0);
  gx::set_tev_op(0, gx::tev_preset::pass_color);
  gx::clear_vertex_description();
  gx::set_vertex_description(gx::attr_position, gx::attribute_input::direct);
  gx::set_vertex_description(gx::attr_color0, gx::attribute_input::direct);
  gx::set_vertex_attribute_format(format, gx::attr_position, 3, gx::component::f32, 0);
  gx::set_vertex_attribute_format(format, gx::attr_color0, 4, gx::component::rgba8, 0);
}
