/*
 * Records the controls a level asks for and plays them back in their place. During a frame,
 * demo_get_control collects or supplies values through two tables, control states and control
 * deltas; poll(), called between frames, writes the tables to the packed stream or refills them
 * from it. Both directions handle states before deltas and close each table with a zero-valued
 * pair, which keeps the stream in step. Starting a demo fixes FRAME_LOCK at the demo rate, and
 * ending it puts the saved setting back.
 */
#include "game/demo.h"

#include "console/byte_order.h"
#include "console/os.h"
#include "core/developer_options.h"
#include "core/error.h"
#include "core/file_manager.h"
#include "core/memory.h"
#include "core/os_file.h"
#include "core/random.h"
#include "game/archive4.h"
#include "game/game.h"
#include "platform/input/input_mgr.h"
#include "platform/input/rumble_manager.h"
#include "script/script.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

demo g_demo;

const char* const demo_levels[][2] = {
  {"M0menu\\menu", "bonus\\menu"},
  {"M1origin\\oricdemo", "levels\\oricdemo"},
  {"M2subway\\suaxdemo", "levels\\suaxdemo"},
  {"m4quillane\\qlnbdemo", "levels\\qlnbdemo"},
  {nullptr, nullptr},
};

const int demo_stop_commands[] = {202, 203, -1};

namespace {

// How far a stop control must move to end a playback; ending a recording takes a full 1.0 instead.
constexpr float stop_threshold = 0.2f;

void set_developer_int(os_developer_options::ints_t i, int value)
{
  if (os_developer_options::instance)
    os_developer_options::instance->set_int(i, value);
}

bool level_loaded()
{
  return g_game_ptr && g_game_ptr->is_level_loaded();
}

rumble_manager* rumble()
{
  return input_mgr::instance ? input_mgr::instance->get_rumble_manager() : nullptr;
}

// The file system unlocked for the lifetime of the object, when it was locked.
class file_system_unlocked
{
public:
  // Remembers whether it found the lock set, so an inner object created while the system is
  // already unlocked does not lock it too early.
  file_system_unlocked()
      : relock(file_manager::instance && file_manager::instance->is_file_system_locked())
  {
    if (relock)
      file_manager::instance->unlock_file_system();
  }
  ~file_system_unlocked()
  {
    if (relock)
      file_manager::instance->lock_file_system();
  }
  // A copy would lock the file system a second time, possibly while the first object still needs
  // it open.
  file_system_unlocked(const file_system_unlocked&) = delete;
  file_system_unlocked& operator=(const file_system_unlocked&) = delete;

private:
  bool relock;
};

// Reverses the four bytes: 0x3DEF7843 becomes 0x4378EF3D.
std::uint32_t swapped(std::uint32_t v)
{
  return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
}

}

void get_demo_file_name(const char* scene, int number, char* out, std::size_t out_size)
{
  if (!out || out_size == 0)
    return;
  const char* name = scene ? scene : "";
  if (const char* slash = std::strrchr(name, '\\'))
    name = slash + 1;
  const std::size_t length = std::strlen(name);
  if (length > 7)
    name += length - 7;
  std::snprintf(out, out_size, "%s%s%1i.dem", "DEMO\\", name, number);
}

demo::demo() = default;

demo::~demo()
{
  stop();
}

// Also run at the beginning of both starts, so recording and playback draw the same random
// sequence. It leaves FRAME_LOCK alone; end() and stop_recording() restore that.
void demo::stop()
{
  mode = off;
  file_name = "";
  stream.reset();
  empty_tables();
  tarnok::srand(1);
}

void demo::empty_tables()
{
  // Resetting the counts is enough, as entries beyond them are not read.
  states.count = 0;
  deltas.count = 0;
}

void demo::warn_dropped(const char* what)
{
  if (dropped_reported)
    return;
  dropped_reported = true;
  warning("Demo '%s': a frame has more than %d %s; the others are dropped", file_name.c_str(), max_records - 1, what);
}

// Ordinary records fill at most 29 of the 30 slots. The last one takes only a zero value, so the
// end pair fits even after records were dropped.
void demo::add(record_table& table, record r)
{
  if (table.count < max_records - 1 || (r.value == 0.0f && table.count < max_records))
    table.entries[table.count++] = r;
  else
    warn_dropped(&table == &states ? "control states" : "control deltas");
}

// Leaves the value alone while no demo runs or no level is loaded. Zeros are not recorded, both
// because playback returns 0 for a control it does not find and because a zero value marks a
// table's end. A control asked for twice in a frame is stored twice, and playback answers with the
// first.
void demo::demo_get_control(int control, float* value, bool delta)
{
  if (mode == off || !value || !level_loaded())
    return;
  record_table& table = delta ? deltas : states;
  if (mode == playback) {
    const record* found = std::find_if(table.entries, table.entries + table.count,
                                       [&](const record& r) { return r.control == control; });
    *value = found != table.entries + table.count ? found->value : 0.0f;
  } else if (*value != 0.0f) {
    add(table, {*value, control});
  }
}

