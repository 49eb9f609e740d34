/*
 * Passes the game's sound calls on to the sound library and picks the voice set it uses. soxxReset
 * turns the game's language into a library language, sets the sound folder in the shared sox
 * state, then resets the library with the level's name. Nothing is cached here: whether the
 * villain is played is asked afresh at each conversion.
 */
#include "platform/sound/soxx_wrapper.h"

#include "console/audio.h"
#include "core/localize_manager.h"
#include "platform/platform_hooks.h"
#include "platform/sound/sox_internal.h"
#include "platform/sound/sox_sound.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char sound_folder[] = "gcsound";

// An unset hook counts as not playing the villain.
bool plays_villain()
{
  return g_platform_hooks.plays_villain && g_platform_hooks.plays_villain();
}

}

void soxxReset(const char* level_path, bool)
{
  const int id = localize_manager::instance ? localize_manager::instance->get_language_id() : LANGUAGE_ENGLISH;
  const _soxLanguageEnum language = soxxConvertKivoraLanguageToSOX(id);
  // Held to the end of the function, so the folder and the reset change under one lock.
  console::audio::callback_lock hold;
  std::snprintf(sox.sound_folder, sizeof sox.sound_folder, "%s", sound_folder);
  // A null path becomes an empty level name; a path without a backslash is used whole.
  const char* path = level_path ? level_path : "";
  const char* last = std::strrchr(path, '\\');
  soxReset(last ? last + 1 : path, language);
}

_soxLanguageEnum soxxConvertKivoraLanguageToSOX(int language)
{
  const bool villain = plays_villain();
  switch (language) {
  case LANGUAGE_ENGLISH:
  case LANGUAGE_PIG_LATIN:
    return villain ? SOX_VILLAIN_ENGLISH : SOX_ENGLISH;
  case LANGUAGE_FRENCH:
    return villain ? SOX_VILLAIN_FRENCH : SOX_FRENCH;
  case LANGUAGE_GERMAN:
    return villain ? SOX_VILLAIN_GERMAN : SOX_GERMAN;
  case LANGUAGE_SPANISH:
    return villain ? SOX_VILLAIN_SPANISH : SOX_SPANISH;
  case LANGUAGE_JAPANESE:
    return villain ? SOX_VILLAIN_JAPANESE : SOX_JAPANESE;
  default:
    // An id not listed above gives plain English even while the villain is played.
    return SOX_ENGLISH;
  }
}

unsigned int soxxLoadSource(const char* name)
{
  return soxLoadSource(name);
}

unsigned int soxxAddSound(unsigned int source)
{
  if (source == 0)
    return 0;
  const unsigned int sound = soxAddSound(source);
  if (sound == 0)
    soxPrintf("Ugh, what now? this source 0x%x generated an invalid id\n", source);
  return sound;
}

void soxxSetVolume(_soxSourceTypeEnum type, float volume)
{
  soxSetVolume(type, volume);
}

float soxxGetVolume(_soxSourceTypeEnum type)
{
  return soxGetVolume(type);
}

void soxxInitLoadSourceLogs(const char*, const char*)
{
}

void soxxEnableExportHeroSources(bool)
{
}
