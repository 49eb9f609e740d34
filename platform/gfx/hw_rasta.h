#pragma once

#include "core/singleton.h"

#include <cstdint>

// The rasterizer shim and the texture manager over the graphics library.
class hw_rasta : public singleton
{
public:
  static hw_rasta* instance;
  hw_rasta();
  ~hw_rasta() override;

  void init_gfx() { gfx_ready = true; }
  bool is_gfx_ready() const { return gfx_ready; }

private:
  bool gfx_ready = false;
};

class hw_texture_mgr : public singleton
{
public:
  static hw_texture_mgr* instance;
  hw_texture_mgr();
  ~hw_texture_mgr() override;

  void unload_all_textures() {}
};

// The low-level console: a text screen for start-up messages. Its print shows nothing.
void low_level_console_init();
void low_level_console_release();
void low_level_console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool low_level_console_is_up();

// The game clock, advanced by the game's frame time in every game state.
class game_clock
{
public:
  static constexpr std::uint64_t ticks_per_second = 10000;

  static void frame_advance(float dt);
  static double get_total_seconds();
  static std::uint64_t get_ticks();
  static int get_frames();
  static void reset();
};
