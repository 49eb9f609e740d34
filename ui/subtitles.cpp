#include "ui/subtitles.h"

namespace
{
bool enabled = true;
} // namespace

void enable_subtitles() { enabled = true; }
void disable_subtitles() { enabled = false; }
bool subtitles_enabled() { return enabled; }
