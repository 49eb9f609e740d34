#pragma once

#include "entity/entity_id.h"
#include "level/level_services.h"

#include <gtest/gtest.h>

#include <string>

// The registries the application makes at start-up, fresh for each test.
class entity_test : public testing::Test, protected level_services
{
};

// Runs f and gives back what it reported.
template <class F>
std::string reports_of(F&& f)
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}
