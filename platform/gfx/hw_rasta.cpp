/*
 * Keeps the older drawing interface alive over the graphics library: projection set-up, text
 * output, vertex arrays, the low-level console's font and the game clock. The two managers publish
 * themselves through their instance pointers, set on construction and cleared on destruction.
 */
#include "platform/gfx/hw_rasta.h"

#include "core/developer_options.h"
#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_font.h"
#include "platform/gfx/vrx_list.h"
#include "platform/gfx/vrx_matrix.h"
#include "platform/gfx/vrx_system.h"

hw_rasta* hw_rasta::instance = nullptr;
hw_texture_mgr* hw_texture_mgr::instance = nullptr;
float PROJ_FAR_PLANE_D = 300.0f;
float game_clock::delta = 0.0f;
std::int32_t game_clock::frames = 0;
std::uint64_t game_clock::ticks = 0;

namespace {

bool llc_available = false;

}

vertex_context::vertex_context()
{
  // Without an options object the bilinear default stays.
  if (os_developer_options::instance && os_developer_options::instance->get_flag(os_developer_options::POINT_SAMPLE))
    filtering = 0;
}

hw_rasta_vert::hw_rasta_vert() = default;

vert_buf::~vert_buf()
{
  deconstruct();
}

void vert_buf::lock(int count, lock_type_t)
{
  // Growing discards the old vertices and makes earlier get_verts pointers invalid. With a
  // capacity of 100, lock(50) keeps the array and lock(101) replaces it.
  if (count >= 0 && count > capacity) {
    deconstruct();
    capacity = count;
    verts = new hw_rasta_vert[static_cast<std::size_t>(count)];
  }
  locked = true;
}

void vert_buf::deconstruct()
{
  delete[] verts;
  // Cleared so that a second call, such as the destructor's, deletes null and does nothing.
  verts = nullptr;
  capacity = 0;
}

vert_buf_xformed::~vert_buf_xformed()
{
  deconstruct();
}

void vert_buf_xformed::deconstruct()
{
  delete[] verts;
  verts = nullptr;
  capacity = 0;
}

hw_rasta::hw_rasta()
{
  instance = this;
}

hw_rasta::~hw_rasta()
{
  instance = nullptr;
}

void hw_rasta::init_gfx()
{
  screen_width = 640;
  screen_height = 448;
  color_depth = 32;
  // The zoom scales the angle in proportion: 0.5 gives about 45 degrees.
  const float fov = 1.570795f * PROJ_ZOOM * 180.0f / 3.1415927f;
  vrxSetPerspectiveMatrix(fov, static_cast<float>(vrxGetScreenWidth() / 2), static_cast<float>(vrxGetScreenHeight() / 2),
                          0.02f, PROJ_FAR_PLANE_D, 0.0f, 1.0f);
}

void hw_rasta::print(const stringx& text, const vector2di& position, color32 colour)
{
  vrxSetFont(LOW_LEVEL_CONSOLE_FONT_ID);
  // Packed with red in the top byte: 255, 128, 0, 255 becomes 0xFF8000FF.
  vrxSetFontColor((std::uint32_t{colour.r} << 24) | (std::uint32_t{colour.g} << 16) | (std::uint32_t{colour.b} << 8) |
                  colour.a);
  vrxSetFontZ(0.0f);
  vrxSetFontScale(1.0f, 2.0f);
  // Only y is rescaled: 240 of 480 lines becomes 224 of 448.
  const float y = static_cast<float>(position.y) * static_cast<float>(get_screen_height()) / 480.0f;
  vrxListAddString(static_cast<float>(position.x), y, "%s", text.c_str());
}

hw_texture::~hw_texture()
{
  if (owns_pixels)
    delete[] pixels;
}

hw_texture_mgr::hw_texture_mgr()
{
  instance = this;
}

hw_texture_mgr::~hw_texture_mgr()
{
  instance = nullptr;
}

void low_level_console_init()
{
  vrxSetTexturePath("");
  vrxLoadFontA("font8x12", LOW_LEVEL_CONSOLE_FONT_ID);
  vrxSetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  llc_available = true;
  vrxFlip();
}

void low_level_console_release()
{
  vrxReleaseFont(LOW_LEVEL_CONSOLE_FONT_ID);
  llc_available = false;
}

void low_level_console_print(const char*, ...)
{
}

bool low_level_console_is_up()
{
  return llc_available;
}

void game_clock::frame_advance(float dt)
{
  delta = dt;
  frames += 1;
  // The fraction is dropped every frame: at 1/60 second, 166 ticks are added, not 166.67. A zero
  // or negative dt adds no ticks but still counts as a frame.
  ticks += dt > 0.0f ? static_cast<std::uint64_t>(dt * static_cast<float>(ticks_per_second)) : 0;
}
