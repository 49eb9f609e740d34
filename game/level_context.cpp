/*
 * Brackets a level's loading and life: open unlocks the file system and sets up the context,
 * finish locks it again, and close clears the context.
 */
#include "game/level_context.h"

#include "core/developer_options.h"
#include "core/file_manager.h"
#include "core/stash.h"

void open_level_file_context(const char* scene_path, const char* stash_path)
{
  // Set ahead of the file manager test; without developer options it is false.
  g_create_aux_stashes =
    os_developer_options::instance && os_developer_options::instance->get_flag(os_developer_options::BUILD_STASHES);
  if (!file_manager::instance)
    return;
  file_manager::instance->unlock_file_system();
  file_manager::instance->init_level_context(scene_path, stash_path);
}

void finish_level_file_loading()
{
  stash::close_stash();
  if (file_manager::instance)
    file_manager::instance->lock_file_system();
}

void close_level_file_context()
{
  if (!file_manager::instance)
    return;
  file_manager::instance->clear_level_context();
  file_manager::instance->unlock_file_system();
}
