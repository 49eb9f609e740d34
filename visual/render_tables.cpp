#include "visual/render_tables.h"

namespace {

bool mesh_tables = false;

}

void init_shadow_targets()
{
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
