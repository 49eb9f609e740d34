/*
 * Brings the audio layer up and down around one global state record, loads a level's sound list
 * and sample image, and hands out source handles. soxReset drives it: it shuts down, initialises
 * again, reads the list, starts the image transfer, waits for it, checks each source's samples and
 * only then marks the level loaded. The transfer alternates disc reads and auxiliary-RAM copies
 * through a single buffer, each completion callback starting the next step, and reports its end
 * through two atomic flags. Source operations return early until soxIsActive holds. Memory, file
 * reads and reports go through the game's callbacks where those are set.
 */
#include "platform/sound/sox_system.h"

#include "console/audio.h"
#include "console/audio_dma.h"
#include "console/byte_order.h"
#include "console/debug_output.h"
#include "console/dvd.h"
#include "console/os.h"
#include "platform/sound/sox_internal.h"
#include "platform/sound/sox_sound.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <thread>

const char* const soxLanguageStr[SOX_LANGUAGE_NA + 1] = {
    "NONE",      "ENGLISH", "FRENCH", "GERMAN", "SPANISH", "JAPANESE", "CANTONESE",
    "MANDARIN",  "QZENG",   "QZFRE",  "QZGER",  "QZSPA",   "QZJPN",    "N/A",
};
const char* const soxSourceTypesStr[SOX_TYPE_NA + 1] = {"SFX",   "AMBIENT", "MUSIC", "VOICE",
                                                        "MOVIE", "USER1",   "USER2", "N/A"};

soxSystem sox;
bool _soxInitializedOnce = false;
bool _soxInitialized = false;

namespace {

constexpr std::uint32_t sound_list_version = 0x00030000;
constexpr std::uint32_t sound_list_header_bytes = 0x40;
// A multiple of 32, so the disc offset of each following piece stays 32-byte aligned.
constexpr std::uint32_t transfer_piece_bytes = 65536;
constexpr std::size_t max_path = 255;

// The level-audio transfer, chained through the disc and auxiliary-RAM completions.
struct transfer_record
{
  console::dvd::file_info file;
  // Bytes handed on to auxiliary RAM so far, which is also the disc offset of the next read.
  // Pieces are rounded up to 32, so it can end up to 31 bytes past the file length.
  std::uint32_t transferred = 0;
  std::uint32_t requested = 0;  // by the read in flight
  console::audio::arq_request request{};
  std::uint32_t aram_destination = 0;
  void (*completion)(transfer_record*) = nullptr;
  char name[max_path + 1] = {};
};

soxSystemCallbackStruct system_callbacks;
// The sound list whose records place each source's samples, for the faults of those places.
char sound_list_name[max_path + 1] = {};
// Atomic because the transfer callbacks set these while soxReset polls them. load_gsw clears both,
// and the end of a transfer sets exactly one.
std::atomic<bool> gsw_loaded{false};
std::atomic<bool> gsw_failed{false};
unsigned char* read_buffer = nullptr;
// Global because the auxiliary-RAM completion callback ignores its argument and finds the transfer
// here.
transfer_record gsw_record;
// Static, so the bytes still exist whenever the copy that soxInit posts without a completion
// callback is carried out.
alignas(32) const unsigned char aram_null_buffer[SOX_SILENT_BUFFER_BYTES] = {};
console::audio::arq_request null_request;

// A value outside the enum gives "N/A" rather than an index outside the table.
const char* language_name(_soxLanguageEnum language)
{
  return language >= 0 && language <= SOX_LANGUAGE_NA ? soxLanguageStr[language] : soxLanguageStr[SOX_LANGUAGE_NA];
}

void slashes_forward(char* path)
{
  std::replace(path, path + std::strlen(path), '\\', '/');
}

// snprintf that refuses, with a report, a text that does not fit.
__attribute__((format(printf, 4, 5))) bool bounded_name(char* out, std::size_t size, const char* what,
                                                        const char* format, ...)
{
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out, size, format, args);
  va_end(args);
  // The count leaves out the terminating zero, so with 256 bytes a text of 255 characters fits and
  // one of 256 is refused. A negative count is a formatting error.
  if (n >= 0 && static_cast<std::size_t>(n) < size)
    return true;
  soxPrintf("%s: the name for '%s' is longer than %zu characters.\n", what, out, size - 1);
  return false;
}

