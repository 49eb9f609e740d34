#pragma once

#include "core/vector.h"

// A random point about the centre: each axis is offset by that scale component × radius × s
// (s in -1..1, fresh draws, x then y then z); where the line from the centre to it hits the
// level or a colliding entity, the hit point moved out one unit along the hit normal.
vector3d find_point_within_radius(const vector3d& centre, float radius, const vector3d& scale);
// The same for a character looking for somewhere to go, each offset first stretched by
// k = 1 + u (u in 0..1, drawn before the offsets).
vector3d find_point_nearby(const vector3d& centre, float radius, const vector3d& scale);
