#pragma once

#include "tools/world_writer.h"

#include <gtest/gtest.h>

#include <string>

// What the engine reported on the debug output while f ran.
template <class F>
std::string reports_of(F&& f)
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}
