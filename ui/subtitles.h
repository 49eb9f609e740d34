#pragma once

#include "core/stringx.h"
#include "core/vector.h"

// The subtitle line. No widget draws it yet: the line shown last is kept with its colour.
void subtitle(const char* text, color c);
const stringx& get_last_subtitle();
color get_last_subtitle_color();

// The subtitle switch: while it is off no subtitle line is shown. It starts on; the
// subtitle display comes with the interface.
void enable_subtitles();
void disable_subtitles();
bool subtitles_enabled();
