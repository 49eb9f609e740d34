#pragma once

#include "script/global_library.h"

// Thread control, delays and time.
std::span<const global_function_entry> global_thread_functions();