// Text beyond 1,023 characters is cut. The callback wins when there is one; without it a fatal
// report panics and any other is printed, passed as an argument so that percent signs in it are
// not read as formats.
__attribute__((format(printf, 3, 0))) void vreport(void (*callback)(const char*), bool fatal, const char* format,
                                                   va_list args)
{
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  if (callback)
    callback(text);
  else if (fatal)
    console::os::panic("sox", __LINE__, text);
  else
    console::debug_output::print("%s", text);
}

// Runs on the first soxInit only, so volumes, speaker mode and sound folder survive a soxReset;
// clear_system_data leaves them alone for the same reason.
void init_once()
{
  sox.speaker_mode =
      console::audio::get_sound_mode() == console::audio::sound_mono ? SOX_SPEAKER_MONO : SOX_SPEAKER_STEREO;
  std::fill(std::begin(sox.type_volumes), std::end(sox.type_volumes), 1.0f);
  sox.master_volume = 1.0f;
  sox.dampen_factor = 0.0f;
  sox.sound_folder[0] = '\0';
  _soxInitializedOnce = true;
}

void set_identity(float m[4][4])
{
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      m[r][c] = r == c ? 1.0f : 0.0f;
}

void clear_system_data()
{
  set_identity(sox.listener);
  _soxReleaseAllSources();
  _soxReleaseAllSoundsInternal();
  for (soxEmitter& e : sox.emitters)
    _soxClearEmitter(e);
  sox.emitters_in_use = 0;
  // Handles go back to the bare slot index. Slot 5 holds 5, which is below SOX_HANDLE_STEP, so
  // _soxFindSource refuses it until a load has advanced it.
  for (int i = 0; i < SOX_MAX_SOURCES; ++i)
    sox.sources[i].handle = static_cast<std::uint32_t>(i);
  for (int i = 0; i < SOX_MAX_SOUNDS; ++i)
    sox.sounds[i].handle = static_cast<std::uint32_t>(i);
  for (int i = 0; i < SOX_MAX_EMITTERS; ++i)
    sox.emitters[i].handle = static_cast<std::uint32_t>(i);
  sox.queue_head = sox.queue_tail = sox.queue_count = 0;
  if (sox.queue)
    std::fill(sox.queue, sox.queue + sox.queue_capacity, 0u);
  sox.current_stereo_sound = nullptr;
  sox.language = SOX_ENGLISH;
  gsw_loaded = false;
}

// Converts one big-endian record to host order field by field. The offsets follow soxSourceInfo:
// the name fills the first 0x40 bytes, the decoder parameters start at 0x58, the loop parameters
// at 0x80, and two unused bytes complete the 136.
void swap_record(const unsigned char* in, soxSourceInfo& out)
{
  std::memcpy(out.name, in, sizeof out.name);
  // The name is compared and printed as a C string later, so it must end even when the file fills
  // all 64 bytes.
  out.name[sizeof out.name - 1] = '\0';
  out.flags = be_u32(in + 0x40);
  out.data_offset = be_u32(in + 0x44);
  out.end_position = be_u32(in + 0x48);
  out.sample_rate = be_u32(in + 0x4C);
  out.type = be_s32(in + 0x50);
  out.volume = be_f32(in + 0x54);
  const unsigned char* a = in + 0x58;
  for (int i = 0; i < 16; ++i)
    out.adpcm.coefficients[i] = be_s16(a + 2 * i);
  out.adpcm.gain = be_u16(a + 32);
  out.adpcm.pred_scale = be_u16(a + 34);
  out.adpcm.yn1 = be_s16(a + 36);
  out.adpcm.yn2 = be_s16(a + 38);
  out.loop.pred_scale = be_u16(in + 0x80);
  out.loop.yn1 = be_s16(in + 0x82);
  out.loop.yn2 = be_s16(in + 0x84);
  out.unused[0] = out.unused[1] = 0;
}

