#pragma once

#include "entity/anim_id_manager.h"
#include "entity/entity_id.h"

#include <gtest/gtest.h>

#include <string>

// The registries the application makes at start-up, fresh for each test.
class entity_test : public testing::Test
{
protected:
  entity_test()
  {
    entity_manager::instance = &registry;
    anim_id_manager::instance = &anim_ids;
  }
  ~entity_test() override
  {
    entity_manager::instance = nullptr;
    anim_id_manager::instance = nullptr;
  }

  entity_manager registry;
  anim_id_manager anim_ids;
};

// Runs f and gives back what it reported.
template <class F>
std::string reports_of(F&& f)
{
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}
