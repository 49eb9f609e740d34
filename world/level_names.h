#pragma once

// The scene path and the archive path of the level to load.
extern char g_scene_name[256];
extern char g_stash_name[256];
