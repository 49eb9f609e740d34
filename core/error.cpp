#include "core/error.h"

#include "core/stringx.h"
#include "console/debug_output.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<int> error_count{0};
std::atomic<int> warning_count{0};

bool printable(unsigned char c)
{
  return (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\t';
}

// Writes through a small stack buffer: a report may come from inside the heap.
void write_escaped(const char* text, bool end_line)
{
  char out[256];
  std::size_t used = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (used + 4 > sizeof out) {
      console::debug_output::write(out, used);
      used = 0;
    }
    if (printable(*p))
      out[used++] = static_cast<char>(*p);
    else
      used += static_cast<std::size_t>(std::snprintf(out + used, 5, "\\x%02x", *p));
  }
  if (end_line)
    out[used++] = '\n';
  console::debug_output::write(out, used);
}

void report(const char* format, va_list args)
{
  char formatted[2048];
  if (std::vsnprintf(formatted, sizeof formatted, format, args) < 0)
    formatted[0] = '\0';
  const stringx text(formatted);
  // A text the pool could not take (too long, or no free buffer) prints from here.
  write_escaped(text == formatted ? text.c_str() : formatted, true);
}

}

void vrxPrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  char text[2048];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length > 0)
    write_escaped(text, false);
}

void error(const char* format, ...)
{
  ++error_count;
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

void error(const stringx& text)
{
  ++error_count;
  write_escaped(text.c_str(), true);
}

void warning(const char* format, ...)
{
  ++warning_count;
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

void warning(const stringx& text)
{
  ++warning_count;
  write_escaped(text.c_str(), true);
}

int reported_errors()
{
  return error_count;
}

int reported_warnings()
{
  return warning_count;
}

void reset_report_counts()
{
  error_count = 0;
  warning_count = 0;
}
