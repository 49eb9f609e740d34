#pragma once

#include "core/vector.h"

class text_block_widget;

// The subtitle line at the bottom centre of the screen, shown for a time that grows with
// its length. The game sets it up at level load, polls it every frame and kills it at
// unload; the switch keeps a player's or script's choice from one level to the next.
void subtitles_init();
void subtitles_kill();
// Hides the line once its time in level time is over.
void subtitles_poll();
// Shows the text for one second per 12 characters, in place of any line shown. Nothing
// while subtitles are off or between levels. A text longer than a string holds (1,022
// characters) is reported and cut to that.
void subtitle(const char* text, color c);
// The widget that draws the line; null between levels.
text_block_widget* get_subtitle_widget();

void enable_subtitles();
void disable_subtitles();
bool subtitles_enabled();
