#pragma once

// Settings of a "stashcreate" run; start-up sets them from the command line. The texts
// are not copied and must outlive the run.
extern bool g_stash_creator;
extern const char* g_stash_creator_scene;
extern const char* g_stash_creator_stash;
// Hero whose auxiliary archives are built; "none" builds none.
extern const char* g_stash_creator_hero;
