#include "platform/error.h"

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
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  vrxPrintf("%s\n", text);
}

void error(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}

void warning(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  report(format, args);
  va_end(args);
}
