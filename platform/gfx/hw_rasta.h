#pragma once

#include "core/singleton.h"
#include "core/stringx.h"
#include "core/vector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The older drawing interface, kept as a thin shim over the graphics library: it knows
// the screen size, sets the library's projection up once and prints text through it; its
// primitive sends do nothing, since everything is drawn through the render list.

// The projection's zoom (the cameras' own, defined with them) and far plane that the
// shim's set-up uses.
extern float PROJ_ZOOM;
extern float PROJ_FAR_PLANE_D;

// The render state that materials fill in for the shim; the shim ignores it.
struct vertex_context
{
  vertex_context();

  std::int32_t texture = 0;
  // 1 bilinear, 0 nearest (the developer flag POINT_SAMPLE).
  std::int32_t filtering = 1;
  // Bit values 2 and 1: the two texture coordinates clamp.
  std::int32_t clamping = 0;
  std::int32_t reserved0 = 0;
  std::int32_t source_blend = 6;
  // 8 additive, 9 opaque, 4 alpha blending.
  std::int32_t destination_blend = 4;
  std::int32_t reserved1 = 1;
  std::int32_t reserved2 = 1;
  bool depth_write = false;
  bool changed = true;
  bool alpha_test = false;
};

struct hw_rasta_vert
{
  hw_rasta_vert();

  vector3d position{0.0f, 0.0f, 0.0f};
  float reserved = 0.0f;
  color32 colour{0, 0, 0, 0};
  std::uint32_t unused[6] = {};
  vector2d tex_coords[2] = {};
};
static_assert(sizeof(hw_rasta_vert) == 60);

enum lock_type_t { LOCK_CLEAR, LOCK_NOOVERWRITE };

// An array of vertices that grows when locked for more than it holds.
class vert_buf
{
public:
  vert_buf() = default;
  ~vert_buf();
  vert_buf(const vert_buf&) = delete;
  vert_buf& operator=(const vert_buf&) = delete;

  // A count above the capacity replaces the array by one of that many; a negative one
  // only locks.
  void lock(int count, lock_type_t type = LOCK_CLEAR);
  void unlock() { locked = false; }
  void deconstruct();
  bool is_locked() const { return locked; }
  int get_capacity() const { return capacity; }
  hw_rasta_vert* get_verts() const { return verts; }

private:
  hw_rasta_vert* verts = nullptr;
  std::int32_t capacity = 0;
  bool locked = false;
};

// Transformed vertices for the aggregate vertex buffers.
class vert_buf_xformed
{
public:
  vert_buf_xformed() = default;
  ~vert_buf_xformed();
  vert_buf_xformed(const vert_buf_xformed&) = delete;
  vert_buf_xformed& operator=(const vert_buf_xformed&) = delete;

  void unlock() { locked = false; }
  void deconstruct();

private:
  hw_rasta_vert* verts = nullptr;
  std::int32_t capacity = 0;
  bool locked = false;
};

class hw_rasta : public singleton
{
public:
  enum poly_type_t { POLY_TRIANGLE_LIST, POLY_TRIANGLE_STRIP, POLY_QUAD_LIST };

  static hw_rasta* instance;
  hw_rasta();
  ~hw_rasta() override;

  // 640 x 448 at 32 bits, and the library's perspective: about 90 degrees at zoom 1.
  void init_gfx();
  int get_screen_width() const { return 640; }
  int get_screen_height() const { return 448; }
  int get_color_depth() const { return color_depth; }
  poly_type_t get_poly_type() const { return poly_type; }

  void send_start(poly_type_t type) { poly_type = type; }
  void send_indexed_vertex_list(const vert_buf&, int, const unsigned short*, int, unsigned int) {}
  void send_context(vertex_context&, unsigned int, color32) {}
  // The centre of projection at a screen point, with the near and far depth values.
  void set_cop(float x, float y, float z_near, float z_far) { cop = {x, y, z_near, z_far}; }
  const std::array<float, 4>& get_cop() const { return cop; }
  // The text in the low-level console's font, scaled 1 x 2, at y given on a 480-line screen.
  void print(const stringx& text, const vector2di& position, color32 colour);

private:
  poly_type_t poly_type = POLY_TRIANGLE_LIST;
  int screen_width = 0;
  int screen_height = 0;
  int color_depth = 0;
  std::array<float, 4> cop{};
};

struct hw_texture
{
  ~hw_texture();

  stringx name;
  unsigned char* pixels = nullptr;
  bool owns_pixels = false;
};

// The texture manager of the older interface; nothing is ever put in it.
class hw_texture_mgr : public singleton
{
public:
  static hw_texture_mgr* instance;
  hw_texture_mgr();
  ~hw_texture_mgr() override;

  void unload_all_textures() {}

private:
  std::vector<std::shared_ptr<hw_texture>> textures;
};

// The low-level console: early and debug text in a fixed font slot of the library.
constexpr int LOW_LEVEL_CONSOLE_FONT_ID = 1;
void low_level_console_init();
void low_level_console_release();
// Prints nothing.
void low_level_console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool low_level_console_is_up();

// The game's frame counter and tick clock (ticks of 1/10,000 second).
class game_clock
{
public:
  static constexpr std::uint64_t ticks_per_second = 10000;
  static float delta;
  static std::int32_t frames;
  static std::uint64_t ticks;

  // Each frame adds its time in ticks, rounded down.
  static void frame_advance(float dt);
  static std::uint64_t get_ticks() { return ticks; }
};
