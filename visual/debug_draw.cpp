/*
 * Both shape functions have empty bodies, so calls to them have no effect.
 */
#include "visual/debug_draw.h"

void render_beam(const vector3d&, const vector3d&, color32, float) {}

void render_capsule(const vector3d&, const vector3d&, float, color32) {}