// Pairs that no longer fit in the table are still taken from the stream, so the next table starts
// at the right word.
bool demo::read_table(record_table& table)
{
  std::uint32_t words[2];
  while (stream->read(&words[0]) && stream->read(&words[1])) {
    const record r{std::bit_cast<float>(words[0]), static_cast<std::int32_t>(words[1])};
    add(table, r);
    if (r.value == 0.0f)
      return true;
  }
  return false;
}

// The end pair must already be in the table; without it a reader would run on into the following
// table.
bool demo::write_table(const record_table& table)
{
  for (int i = 0; i < table.count; ++i) {
    const std::uint32_t words[2] = {std::bit_cast<std::uint32_t>(table.entries[i].value),
                                    static_cast<std::uint32_t>(table.entries[i].control)};
    if (!stream->write(&words[0]) || !stream->write(&words[1]))
      return false;
  }
  return true;
}

// The input manager's queries pass through demo_get_control. With the mode left on, a playback
// would answer with its own recorded value and a recording would store this query.
float demo::live_control_state(int control)
{
  const mode_t kept = mode;
  mode = off;
  const float v = input_mgr::instance ? input_mgr::instance->get_control_state(control) : 0.0f;
  mode = kept;
  return v;
}

void demo::save_frame_lock()
{
  // Saves only when nothing is held yet: if the setting was 30 and a second start finds 20 in
  // force, 30 must remain the value to restore.
  if (saved_frame_lock == -1)
    saved_frame_lock = developer_int(os_developer_options::FRAME_LOCK, -1);
  set_developer_int(os_developer_options::FRAME_LOCK, demo_frame_rate);
}

// Unlike end(), this loads no level, so play goes on. The stream and file name stay until the next
// stop().
void demo::stop_recording()
{
  if (!save())
    warning("Demo '%s' could not be written: no development host takes it", file_name.c_str());
  set_developer_int(os_developer_options::FRAME_LOCK, saved_frame_lock);
  saved_frame_lock = -1;
  mode = off;
}

void demo::poll()
{
  if (!level_loaded() || mode == off) {
    soak_frames = 0;
    return;
  }
  // Nothing is written on this poll; records collected so far stay in the tables for the next one.
  if (mode == recording && record_lead_in > 0) {
    --record_lead_in;
    return;
  }
  if (mode == playback) {
    empty_tables();
    // The same order as the writing below. Running out of stream is the normal end of a playback;
    // only a read beyond the file's bytes is reported as an error.
    if (!read_table(states) || !read_table(deltas)) {
      if (stream->ran_past_end())
        error("Demo '%s': its stream runs past the end of the file; the playback stops", file_name.c_str());
      empty_tables();
      end();
      return;
    }
    // These are the real controllers, so a player can break off a demo that is replaying the same
    // controls.
    for (const int* c = demo_stop_commands; *c != -1; ++c)
      if (std::fabs(live_control_state(*c)) > stop_threshold) {
        end();
        return;
      }
    const os_developer_options* options = os_developer_options::instance;
    if (options && options->get_flag(os_developer_options::DEMO_SOAK_TEST) && ++soak_frames == 1) {
      empty_tables();
      mode = off;
      end();
    }
    return;
  }
  // Closes the frame just played: the tables hold what was asked for since the last poll.
  add(states, {0.0f, 0});
  add(deltas, {0.0f, 0});
  if (!write_table(states) || !write_table(deltas)) {
    stop_recording();
    return;
  }
  empty_tables();
  // Checked after the write, so the frame in which the recorder presses stop is part of the demo.
  if (live_control_state(demo_stop_commands[0]) == 1.0f || live_control_state(demo_stop_commands[1]) == 1.0f)
    stop_recording();
}

// Waits out the rest of a twentieth of a second. The stamp is taken after the wait, so a slow
// frame is not made up for by shortening the next. An old stamp, as on a demo's first frame,
// causes no wait.
void demo::pace_frame()
{
  if (mode == off)
    return;
  constexpr std::uint64_t frame_ticks = console::os::timer_clock / demo_frame_rate;
  const std::uint64_t since = console::os::get_time() - last_frame_stamp;
  if (since < frame_ticks)
    console::os::wait_ticks(frame_ticks - since);
  last_frame_stamp = console::os::get_time();
}

bool demo::save()
{
  if (!stream)
    return false;
  const file_system_unlocked unlocked;
  os_file file(file_name, 2);
  if (!file.is_file_open())
    return false;
  // Zeros up to a whole word before the trailer, so that a reader finds it in the last word.
  const unsigned int n = stream->get_byte_count();
  std::uint8_t tail[8] = {};
  // With 122 stream bytes the padding is 2, so 6 bytes follow and the file is 128 long; with a
  // multiple of 4 only the trailer follows. At most 7 of the 8 tail bytes are used.
  const unsigned int pad = (4 - n % 4) % 4;
  put_be_u32(tail + pad, trailer);
  const bool written = file.write(const_cast<std::uint8_t*>(stream->get_buffer()), static_cast<int>(n)) ==
                           static_cast<int>(n) &&
                       file.write(tail, static_cast<int>(pad + 4)) == static_cast<int>(pad + 4);
  file.close();
  // A short write is reported here but still returns true; false is kept for a missing stream or a
  // file that did not open.
  if (!written)
    error("Demo '%s' was written short", file_name.c_str());
  return true;
}

