#pragma once

#include "script/global_library.h"

#include "core/vector.h"

#include <span>

// The entity library's first registration comes in parts, each with its rows in order.
// Rows 1 to 19: placement and facing.
std::span<const library_entry> entity_placement_entries();
// Rows 20 to 30: timed rotation and translation.
std::span<const library_entry> entity_motion_entries();
// Rows 31 to 53: regions, comparisons, flags, signals and damage.
std::span<const library_entry> entity_state_entries();
// Rows 54 to 68: motion effects, snapping and the scripted camera.
std::span<const library_entry> entity_camera_entries();
// Rows 69 to 83: light colour and range, entity sounds and shared sound groups.
std::span<const library_entry> entity_sound_entries();
// Rows 84 to 99: doors, members, animations, retired effects and lights.
std::span<const library_entry> entity_member_entries();
// Rows 100 to 112: creation, caching and carried items.
std::span<const library_entry> entity_creation_entries();
// Rows 113 to 134: suspension, proximity and sector waits, items in the world, animated
// textures and state queries.
std::span<const library_entry> entity_wait_entries();

// The second registration, in three parts.
// Rows 1 to 20: items used, retired targeting, AI speech, path graphs, grapples and blur.
std::span<const library_entry> entity_target_entries();
// Rows 21 to 31: render scale, colour and alpha, look-at and scale waits.
std::span<const library_entry> entity_render_entries();
// Rows 32 to 62: component values, AI control, time, components, collisions and the name.
std::span<const library_entry> entity_control_entries();

class entity;
// Radians the entity must turn about the vertical to face the point, signed; 0 when its
// facing or the direction is vertical.
float lookat_get_h_rot(entity* e, vector3d point);
// Radians between the elevation of the direction to the point and that of the facing.
float lookat_get_v_rot(entity* e, vector3d point);
