#pragma once

#include <filesystem>

// What the console would have had plugged in, given on the host's command line.
struct host_options
{
  std::filesystem::path disc;
  std::filesystem::path host;  // empty: no development host
};

// Reads "stashcreate SCENE STASH" from the game's own arguments (the word in any case)
// into the archive builder's settings; false, with a report, when its values are missing.
bool read_game_arguments(int argc, char** argv);

// The engine's start-up, in the console's order (the first allocation has already
// taken the arena for the heap): the disc, auxiliary RAM, memory budgets, developer
// options, the archive's big load buffer, error context, file manager.
void start_up(const host_options& options);
// Undoes start_up in reverse order.
void shut_down();
