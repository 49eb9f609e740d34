#pragma once

#include "console/audio_stream.h"
#include "console/audio_voice.h"
#include "platform/sound/sox_volume.h"

#include <cstdint>

// The sound library: sound lists and level audio in auxiliary RAM, sources, sounds on
// mixer voices, emitters around a listener, and stereo streams from the disc. One global
// state record; handles are a slot index in the low 10 bits plus 1,024 per reuse.

enum _soxLanguageEnum {
  SOX_LANGUAGE_NONE = 0,
  SOX_ENGLISH = 1,
  SOX_FRENCH = 2,
  SOX_GERMAN = 3,
  SOX_SPANISH = 4,
  SOX_JAPANESE = 5,
  SOX_CANTONESE = 6,
  SOX_MANDARIN = 7,
  SOX_VILLAIN_ENGLISH = 8,
  SOX_VILLAIN_FRENCH = 9,
  SOX_VILLAIN_GERMAN = 10,
  SOX_VILLAIN_SPANISH = 11,
  SOX_VILLAIN_JAPANESE = 12,
  SOX_LANGUAGE_NA = 13,
};

enum _soxSoundParamEnum : int { SOX_PARAM_VOLUME = 0, SOX_PARAM_PITCH = 1, SOX_PARAM_MIN_RANGE = 2, SOX_PARAM_MAX_RANGE = 3 };

extern const char* const soxLanguageStr[SOX_LANGUAGE_NA + 1];
extern const char* const soxSourceTypesStr[SOX_TYPE_NA + 1];

constexpr int SOX_MAX_SOURCES = 512;
constexpr int SOX_MAX_SOUNDS = 128;
constexpr int SOX_MAX_EMITTERS = 256;
constexpr int SOX_EMITTER_SOUNDS = 16;
constexpr int SOX_QUEUE_CAPACITY = 64;
constexpr std::uint32_t SOX_HANDLE_INDEX_MASK = 0x3FF;
constexpr std::uint32_t SOX_HANDLE_STEP = 1024;
constexpr std::uint32_t SOX_SILENT_BUFFER_BYTES = 2048;

// Source-info flags.
constexpr std::uint32_t SOX_FLAG_STREAM = 2;
constexpr std::uint32_t SOX_FLAG_LOOP = 4;
constexpr std::uint32_t SOX_NO_SAMPLE_DATA = 0xFFFFFFFF;

// A file's memory image.
struct soxFileBuf
{
  void* data = nullptr;
  std::uint32_t size = 0;
};

// The services the library asks of the game; a null entry uses the library's own.
struct soxSystemCallbackStruct
{
  bool (*read_file)(const char* name, soxFileBuf* buf, unsigned int flags) = nullptr;
  void (*release_file)(soxFileBuf* buf) = nullptr;
  void (*fatal_error)(const char* message) = nullptr;
  void (*debug_print)(const char* text) = nullptr;
  void* (*allocate)(unsigned int size, unsigned int alignment) = nullptr;
  void (*free)(void* p) = nullptr;
  // Faults of the data: a file refused or damaged (error), one that is missing (warning).
  // The library goes on; without them the texts go to debug_print.
  void (*error)(const char* text) = nullptr;
  void (*warning)(const char* text) = nullptr;
};

// One record of a sound list (".snd"), 136 bytes, its fields in host order once read.
struct soxSourceInfo
{
  char name[64];
  std::uint32_t flags;
  std::uint32_t data_offset;   // into the level audio image; SOX_NO_SAMPLE_DATA for none
  std::uint32_t end_position;  // the sample at which a voice stops
  std::uint32_t sample_rate;
  std::int32_t type;
  float volume;
  console::audio::adpcm_params adpcm;
  console::audio::adpcm_loop_params loop;
  std::uint8_t unused[2];
};
static_assert(sizeof(soxSourceInfo) == 136);

