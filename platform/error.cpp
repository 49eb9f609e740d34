/*
 * Prints printf-style or ready-made messages to stderr, each with a line end. Errors and warnings
 * come out alike, and neither stops the program.
 */
#include "platform/error.h"

#include "core/stringx.h"

#include <cstdarg>
#include <cstdio>

void vrxPrintf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

static void report(const char* format, va_list args)
{
  char formatted[2048];
  // A longer message is cut to 2047 characters; a formatting failure prints an empty line.
  if (std::vsnprintf(formatted, sizeof formatted, format, args) < 0)
    formatted[0] = '\0';
  const stringx text(formatted);
  // A text the pool could not take (too long, or no free buffer) prints from here.
  vrxPrintf("%s\n", text == formatted ? text.c_str() : formatted);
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
  // The text goes in as an argument, so a percent sign in it is not taken for a format.
  vrxPrintf("%s\n", text.c_str());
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
  vrxPrintf("%s\n", text.c_str());
}
