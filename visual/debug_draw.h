#pragma once

#include "core/vector.h"

// Debug drawing in the world. Nothing is drawn until the graphics library draws debug
// geometry; callers already pass what each shape needs.

// A beam between two points in the colour and of the width; nothing when the points nearly coincide.
void render_beam(const vector3d& a, const vector3d& b, color32 c, float width);
// Draws nothing.
void render_capsule(const vector3d& a, const vector3d& b, float radius, color32 c);
