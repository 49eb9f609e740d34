#include "game/exception_report.h"

#include <cstdio>
#include <string>

namespace {

std::string& level_name()
{
  static std::string name;
  return name;
}

}

void exception_handle()
{
  std::fprintf(stderr, "EXCEPTION in level %s\n", level_name().c_str());
}

void set_exception_level_name(const char* name)
{
  level_name() = name ? name : "";
}
