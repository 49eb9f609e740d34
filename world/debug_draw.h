#pragma once

#include "core/vector.h"

class vert_buf;

// Debug drawing in the world for developer views. Only text is drawn on this console;
// quads and beams are built and handed to the rasterizer shim, whose send does nothing.

// Acquires the debug font, which measures the text lines; true.
bool debug_render_init();
// Releases the debug font when held; true.
bool debug_render_done();
// Draws nothing.
void render_sphere(const vector3d& centre, float radius, color32 c);
// Draws nothing.
void render_capsule(const vector3d& a, const vector3d& b, float radius, color32 c);
// The four corners p0..p3 into the shared vertex workspace; both faces when two-sided.
void render_quad(const vector3d& p0, const vector3d& p1, const vector3d& p2, const vector3d& p3, color32 c,
                 bool two_sided);
// A strip from a to b facing the view, the width across; nothing for coinciding points or
// a view along the beam.
void render_beam(const vector3d& a, const vector3d& b, color32 c, float width);
// Text at a world point, line by line, only with SHOW_DEBUG_TEXT; nothing behind the view,
// hidden from it, or off the projection. A text longer than 2,047 characters is cut.
void print_3d_text(const vector3d& position, color32 c, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The workspace the last quad was built in.
const vert_buf& debug_vert_workspace();
