/*
 * Keeps the shadow texture and a flag for the mesh tables; calling init_shadow_targets again
 * replaces the texture, so earlier pointers to it must be dropped.
 */
#include "visual/render_tables.h"

#include "platform/gfx/vrx_display.h"
#include "platform/gfx/vrx_texture.h"

namespace {

bool mesh_tables = false;

}

vrxTexture* g_shadow_targets = nullptr;

void init_shadow_targets()
{
  vrxDestroyTexture(g_shadow_targets);
  g_shadow_targets = vrxCreateTexture(1, shadow_target_size, shadow_target_size);
}

void initialize_mesh_stuff()
{
  mesh_tables = true;
}

void release_mesh_stuff()
{
  mesh_tables = false;
}

bool mesh_stuff_is_up()
{
  return mesh_tables;
}
