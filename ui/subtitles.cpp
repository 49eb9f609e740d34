#include "ui/subtitles.h"

namespace {

stringx& last_text()
{
  static stringx text;
  return text;
}

color last_color{1.0f, 1.0f, 1.0f, 1.0f};
bool enabled = true;

}

void subtitle(const char* text, color c)
{
  last_text() = text ? text : "";
  last_color = c;
}

const stringx& get_last_subtitle()
{
  return last_text();
}

color get_last_subtitle_color()
{
  return last_color;
}

void enable_subtitles() { enabled = true; }
void disable_subtitles() { enabled = false; }
bool subtitles_enabled() { return enabled; }
