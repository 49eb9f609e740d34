#pragma once

#include "script/global_library.h"

// The debug console, the fog, the game's fixed system date, suspending every brain, the
// game object, and the buttons of the hero's controls with the control mappings.
std::span<const global_function_entry> global_system_functions();

// What a script adds to the console is also handed to the listener, while one is set
// (a headless run prints it).
void set_script_console_listener(void (*listener)(const char* line));
