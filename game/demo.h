#pragma once

#include "core/stringx.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class archive4;

// Demo recording and playback: the game controls of a level recorded into a ".dem" file
// under "DEMO\" and replayed in place of the controllers, frame by frame at a fixed 20 a
// second, with the random generator reseeded when a demo starts and when it ends. Attract
// demos cycle through the demo levels whose files exist.
class demo
{
public:
  enum mode_t { off = 0, recording = 1, playback = 2 };
  // Records of one kind a frame, the (0.0, 0) end pair included.
  static constexpr int max_records = 30;
  static constexpr unsigned int stream_size = 10000;
  static constexpr std::uint32_t trailer = 0x3DEF7843;
  static constexpr int demo_frame_rate = 20;
  static constexpr float frame_seconds = 0.05f;

  demo();
  ~demo();
  demo(const demo&) = delete;
  demo& operator=(const demo&) = delete;

  // Once per application tick, before the game's frame.
  void poll();
  // The hook of every control query, on the value the input manager computed: kept while
  // recording, replaced by this frame's recorded value (0 without one) while playing.
  void demo_get_control(int control, float* value, bool delta);
  // Writes the recording through the development host; false when it cannot be opened.
  bool save();
  // Reads the demo file from the disc into a new stream; false when it cannot be read.
  bool load();
  // Starts the next attract demo whose file exists (the script function "load_demo").
  void begin();
  // Ends recording or playback and asks for the menu level.
  void end();
  // The starts the level loader makes after a level loads.
  void start_recording();
  void start_playback();
  // Mode off, no file, no stream, empty tables, the generator reseeded.
  void stop();

  mode_t get_mode() const { return mode; }
  const stringx& get_file_name() const { return file_name; }
  int get_next_demo_index() const { return next_demo_index; }
  // The application tick's last step: while a demo records or plays, waits until 0.05 s
  // of the time base have passed since the last demo frame, then stamps this one.
  void pace_frame();
  std::uint64_t last_frame_stamp = 0;

private:
  struct record
  {
    float value;
    std::int32_t control;
  };
  struct record_table
  {
    record entries[max_records];
    int count = 0;
  };

  void empty_tables();
  // Appends a record, keeping room for the end pair; extras are dropped with one report a demo.
  void add(record_table& table, record r);
  // Reads one table's pairs up to its end pair; false when the stream ended first.
  bool read_table(record_table& table);
  bool write_table(const record_table& table);
  // The live controller value, asked with the demo off for the query.
  float live_control_state(int control);
  // A recording stops without a level change: saved, FRAME_LOCK back.
  void stop_recording();
  void save_frame_lock();
  void warn_dropped(const char* what);

  mode_t mode = off;
  stringx file_name;
  int saved_frame_lock = -1;
  std::unique_ptr<archive4> stream;
  record_table states;
  record_table deltas;
  int next_demo_index = 1;
  int record_lead_in = 1;
  int soak_frames = 0;
  bool dropped_reported = false;
};

// The game's one demo player.
extern demo g_demo;

// The demo levels: (scene, level archive) pairs ended by a null scene; row 0 is the menu
// level a finished demo returns to.
extern const char* const demo_levels[][2];
// The game controls that stop a playback, ended by -1.
extern const int demo_stop_commands[];

// Writes "DEMO\" + the last 7 characters of the scene's name + the number + ".dem" into
// out (cut to out_size).
void get_demo_file_name(const char* scene, int number, char* out, std::size_t out_size);
