#pragma once

// The world's calls into the brains: their frame, their locomotion update and the characters
// that triggers test. Installed once at start-up with the brains' shared data, removed at
// shutdown; a call the brains did not install is left alone.
void install_ai_hooks();
void remove_ai_hooks();
