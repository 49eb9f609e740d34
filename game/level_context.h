#pragma once

// The game flow's side of a level's file context, through which every data file of
// the level is found.

// Before anything of the level loads: archive building follows BUILD_STASHES, the
// file system is unlocked and the level's archive opened.
void open_level_file_context(const char* scene_path, const char* stash_path);
// When the level has finished loading: the archive is closed and the file system locked.
void finish_level_file_loading();
// When the level is left: every record, image and handle of the level goes.
void close_level_file_context();
