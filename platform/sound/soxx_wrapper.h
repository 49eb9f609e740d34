#pragma once

#include "core/localize_manager.h"
#include "platform/sound/sox_system.h"

// The game's side of the sound library: the folder and language of a level's sounds,
// with the villain's voice set while the player plays the villain.

// Resets the library for the level named by the last part of the path (after its final
// backslash), from the folder "gcsound" in the game's language.
void soxxReset(const char* level_path, bool unused);
_soxLanguageEnum soxxConvertKivoraLanguageToSOX(int language);
unsigned int soxxLoadSource(const char* name);
// 0 for source 0, without asking the library.
unsigned int soxxAddSound(unsigned int source);
// As soxSetVolume, and the type's sounds take it at the next frame.
void soxxSetVolume(_soxSourceTypeEnum type, float volume);
float soxxGetVolume(_soxSourceTypeEnum type);
void soxxInitLoadSourceLogs(const char*, const char*);
void soxxEnableExportHeroSources(bool);
