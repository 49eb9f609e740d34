#pragma once

#include <filesystem>

// What the console would have had plugged in, given on the host's command line.
struct host_options
{
  std::filesystem::path disc;
  std::filesystem::path host;  // empty: no development host
};

// The engine's start-up, in the console's order (the first allocation has
// already taken the arena for the heap): the disc, auxiliary RAM,
// memory budgets, developer options, error context.
void start_up(const host_options& options);
// Undoes start_up in reverse order.
void shut_down();
