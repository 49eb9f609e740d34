#pragma once

#include "core/singleton.h"

#include <cstdint>

// The time stamp of the current main-loop pass, in ticks of the console's time base.
class master_clock : public singleton
{
public:
  static master_clock* instance;
  master_clock();
  ~master_clock() override;

  void stamp();
  std::uint64_t get_time() const { return time; }

private:
  std::uint64_t time = 0;
};

// Set right after the clock is made and cleared right after it goes; test it first.
extern bool g_master_clock_is_up;
