#pragma once

#include "core/vector.h"

// A random point near the centre, for a character looking for somewhere to go: k = 1 + u,
// then each axis is offset by k × that scale component × radius × s (u in 0..1, s in -1..1,
// fresh draws); where the line from the centre to it hits the level or a colliding entity,
// the hit point moved out along the hit normal.
vector3d find_point_nearby(const vector3d& centre, float radius, const vector3d& scale);