struct soxSource
{
  std::uint32_t handle;
  soxSourceInfo* info;
  float volume;
  float pitch;
  float min_range;
  float max_range;
  std::uint8_t ready;
  std::uint8_t in_use;
};

struct soxEmitter;

struct soxSound
{
  std::uint32_t handle;
  soxSource* source;
  soxEmitter* emitter;
  std::uint8_t in_use;
  std::uint8_t started;
  std::uint8_t running;
  std::uint8_t volume_dirty;
  std::int32_t pause_count;
  std::int32_t dampen_state;  // 0 normal, 1 dampened, -1 spared the next dampening
  float volume;
  float angle;
  float pitch;
  float min_range;
  float max_range;
  console::audio::voice* voice;
};

struct soxEmitter
{
  std::uint32_t handle;
  float position[3];
  soxSound* sounds[SOX_EMITTER_SOUNDS];
  std::uint32_t sound_count;
  std::uint8_t auto_release;
  std::uint8_t in_use;
};

class soxSystem
{
public:
  soxSystem() = default;
  ~soxSystem();
  soxSystem(const soxSystem&) = delete;
  soxSystem& operator=(const soxSystem&) = delete;

  float listener[4][4];
  soxSource sources[SOX_MAX_SOURCES];
  soxSound sounds[SOX_MAX_SOUNDS];
  soxEmitter emitters[SOX_MAX_EMITTERS];
  soxSourceInfo* source_infos;
  std::uint32_t loaded_sources;
  std::uint32_t sounds_in_use;
  std::uint32_t emitters_in_use;
  std::uint32_t source_info_count;
  std::uint32_t* queue;
  std::uint32_t queue_capacity;
  void* (*queue_allocate)(unsigned int size, unsigned int alignment);
  void (*queue_free)(void* p);
  std::uint32_t queue_head;
  std::uint32_t queue_tail;
  std::uint32_t queue_count;
  _soxSpeakerModeEnum speaker_mode;
  float type_volumes[SOX_VOLUME_TYPES];
  float master_volume;
  float dampen_factor;
  soxSound* current_stereo_sound;
  console::audio::stream_track stream_track;
  char sound_folder[32];
  _soxLanguageEnum language;
  std::uint32_t aram_base;
  std::uint32_t aram_size;
  std::uint32_t silent_buffer_address;
  std::uint32_t sample_area_address;
  std::uint8_t ready;
  std::uint8_t level_loaded;
};

extern soxSystem sox;

void soxSetSystemCallbacks(const soxSystemCallbackStruct& callbacks);
void soxInit();
// Restarts the library and loads the level's sound list and audio image from the
// language's folder; returns when the image is in auxiliary RAM or a load failed.
void soxReset(const char* level, _soxLanguageEnum language);
void soxShutdown();
bool soxIsInitialised();
// Ready with a level loaded: every other operation does nothing until then.
bool soxIsActive();

// A source for a sound-list record by name (any case), loaded once; 0 when it cannot be.
unsigned int soxLoadSource(const char* name);
// A loaded source by name; 0, and a fatal report when complain is set, when none.
unsigned int soxGetSource(const char* name, bool complain);
const soxSourceInfo* soxGetSourceName(unsigned int handle);
// What new sounds of the source start with.
void soxSetSourceParam(unsigned int handle, _soxSoundParamEnum param, float value);
// 0 to 6 by name in any case, 7 for any other.
_soxSourceTypeEnum soxSourceTypeStringToEnum(const char* text);

void soxPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void soxError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void soxWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void soxFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reads a file of the sound folder whole (its data 32-byte aligned, rounded up to 32).
bool soxReadFile(const char* name, soxFileBuf* buf, unsigned int flags);
void soxReleaseFile(soxFileBuf* buf);
void* soxMemAlloc(unsigned int size, unsigned int alignment);
void soxMemFree(void* p);

// The audio-frame callback: the mixer settings made since the last frame take effect.
void _soxAudioFrameCallback();