// The tag, version and record count of a sound list against its size; a fault is fatal.
bool check_sound_list(const soxFileBuf& buf, const char* name)
{
  const auto* bytes = static_cast<const unsigned char*>(buf.data);
  // The size test comes first so that the header reads below stay inside the buffer. Five bytes
  // are compared: the literal's closing zero must match the byte at offset 4, the top byte of the
  // version, which is zero for 0x00030000.
  if (buf.size < sound_list_header_bytes || std::memcmp(bytes, "SOND", 5) != 0) {
    soxFatal("Corrupt SND file '%s'.\n", name);
    return false;
  }
  const std::uint32_t version = be_u32(bytes + 4);
  if (version != sound_list_version) {
    soxFatal("Unexpected version '0x%x' in SND file '%s'.\n", version, name);
    return false;
  }
  const std::uint32_t count = be_u32(bytes + 0x28);
  // Dividing the space instead of multiplying the count keeps a huge count from overflowing. A
  // file of 336 bytes has 272 after the header, room for 2 records of 136.
  if (count > (buf.size - sound_list_header_bytes) / sizeof(soxSourceInfo)) {
    soxFatal("Corrupt SND file '%s': %u records do not fit in its %u bytes.\n", name, count, buf.size);
    return false;
  }
  return true;
}

// Needs sox.language set, since the language names the folder. The sound folder is not added here
// because soxReadFile does that. On success sox owns the converted records and the file image is
// released.
bool parse_sound_list(const char* level)
{
  char name[max_path + 1];
  if (!bounded_name(name, sizeof name, "_soxParseSoundList", "%s/%s.snd", language_name(sox.language), level))
    return false;
  soxFileBuf buf;
  if (!soxReadFile(name, &buf, 1)) {
    soxWarning("Couldn't open sound list '%s'.\n", name);
    return false;
  }
  if (!check_sound_list(buf, name)) {
    soxReleaseFile(&buf);
    return false;
  }
  const auto* bytes = static_cast<const unsigned char*>(buf.data);
  const std::uint32_t count = be_u32(bytes + 0x28);
  sox.source_infos = static_cast<soxSourceInfo*>(soxMemAlloc(count * sizeof(soxSourceInfo), 32));
  // A list of no records is accepted, so a null block counts as a failure only when there was
  // something to store.
  if (!sox.source_infos && count > 0) {
    soxPrintf("_soxParseSoundList: no memory for the %u records of '%s'.\n", count, name);
    soxReleaseFile(&buf);
    return false;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    soxSourceInfo& info = sox.source_infos[i];
    swap_record(bytes + sound_list_header_bytes + i * sizeof(soxSourceInfo), info);
    if (info.type < SOX_SFX || info.type > SOX_USER2)
      soxPrintf("Sound list '%s': source '%s' has the unknown type %d; it plays at volume 1.0.\n", name, info.name,
                info.type);
  }
  sox.source_info_count = count;
  // Kept because check_audio_image names the list in its reports, long after this buffer is gone.
  std::snprintf(sound_list_name, sizeof sound_list_name, "%s", name);
  soxReleaseFile(&buf);
  return true;
}

// The one exit of a transfer, for success and failure alike. The flag is set last: soxReset moves
// on as soon as it sees it, and by then the buffer must be freed and the file closed.
void finish_transfer(transfer_record* record, bool failed)
{
  soxMemFree(read_buffer);
  read_buffer = nullptr;
  console::dvd::close(&record->file);
  if (failed)
    gsw_failed = true;
  else
    gsw_loaded = true;
}

void gsw_loaded_callback(transfer_record* record)
{
  finish_transfer(record, false);
}

// Declared ahead because the steps form a ring: a read completes into chain_dvd_callback, its copy
// completes into chain_arq_callback, and that starts the next read.
void chain_arq_callback(unsigned long request);

void read_next_piece(transfer_record* record);

