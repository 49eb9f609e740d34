#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

// What the console would have had plugged in, given on the host's command line.
struct host_options
{
  std::filesystem::path disc;
  std::filesystem::path host;  // empty: no development host
  std::filesystem::path card;  // empty: no memory card in slot A
  std::filesystem::path audio_out;  // empty: the mix is discarded
  std::filesystem::path input;      // empty: no controllers, the reset button and the disc left alone
  // Frames of level time to run; 0 runs until the game quits.
  long frames = 600;
  // The fixed frame time of a deterministic run, in seconds; 0 follows the host's clock.
  double frame_time = 1.0 / 60.0;
  // Empty: no frame images; else the shown frame of every dump_every-th retrace is
  // written there as a PNG image.
  std::filesystem::path dump_frames;
  int dump_every = 1;
};

// The command word of an archive build, compared without regard to case.
bool is_stashcreate_word(const char* word);

// Reads "stashcreate SCENE STASH" from the game's own arguments (the word in any case)
// into the archive builder's settings; false, with a report, when its values are missing.
bool read_game_arguments(int argc, char** argv);

// The application above the console layer, as start-up, the main loop and teardown drive it.
struct application_calls
{
  std::function<void()> make;     // the last step of start-up
  std::function<void()> destroy;  // the first step of teardown
  std::function<bool()> quitting; // the game asked the loop to end, or there is no game
  std::function<void()> tick;
};

// The engine's start-up, in the console's order, up to and including the application
// object (the first allocation has already taken the arena for the heap).
void start_up(const host_options& options, const application_calls& application);

// The main loop: stamps the master clock and ticks the application while the game's
// quit flag is clear, no reset was made and `each_pass`, run after every tick with the
// passes so far, answers true. Every pass is one retrace: a pass that drew nothing still waits for one.
// Returns the passes run.
long run_main_loop(const application_calls& application, const std::function<bool(long pass)>& each_pass);

// The teardown, in reverse order of dependence; ends with the console reset.
void shut_down(const application_calls& application);
