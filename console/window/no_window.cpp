#include "console/window.h"

// A build without the desktop library: no window can open, and nothing else changes.
namespace console::window {

bool open(const settings&, std::string& fault)
{
  fault = "this build has no window (it was configured with TARNOK_WINDOW=OFF)";
  return false;
}

bool is_open()
{
  return false;
}

void close() {}

void show(const unsigned char*, int, int, int, std::uint32_t) {}

void queue_audio(const std::int16_t*, int) {}

bool plays_audio()
{
  return false;
}

const char* key_map_text()
{
  return "  (this build has no window)\n";
}

std::string title(const settings&)
{
  return "Tarnok";
}

}
