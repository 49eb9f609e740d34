#pragma once

// The services the sound library asks of the game, installed at start-up; the file
// entries stay empty.
struct soxSystemCallbackStruct
{
  void (*read_file)() = nullptr;
  void (*release_file)() = nullptr;
  void (*fatal_error)(const char* message) = nullptr;
  void (*debug_print)(const char* text) = nullptr;
  void* (*allocate)(unsigned int size, unsigned int flags) = nullptr;
  void (*free)(void* p) = nullptr;
};

void soxSetSystemCallbacks(const soxSystemCallbackStruct& callbacks);
const soxSystemCallbackStruct& soxGetSystemCallbacks();

// Nothing plays yet: these keep the library's state only.
void soxInit();
void soxShutdown();
bool soxIsInitialised();
void soxFrameAdvance(float dt);
// Switches the library to a level's sounds.
void soxxReset(const char* stash_name);
void soxPauseAllSounds();
void soxUnpauseAllSounds();
void soxReleaseAllSounds();
