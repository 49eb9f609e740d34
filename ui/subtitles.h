#pragma once

// The subtitle switch: while it is off no subtitle line is shown. It starts on; the
// subtitle display comes with the interface.
void enable_subtitles();
void disable_subtitles();
bool subtitles_enabled();
