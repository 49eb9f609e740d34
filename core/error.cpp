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

// Writes one byte as reports show it into `out`, which has room for 4; returns the length.
std::size_t put_shown(char* out, unsigned char c)
{
  if (printable(c)) {
    *out = static_cast<char>(c);
    return 1;
  }
  return static_cast<std::size_t>(std::snprintf(out, 5, "\\x%02x", c));
}

// Writes through a small stack buffer: a report may come from inside the heap.
void write_escaped(const char* text, bool end_line)
{
  char out[256];
  std::size_t used = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (used + 5 > sizeof out) {
      console::debug_output::write(out, used);
      used = 0;
    }
    used += put_shown(out + used, *p);
  }
  if (end_line)
    out[used++] = '\n';
  console::debug_output::write(out, used);
}

__attribute__((format(printf, 1, 0))) void report(const char* format, va_list args)
{
  char formatted[2048];
  if (std::vsnprintf(formatted, sizeof formatted, format, args) < 0)
    formatted[0] = '\0';
  const stringx text(formatted);
  // A text the pool could not take (too long, or no free buffer) prints from here.
  write_escaped(text == formatted ? text.c_str() : formatted, true);
}

}

std::string escaped(std::string_view text)
{
  std::string out;
  char shown[5];
  for (const char c : text)
    out.append(shown, put_shown(shown, static_cast<unsigned char>(c)));
  return out;
}

void vrxPrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // The graphics library's print buffer is 512 bytes; each call has its own, so the main
  // thread and the list sender never share one. A longer text is cut.
  char text[512];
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
