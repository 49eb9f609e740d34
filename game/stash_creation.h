#pragma once

// A "stashcreate" run, after the game has loaded the named level and left it, which wrote
// the level's file list (and, with BUILD_STASHES, its archive) through the development
// host: true when that list names the scene file (".scn" when the name has no extension),
// false with a report when the level was not recorded.
bool run_stash_creation();
