#pragma once

// Shared tables of the renderer, built at start-up and released at shutdown.
void init_shadow_targets();
void initialize_lighting_matrices();
void release_lighting_matrices();
void initialize_mesh_stuff();
void release_mesh_stuff();
bool mesh_stuff_is_up();
