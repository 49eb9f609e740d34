#include "platform/gfx/hw_rasta.h"

#include "platform/gfx/vrx_system.h"

hw_rasta* hw_rasta::instance = nullptr;
hw_texture_mgr* hw_texture_mgr::instance = nullptr;

hw_rasta::hw_rasta()
{
  instance = this;
}

hw_rasta::~hw_rasta()
{
  instance = nullptr;
}

hw_texture_mgr::hw_texture_mgr()
{
  instance = this;
}

hw_texture_mgr::~hw_texture_mgr()
{
  instance = nullptr;
}

namespace {

bool console_up = false;
double clock_seconds = 0.0;
int clock_frames = 0;

}

void low_level_console_init()
{
  console_up = true;
  vrxFlip();
}

void low_level_console_release()
{
  console_up = false;
}

void low_level_console_print(const char*, ...)
{
}

bool low_level_console_is_up()
{
  return console_up;
}

void game_clock::frame_advance(float dt)
{
  clock_seconds += dt;
  ++clock_frames;
}

double game_clock::get_total_seconds()
{
  return clock_seconds;
}

std::uint64_t game_clock::get_ticks()
{
  return clock_seconds > 0.0 ? static_cast<std::uint64_t>(clock_seconds * static_cast<double>(ticks_per_second)) : 0;
}

int game_clock::get_frames()
{
  return clock_frames;
}

void game_clock::reset()
{
  clock_seconds = 0.0;
  clock_frames = 0;
}
