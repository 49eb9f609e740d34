#pragma once

// Settings of a "stashcreate" run; start-up sets them from the command line. The texts
// are not copied and must outlive the run.
extern bool g_stash_creator;
extern const char* g_stash_creator_scene;
extern const char* g_stash_creator_stash;
// Hero whose auxiliary archives are built; "none" builds none.
extern const char* g_stash_creator_hero;

// Reads a whole development-host file into a new buffer (freed with delete[]); the file is
// closed and `file` set to -1 in every case. False when not all of it arrived.
bool _read_file(int& file, unsigned char*& data, unsigned int& size);
