#pragma once

#include "script/global_library.h"

// The scripted camera, zoom, shadows, motion blur, fog and the retired screen effects.
std::span<const global_function_entry> global_camera_functions();
