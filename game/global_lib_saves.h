#pragma once

#include "script/global_library.h"

// Saving and loading games on the memory card and the state of its storage units, through
// the game settings and the storage object.
std::span<const global_function_entry> global_save_functions();
