#include "core/error.h"

#include "core/stringx.h"
#include "console/debug_output.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

void vrxPrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  char text[2048];
  const int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length > 0)
    console::debug_output::write(text, std::min(std::size_t(length), sizeof text - 1));
}

__attribute__((format(printf, 1, 0))) static void report(const char* format, va_list args)
{
  char formatted[2048];
  if (std::vsnprintf(formatted, sizeof formatted, format, args) < 0)
    formatted[0] = '\0';
  const stringx text(formatted);
  // A text the pool could not take (too long, or no free buffer) prints from here.
  console::debug_output::print("%s\n", text == formatted ? text.c_str() : formatted);
}

void error(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

void error(const stringx& text)
{
  console::debug_output::print("%s\n", text.c_str());
}

void warning(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

void warning(const stringx& text)
{
  console::debug_output::print("%s\n", text.c_str());
}