void chain_dvd_callback(std::int32_t result, console::dvd::file_info* file)
{
  auto* record = static_cast<transfer_record*>(file->user_data);
  // The sign is tested before the cast, since -1 as unsigned would look like a very long read. A
  // read shorter than requested also fails the whole transfer.
  if (result <= 0 || static_cast<std::uint32_t>(result) < record->requested) {
    soxError("Level audio data file '%s' could not be read at byte %u; the level has no sound.\n", record->name,
             record->transferred);
    finish_transfer(record, true);
    return;
  }
  // Taken before the count advances, because this piece belongs where the previous one ended.
  const std::uint32_t at = record->aram_destination + record->transferred;
  record->transferred += static_cast<std::uint32_t>(result);
  // The next read waits for this copy to complete, since it would overwrite the same read_buffer.
  if (!console::audio::arq_post_request(&record->request, 0, console::audio::arq_main_to_aram,
                                        console::audio::arq_priority_high, reinterpret_cast<unsigned long>(read_buffer),
                                        at, static_cast<std::uint32_t>(result), chain_arq_callback)) {
    soxError("Level audio data file '%s' could not be copied to auxiliary RAM; the level has no sound.\n",
             record->name);
    finish_transfer(record, true);
  }
}

void chain_arq_callback(unsigned long)
{
  transfer_record* record = &gsw_record;
  // A less-than test, as rounding can carry the count past the length; read_next_piece would then
  // wrap its unsigned remainder.
  if (record->transferred < record->file.length)
    read_next_piece(record);
  else
    record->completion(record);
}

// Expects at least one byte left. For a file of 70,000 bytes the first piece is 65,536; the
// remaining 4,464 round up to 4,480, and the count ends at 70,016.
void read_next_piece(transfer_record* record)
{
  const std::uint32_t remaining = record->file.length - record->transferred;
  const std::uint32_t piece = std::min(console::os::round_up_32(remaining), transfer_piece_bytes);
  record->requested = piece;
  if (!console::dvd::read_async_prio(&record->file, read_buffer, static_cast<std::int32_t>(piece),
                                     static_cast<std::int32_t>(record->transferred), chain_dvd_callback, 2)) {
    soxError("Level audio data file '%s' could not be read; the level has no sound.\n", record->name);
    finish_transfer(record, true);
  }
}

// Returns true once the transfer is under way, not when it is finished; soxReset waits on the
// flags for that. False means no transfer was started and no buffer or open file is left behind.
bool load_gsw(const char* level)
{
  transfer_record& record = gsw_record;
  char* name = record.name;
  const bool named = sox.sound_folder[0]
                         ? bounded_name(name, sizeof record.name, "_soxLoadGSW", "%s/%s/%s.gsw", sox.sound_folder,
                                        language_name(sox.language), level)
                         : bounded_name(name, sizeof record.name, "_soxLoadGSW", "%s/%s.gsw",
                                        language_name(sox.language), level);
  if (!named)
    return false;
  slashes_forward(name);
  const std::int32_t entry = console::dvd::convert_path_to_entrynum(name);
  if (entry < 0) {
    soxFatal("couldn't find level audio data file '%s'\n", name);
    return false;
  }
  if (!console::dvd::fast_open(entry, &record.file)) {
    soxFatal("unable to open level audio data file '%s'\n", name);
    return false;
  }
  // What lies between the silent buffer and the end of auxiliary RAM. A larger image is refused
  // before anything is read.
  const std::uint32_t room = sox.aram_size - sox.sample_area_address;
  if (record.file.length > room) {
    soxFatal("Level audio data file '%s' of %u bytes does not fit the %u bytes of auxiliary RAM for samples.\n", name,
             record.file.length, room);
    console::dvd::close(&record.file);
    return false;
  }
  // chain_dvd_callback receives only the file and gets back to the record through this pointer.
  record.file.user_data = &record;
  record.transferred = 0;
  record.aram_destination = sox.sample_area_address;
  record.completion = gsw_loaded_callback;
  // Cleared before the first read, because read_next_piece can fail on the spot and set gsw_failed
  // before this function returns.
  gsw_loaded = false;
  gsw_failed = false;
  read_buffer = static_cast<unsigned char*>(soxMemAlloc(transfer_piece_bytes, 32));
  if (!read_buffer) {
    soxPrintf("_soxLoadGSW: no memory to read '%s'.\n", name);
    console::dvd::close(&record.file);
    return false;
  }
  // An empty file completes at once: a read of zero bytes would reach chain_dvd_callback with
  // result 0, which counts as a failure.
  if (record.file.length == 0)
    record.completion(&record);
  else
    read_next_piece(&record);
  return true;
}

