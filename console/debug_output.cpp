/*
 * Sends debug text to standard error, through stdio for write and print and by direct system calls
 * otherwise; one atomic switch gates all output but write_always.
 */
#include "console/debug_output.h"

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

namespace console::debug_output {

namespace {
std::atomic<bool> output_on{true};
}

void write(const char* text, std::size_t length)
{
  if (output_on.load(std::memory_order_relaxed))
    std::fwrite(text, 1, length, stderr);
}

void write_unbuffered(const char* text, std::size_t length)
{
  if (output_on.load(std::memory_order_relaxed))
    write_always(text, length);
}

void write_always(const char* text, std::size_t length)
{
  while (length > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, length);
    if (n < 0 && errno == EINTR)
      continue;
    // Any other error drops the remaining text; returning on zero keeps the loop from spinning
    // without progress.
    if (n <= 0)
      return;
    // A call may take only part: after 4 of 10 bytes, the next pass sends the other 6.
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

void print(const char* format, ...)
{
  if (!output_on.load(std::memory_order_relaxed))
    return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void set_enabled(bool on)
{
  output_on = on;
}

bool enabled()
{
  return output_on;
}

}
