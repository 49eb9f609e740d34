#pragma once

// A "stashcreate" run, after the game has loaded and unloaded the named level: the scene
// file (".scn" when the name has no extension) is opened inside the level's own file
// context, so it is recorded, and leaving the context writes the level's file list and,
// with BUILD_STASHES, builds the archive from it. False, with a report, when the scene
// file is not found.
bool run_stash_creation();
