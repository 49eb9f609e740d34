#include "game/stash_creation.h"

#include "core/file_manager.h"
#include "core/filespec.h"
#include "core/stash_builder.h"
#include "game/level_context.h"
#include "core/error.h"

bool run_stash_creation()
{
  // Hero archives are built only for a named hero; this run names none.
  if (!g_stash_creator_hero)
    g_stash_creator_hero = "none";
  open_level_file_context(g_stash_creator_scene, g_stash_creator_stash);
  // The scene is named as levels are, without its extension.
  filespec scene{stringx(g_stash_creator_scene)};
  if (scene.ext.length() == 0)
    scene.ext = ".scn";
  int handle = file_manager::instance->acquire_file(scene);
  bool found = handle >= 0;
  if (found)
    file_manager::instance->release_file(handle);
  else
    error("stashcreate: scene file %s not found", g_stash_creator_scene);
  close_level_file_context();
  return found;
}