bool demo::load()
{
  const file_system_unlocked unlocked;
  os_file file(file_name, 1);
  const int size = file.is_file_open() ? file.get_size() : -1;
  if (size < 0)
    return false;
  // At least 4 bytes, so an empty file does not ask for a block of size 0.
  auto* bytes = static_cast<std::uint8_t*>(os_malloc(std::max(size, 4)));
  if (!bytes)
    return false;
  if (file.read(bytes, size) != size) {
    // Nothing owns the bytes until adopt() takes them, so this failure has to free them itself.
    os_free(bytes);
    return false;
  }
  // The trailer sits in the last word; reversed, the file is of the other byte order.
  unsigned int stream_bytes = static_cast<unsigned int>(size);
  const std::uint32_t last = size >= 4 ? be_u32(bytes + size - 4) : 0;
  // Every whole word is turned round, the trailer included; leftover bytes after the last whole
  // word stay as they are.
  if (last == swapped(trailer))
    for (int i = 0; i + 4 <= size; i += 4)
      put_be_u32(bytes + i, swapped(be_u32(bytes + i)));
  // last still holds the value from before the swap, hence both forms. A file without a trailer is
  // read to its full size.
  if (last == trailer || last == swapped(trailer))
    stream_bytes -= 4;
  stream = std::make_unique<archive4>();
  stream->adopt(bytes, stream_bytes);
  return true;
}

void demo::start_recording()
{
  char name[256];
  get_demo_file_name(g_scene_name, developer_int(os_developer_options::RECORD_DEMO, -1), name, sizeof name);
  // Has to come before the name and stream are set, because it clears both.
  stop();
  file_name = name;
  stream = std::make_unique<archive4>();
  stream->set(stream_size);
  dropped_reported = false;
  save_frame_lock();
  // Set last: from here on control queries are recorded, and poll() needs the stream.
  mode = recording;
}

void demo::start_playback()
{
  char name[256];
  get_demo_file_name(g_scene_name, developer_int(os_developer_options::PLAYBACK_DEMO, -1), name, sizeof name);
  stop();
  file_name = name;
  dropped_reported = false;
  // On failure the mode stays off, as stop() left it, and FRAME_LOCK has not been touched.
  if (!load()) {
    warning("Demo '%s' could not be read; no demo plays", name);
    return;
  }
  save_frame_lock();
  mode = playback;
  // The on-screen text is optional; the playback is already running without it.
  if (!script::gso)
    return;
  const int function = script::gso->find_func(stringx("show_demo_text()"));
  if (function >= 0 && script::new_thread(function))
    script::exec_thread(true);
}

void demo::begin()
{
  // Past the last pair the cycle returns to row 1, not row 0, which is the menu: rows 1, 2, 3,
  // then 1 again.
  if (!demo_levels[next_demo_index][0] || !demo_levels[next_demo_index][1])
    next_demo_index = 1;
  const char* const* row = demo_levels[next_demo_index];
  char name[256];
  get_demo_file_name(row[0], 1, name, sizeof name);
  {
    // Only tests that the file opens. The inner scope closes it and restores the lock before the
    // level is requested.
    const file_system_unlocked unlocked;
    os_file file(stringx(name), 1);
    if (!file.is_file_open())
      return;
  }
  if (rumble_manager* r = rumble())
    r->disable_vibration();
  // start_playback() reads this as the demo's number, so it must match the 1 used in the file name
  // above.
  set_developer_int(os_developer_options::PLAYBACK_DEMO, 1);
  if (g_game_ptr)
    g_game_ptr->load_new_level(stringx(row[0]), stringx(row[1]), -1);
  ++next_demo_index;
}

void demo::end()
{
  if (rumble_manager* r = rumble())
    r->enable_vibration();
  // The lock was saved only if a demo really started, so there is nothing to restore when the mode
  // is off.
  if (mode != off) {
    set_developer_int(os_developer_options::FRAME_LOCK, saved_frame_lock);
    saved_frame_lock = -1;
  }
  // Cleared before the menu level is requested, so the setting no longer names a demo when that
  // level loads.
  set_developer_int(os_developer_options::PLAYBACK_DEMO, -1);
  if (g_game_ptr)
    g_game_ptr->set_is_demo_playing(false);
  stop();
  if (g_game_ptr)
    g_game_ptr->load_new_level(stringx(demo_levels[0][0]), stringx(demo_levels[0][1]), -1);
}
