#pragma once

#include <functional>
#include <string>

// How a child process ended and what it wrote to its standard error.
struct child_result
{
  std::string output;
  int exit_code = -1;  // -1 unless it exited
  int signal = 0;      // the signal that ended it, else 0
};

// Runs `body` in a forked child that writes no core file and is stopped after 10 s; a
// body that returns exits with 0.
child_result run_in_child(const std::function<void()>& body);
