#pragma once

// What bounds a run outside the level's own frames. The start-up screens and the system
// dialogs count the frames they show toward the host's frame limit, together with the
// level's frames; and a screen waiting for a press asks the host whether anything can still
// press (a desktop window can; a scripted input file whose last line is past cannot).

// 0: no limit.
void set_screen_frame_limit(long frames);
// Frames shown by the start-up screens and the system dialogs.
long screen_frames_shown();
// Counts one such frame; the frame that brings them with the level's frames to the limit
// asks the game to quit.
void count_screen_frame();

// The host's answer whether something can still answer a screen waiting on `what` (a text
// such as "START on the press-start screen"); without one, something always can.
using answer_check = bool (*)(const char* what);
void set_answer_check(answer_check check);
// False, with the game asked to quit, when nothing can answer any more.
bool can_be_answered(const char* what);

// Whether a screen outside the level should stop waiting: the game quits or the console
// was reset.
bool screens_should_stop();
