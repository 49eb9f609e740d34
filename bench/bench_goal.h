#pragma once

// What a benchmark prints beside its goal: its own CPU time of the timed work, and how a
// figure grows from a smaller size of the same benchmark run earlier in the same program.

#include <map>
#include <string>
#include <utility>

#include <time.h>

// The calling thread's CPU time, in microseconds.
inline double thread_cpu_us()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// Keeps `figure` as benchmark `name`'s at `size`, and gives it divided by the figure kept at
// `base`; 0 when the base size has not run yet (a filter left it out).
inline double growth_from(const std::string& name, long size, long base, double figure)
{
  static std::map<std::pair<std::string, long>, double> kept;
  kept[{name, size}] = figure;
  const auto found = kept.find({name, base});
  return found == kept.end() || found->second <= 0.0 ? 0.0 : figure / found->second;
}
