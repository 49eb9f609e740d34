#pragma once

// A "stashcreate" run while no level can load yet: the scene file is opened inside the
// level's own file context, so it is recorded, and leaving the context writes the level's
// file list and, with BUILD_STASHES, builds the archive from it. False, with a report,
// when the scene file is not found.
bool run_stash_creation();
