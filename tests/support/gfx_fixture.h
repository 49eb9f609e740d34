#pragma once

#include "console/gx.h"
#include "support/temp_dir.h"
#include "tools/mesh_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

struct vrxMesh;

// The graphics library started as start-up starts it, in a deterministic run, with no
// host services installed: texture files come from a temporary disc.
class gfx_fixture : public ::testing::Test
{
public:
  gfx_fixture();
  ~gfx_fixture() override;

  // A deterministic run with the library started as start-up starts it, the root
  // perspective set and an empty list; for tests that need no fixture of their own.
  static void start_library();
  // The root scene as hw_rasta sets it up: a perspective of about 90 degrees, near 0.02,
  // far 300.
  static void set_root_perspective();
  // Draws the frame's list without a flip: the embedded frame buffer keeps the frame.
  static void draw();
  // Sends with a flip and waits for the retrace that shows the frame.
  static void show();
  static console::gx::color pixel(int x, int y) { return console::gx::peek_color(x, y); }
  // A pixel of the frame buffer on screen, as RGB.
  static console::gx::color shown(int x, int y);
  // A quad of one colour queued in the current scene.
  static void queue_quad(float l, float t, float r, float b, std::uint32_t rgba, unsigned mode = 0,
                         float depth = 0.0f);
  // Writes the mesh to the temporary disc as source.name + ".gcmesh" and loads it.
  vrxMesh* load_mesh(const mesh_source& source);
  // Vertex colours drawn as they are: no culling, one channel, no texture, one stage;
  // positions (three floats) and colour 0 (RGBA8) given directly in vertex format `format`.
  static void vertex_colour_state(int format);
  // A perspective projection from z = -1 to -100 with the given scales of x and y.
  static void perspective_1_to_100(float x_scale, float y_scale);
  // A camera at the origin looking down -z over the frame, from 1 to 100 away, and the
  // position matrix 0 the identity and current.
  static void camera_down_minus_z();
  // Fills a rectangle at once, in pixels, with a colour and a depth from 0 (near) to 1.
  static void fill_now(int l, int t, int r, int b, console::gx::color c, float depth = 0.5f, bool write_depth = true);

  temp_dir disc;
};

// Colours equal within a tolerance per part.
::testing::AssertionResult near_color(console::gx::color actual, console::gx::color expected, int tolerance = 0);
