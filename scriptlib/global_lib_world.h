#pragma once

#include "core/vector.h"
#include "script/global_library.h"

#include <cstdint>

// The outcome of the last "col_check(vector3d,vector3d,num)", for its three getters. The
// entity is kept by its handle, so one gone since reads as null.
extern vector3d script_bsp_hit_pos;
extern vector3d script_bsp_hit_norm;
extern std::uint32_t script_bsp_hit_ent;

// Ground height, lines of sight, segment casts, entity overlaps, regions, navigation cells
// and area damage.
std::span<const global_function_entry> global_world_functions();
