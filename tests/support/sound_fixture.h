#pragma once

#include "platform/sound/sox_system.h"
#include "support/temp_dir.h"
#include "tools/sound_bank_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A temporary disc holding a level's sound set under "gcsound", the sound library with
// callbacks that record its reports (a fatal report does not stop the test), and the mix
// read back sample by sample.
class sound_fixture
{
public:
  static constexpr char level[] = "level";

  sound_fixture();
  ~sound_fixture();
  sound_fixture(const sound_fixture&) = delete;
  sound_fixture& operator=(const sound_fixture&) = delete;

  // Writes the bank's files into the language's folder.
  void write_bank(const std::vector<sound_bank_source>& sources, const std::string& language = "ENGLISH");
  // The same into another disc, for a test whose files are there (its root current).
  void write_bank(const std::vector<sound_bank_source>& sources, const temp_dir& into,
                  const std::string& language = "ENGLISH");
  // Resets the library for the level from the folder "gcsound".
  void reset(_soxLanguageEnum language = SOX_ENGLISH);
  // One game frame of 20 ms: the library's frame advance, then four audio frames.
  std::vector<std::int16_t> frame();
  // Game frames one after another, their mixes joined.
  std::vector<std::int16_t> frames(int count);
  // Runs when the library allocates this many bytes (the level audio's read buffer).
  void on_allocate(unsigned int size, std::function<void()> action);

  temp_dir disc;
  std::vector<std::string> reports;
  std::vector<std::string> fatals;

private:
  static void* allocate(unsigned int size, unsigned int alignment);
  static void free(void* p);
  static void report(const char* text);
  static void fatal(const char* text);
  static sound_fixture* current;

  unsigned int trigger_size = 0;
  std::function<void()> trigger;
};

// A mono source of a sine tone, full scale by default.
sound_bank_source tone_source(const std::string& name, float frequency, float seconds, std::uint32_t flags = 0,
                              std::int32_t type = 0, float amplitude = 16000.0f);

// Root-mean-square level of one channel (0 left, 1 right) of an interleaved stretch.
double channel_rms(const std::vector<std::int16_t>& mix, int channel, std::size_t first = 0,
                   std::size_t count = SIZE_MAX);
// Upward zero crossings per second of one channel at 32 kHz.
double channel_frequency(const std::vector<std::int16_t>& mix, int channel);
