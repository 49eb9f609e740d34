#pragma once

struct vrxTexture;

// Shared tables of the renderer, built at start-up and released at shutdown.

// The hero shadow's render target, null until init_shadow_targets makes it.
extern vrxTexture* g_shadow_targets;
// Side of the shadow texture in texels.
constexpr unsigned shadow_target_size = 128;
// Destroys the shadow texture held and makes a new one.
void init_shadow_targets();
void initialize_lighting_matrices();
void release_lighting_matrices();
void initialize_mesh_stuff();
void release_mesh_stuff();
bool mesh_stuff_is_up();