// Each source's samples against the level audio image that holds them: they lie inside
// it, and every 8-byte frame starts with a header naming one of the eight coefficient
// pairs, the first the header the sound list gives. A source that fails plays nothing.
// Decoded samples that hold at full scale for a millisecond and more are damage: the encoder
// follows its source, and the history of a damaged sample otherwise swings the mix to the rail.
constexpr int full_scale_run_limit = 32;

// The longest run of decoded samples at full scale, from the source's first sample to its end.
int longest_full_scale_run(const soxSourceInfo& info, const unsigned char* samples)
{
  // The decoder predicts from the two previous samples, h1 the latest and h2 the one before it, so
  // decoding starts from the history stored in the sound list.
  int h1 = info.adpcm.yn1;
  int h2 = info.adpcm.yn2;
  int run = 0;
  int longest = 0;
  for (std::uint32_t n = 0; n < info.end_position; ++n) {
    const int y = console::audio::adpcm_decode_frame_sample(samples, n, info.adpcm.coefficients, h1, h2);
    h2 = h1;
    h1 = y;
    // Either rail continues the run, so samples swinging between the two extremes count as one
    // run; any other value ends it.
    run = y == 32767 || y == -32768 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Must run after the whole image has arrived and before level_loaded is set, so that no source can
// be loaded from samples not yet checked.
void check_audio_image(const transfer_record& image)
{
  const unsigned char* bytes = console::audio::ar_memory() + image.aram_destination;
  for (std::uint32_t i = 0; i < sox.source_info_count; ++i) {
    soxSourceInfo& info = sox.source_infos[i];
    // A stream plays from its own file.
    if (info.data_offset == SOX_NO_SAMPLE_DATA || (info.flags & SOX_FLAG_STREAM))
      continue;
    // A frame is 8 bytes, or 16 nibbles: 2 of header and 14 of samples. For end position 30 this
    // gives 2 + 32 + 2 = 36, so the sample sits in byte 18 and the exclusive end is 19 bytes past
    // the offset. The sum is 64-bit so that a large offset cannot wrap back into range.
    const std::uint64_t nibbles = 2 + 16ull * (info.end_position / 14) + info.end_position % 14;
    const std::uint64_t end = std::uint64_t{info.data_offset} + nibbles / 2 + 1;
    const char* fault = nullptr;
    // This test comes first because the ones after it read the image at the offsets it has just
    // bounded.
    if (end > image.transferred)
      fault = "lie past its end";
    else if (bytes[info.data_offset] != info.adpcm.pred_scale)
      fault = "start with another frame header than the sound list gives";
    // The upper half of a header byte picks the coefficient pair. 0x73 picks pair 7, the last;
    // 0x83 would pick pair 8, coefficients 16 and 17 of an array of 16. The decoding below runs
    // only when every header has passed.
    for (std::uint64_t at = info.data_offset; !fault && at < end; at += 8)
      if ((bytes[at] >> 4) >= 8)
        fault = "hold a damaged frame header";
    if (!fault && longest_full_scale_run(info, bytes + info.data_offset) >= full_scale_run_limit)
      fault = "decode to a run of full-scale samples, as damaged samples do";
    if (!fault)
      continue;
    soxError("Level audio data file '%s' of %u bytes: the samples of source '%s' (bytes %u to %llu, as sound list "
             "'%s' places them) %s; it plays nothing.\n",
             image.name, image.transferred, info.name, info.data_offset, static_cast<unsigned long long>(end),
             sound_list_name, fault);
    // Marks the record as having no samples, which makes soxLoadSource return 0 for it.
    info.data_offset = SOX_NO_SAMPLE_DATA;
  }
}

}

// Frees the queue only if it is still held; soxShutdown leaves the pointer null.
soxSystem::~soxSystem()
{
  if (queue && queue_free)
    queue_free(queue);
}

// soxMemAlloc and soxMemFree look the callbacks up at each call, so the allocate and free pair
// must not change while the library holds memory. Set them before soxInit.
void soxSetSystemCallbacks(const soxSystemCallbackStruct& callbacks)
{
  console::audio::callback_lock hold;
  system_callbacks = callbacks;
}

// A second call without a shutdown between does nothing. Afterwards the library is ready but not
// active, since only soxReset sets level_loaded.
void soxInit()
{
  console::audio::callback_lock hold;
  if (_soxInitialized)
    return;
  if (!_soxInitializedOnce)
    init_once();
  console::audio::ai_init();
  console::audio::init_voices();
  console::audio::stream_init();
  console::audio::init_mixer();
  console::audio::register_frame_callback(_soxAudioFrameCallback);
  console::audio::set_voice_mode(0);
  sox.aram_base = console::audio::ar_get_base_address();
  sox.aram_size = console::audio::ar_get_size();
  // Silence occupies the first 2,048 bytes and samples follow: with a base of 0x4000 they begin at
  // 0x4800.
  sox.silent_buffer_address = sox.aram_base;
  sox.sample_area_address = sox.aram_base + SOX_SILENT_BUFFER_BYTES;
  console::audio::arq_post_request(&null_request, 0, console::audio::arq_main_to_aram,
                                   console::audio::arq_priority_high, reinterpret_cast<unsigned long>(aram_null_buffer),
                                   sox.silent_buffer_address, SOX_SILENT_BUFFER_BYTES, nullptr);
  sox.queue_allocate = soxMemAlloc;
  sox.queue_free = soxMemFree;
  clear_system_data();
  soxMemFree(sox.queue);
  sox.queue = static_cast<std::uint32_t*>(sox.queue_allocate(SOX_QUEUE_CAPACITY * sizeof(std::uint32_t), 4));
  // A failed allocation leaves a queue of capacity 0, and initialisation carries on.
  sox.queue_capacity = sox.queue ? SOX_QUEUE_CAPACITY : 0;
  sox.queue_head = sox.queue_tail = sox.queue_count = 0;
  if (sox.queue)
    std::fill(sox.queue, sox.queue + sox.queue_capacity, 0u);
  sox.ready = 1;
  sox.level_loaded = 0;
  _soxInitialized = true;
}

void soxReset(const char* level, _soxLanguageEnum language)
{
  // soxShutdown and soxInit take this lock again inside, so it has to allow nesting.
  console::audio::callback_lock hold;
  soxShutdown();
  soxInit();
  // Set after soxInit, which puts English back through clear_system_data, and before the loads,
  // which build their paths from it.
  sox.language = language;
  if (!level || !parse_sound_list(level) || !load_gsw(level)) {
    // Only ready is cleared. _soxInitialized stays true, so the next soxReset still shuts
    // everything down and frees any records already loaded.
    sox.ready = 0;
    return;
  }
  // Ends because every way out of the transfer chain goes through finish_transfer, which sets one
  // of the two flags.
  while (!gsw_loaded && !gsw_failed)
    std::this_thread::yield();
  if (gsw_failed) {
    sox.ready = 0;
    return;
  }
  check_audio_image(gsw_record);
  sox.level_loaded = 1;
}

void soxShutdown()
{
  console::audio::callback_lock hold;
  if (!_soxInitialized)
    return;
  // Sounds go first, while the sources and records they point to still exist.
  _soxReleaseAllSoundsInternal();
  sox.queue_head = sox.queue_tail = sox.queue_count = 0;
  if (sox.queue_free)
    sox.queue_free(sox.queue);
  sox.queue = nullptr;
  sox.queue_capacity = 0;
  soxMemFree(sox.source_infos);
  sox.source_infos = nullptr;
  sox.source_info_count = 0;
  // Also clears the info pointers of the sources, which point into the array just freed.
  clear_system_data();
  sox.ready = 0;
  sox.level_loaded = 0;
  // The reverse of the order in which soxInit started these.
  console::audio::quit_mixer();
  console::audio::stream_shutdown();
  console::audio::quit_voices();
  console::audio::ai_reset();
  _soxInitialized = false;
}

bool soxIsInitialised()
{
  console::audio::callback_lock hold;
  return _soxInitialized;
}

// Takes no lock of its own; the operations here call it with callback_lock already held.
bool soxIsActive()
{
  return sox.ready && sox.level_loaded;
}

// The low 10 bits pick the slot and the whole value must match. Handle 1029 means slot 5 in its
// first use; once the slot has moved on to 2053, 1029 finds nothing. The index needs its own
// bound, as 10 bits reach 1,023 and there are 512 slots.
soxSource* _soxFindSource(unsigned int handle)
{
  const std::uint32_t index = handle & SOX_HANDLE_INDEX_MASK;
  if (handle < SOX_HANDLE_STEP || index >= SOX_MAX_SOURCES)
    return nullptr;
  soxSource& s = sox.sources[index];
  return s.handle == handle && s.in_use ? &s : nullptr;
}

void _soxReleaseAllSources()
{
  for (soxSource& s : sox.sources) {
    s.info = nullptr;
    s.volume = 1.0f;
    s.pitch = 1.0f;
    s.min_range = s.max_range = -1.0f;
    s.ready = 1;
    s.in_use = 0;
  }
  sox.loaded_sources = 0;
}

// Returns the existing handle when the name is already loaded; otherwise it fills the lowest free
// slot from the first record of that name. A record without samples, including one refused by
// check_audio_image, gives 0.
unsigned int soxLoadSource(const char* name)
{
  console::audio::callback_lock hold;
  if (!soxIsActive() || !name || sox.loaded_sources >= SOX_MAX_SOURCES)
    return 0;
  if (const unsigned int loaded = soxGetSource(name, false))
    return loaded;
  soxSourceInfo* info = nullptr;
  for (std::uint32_t i = 0; i < sox.source_info_count && !info; ++i)
    if (strcasecmp(sox.source_infos[i].name, name) == 0)
      info = &sox.source_infos[i];
  if (!info || info->data_offset == SOX_NO_SAMPLE_DATA)
    return 0;
  for (soxSource& s : sox.sources) {
    if (s.in_use)
      continue;
    s.info = info;
    s.volume = info->volume;
    s.pitch = 1.0f;
    s.min_range = 10.0f;
    s.max_range = 30.0f;
    s.ready = 1;
    s.in_use = 1;
    // Advanced on each use, so a handle from the slot's previous use no longer matches.
    s.handle = _soxNextHandle(s.handle);
    ++sox.loaded_sources;
    return s.handle;
  }
  return 0;
}

unsigned int soxGetSource(const char* name, bool complain)
{
  console::audio::callback_lock hold;
  if (!soxIsActive() || !name)
    return 0;
  // Looking at the first loaded_sources slots is enough: loading takes the lowest free slot and
  // _soxReleaseAllSources empties them all together, so the used ones have no gaps.
  for (std::uint32_t i = 0; i < sox.loaded_sources; ++i)
    if (sox.sources[i].info && strcasecmp(sox.sources[i].info->name, name) == 0)
      return sox.sources[i].handle;
  if (complain)
    soxFatal("soxGetSource: unable to find source '%s'.\n", name);
  return 0;
}

// Returns the whole record, not just its name. The pointer belongs to the library and dies when
// soxShutdown frees the list.
const soxSourceInfo* soxGetSourceName(unsigned int handle)
{
  console::audio::callback_lock hold;
  const soxSource* s = soxIsActive() ? _soxFindSource(handle) : nullptr;
  return s ? s->info : nullptr;
}

// Values are stored as given, without a range check. An unknown or outdated handle is ignored,
// whereas an unknown parameter is a fatal report.
void soxSetSourceParam(unsigned int handle, _soxSoundParamEnum param, float value)
{
  console::audio::callback_lock hold;
  soxSource* s = soxIsActive() ? _soxFindSource(handle) : nullptr;
  if (!s)
    return;
  switch (param) {
  case SOX_PARAM_VOLUME:
    s->volume = value;
    break;
  case SOX_PARAM_PITCH:
    s->pitch = value;
    break;
  case SOX_PARAM_MIN_RANGE:
    s->min_range = value;
    break;
  case SOX_PARAM_MAX_RANGE:
    s->max_range = value;
    break;
  default:
    soxFatal("Unhandled parameter in soxSetSourceParam.\n");
  }
}

_soxSourceTypeEnum soxSourceTypeStringToEnum(const char* text)
{
  if (!text)
    return SOX_TYPE_NA;
  std::string upper(text);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // plain char can hold.
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int i = SOX_SFX; i <= SOX_USER2; ++i)
    if (upper == soxSourceTypesStr[i])
      return static_cast<_soxSourceTypeEnum>(i);
  return SOX_TYPE_NA;
}

void soxPrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vreport(system_callbacks.debug_print, false, format, args);
  va_end(args);
}

void soxError(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // Falls back to debug_print when the game sets no error callback, and from there to the
  // library's own output.
  vreport(system_callbacks.error ? system_callbacks.error : system_callbacks.debug_print, false, format, args);
  va_end(args);
}

void soxWarning(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vreport(system_callbacks.warning ? system_callbacks.warning : system_callbacks.debug_print, false, format, args);
  va_end(args);
}

// Has no fallback to debug_print: without a fatal_error callback it panics. With one that returns,
// execution continues, which is why callers still return a failure afterwards.
void soxFatal(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  vreport(system_callbacks.fatal_error, true, format, args);
  va_end(args);
}

bool soxReadFile(const char* name, soxFileBuf* buf, unsigned int flags)
{
  char path[max_path + 1];
  const bool named = sox.sound_folder[0]
                         ? bounded_name(path, sizeof path, "soxReadFile", "%s/%s", sox.sound_folder, name)
                         : bounded_name(path, sizeof path, "soxReadFile", "%s", name);
  if (!named)
    return false;
  // The game's reader gets the name without the sound folder and must add it itself if it needs
  // it. The full path has been built by then, so one that is too long fails in both cases.
  if (system_callbacks.read_file)
    return system_callbacks.read_file(name, buf, flags);
  slashes_forward(path);
  const std::int32_t entry = console::dvd::convert_path_to_entrynum(path);
  console::dvd::file_info file;
  if (entry < 0 || !console::dvd::fast_open(entry, &file))
    return false;
  // The disc is read in multiples of 32 bytes while size keeps the true length: a file of 100
  // bytes reads 128. The minimum of 32 below gives an empty file a real buffer.
  const std::uint32_t rounded = console::os::round_up_32(file.length);
  buf->data = soxMemAlloc(std::max(rounded, 32u), 32);
  buf->size = file.length;
  if (!buf->data ||
      console::dvd::read_prio(&file, buf->data, static_cast<std::int32_t>(rounded), 0, 2) < static_cast<std::int32_t>(rounded)) {
    soxMemFree(buf->data);
    *buf = soxFileBuf{};
    console::dvd::close(&file);
    return false;
  }
  console::dvd::close(&file);
  return true;
}

void soxReleaseFile(soxFileBuf* buf)
{
  // Goes together with read_file: data from the game's reader must return to the game, and data
  // from soxMemAlloc to soxMemFree.
  if (system_callbacks.release_file) {
    system_callbacks.release_file(buf);
    return;
  }
  soxMemFree(buf->data);
  *buf = soxFileBuf{};
}

void* soxMemAlloc(unsigned int size, unsigned int alignment)
{
  if (system_callbacks.allocate)
    return system_callbacks.allocate(size, alignment);
  // aligned_alloc wants a size that is a multiple of the alignment, so 100 becomes 128 and 0
  // becomes 32. The alignment argument is not used here; 32 covers the 4 and 32 this code asks
  // for.
  return std::aligned_alloc(32, console::os::round_up_32(std::max(size, 1u)));
}

// Null is dropped here, so the game's free callback never receives it.
void soxMemFree(void* p)
{
  if (!p)
    return;
  if (system_callbacks.free)
    system_callbacks.free(p);
  else
    std::free(p);
}

void _soxAudioFrameCallback()
{
  console::audio::update_mixer_settings();
}
