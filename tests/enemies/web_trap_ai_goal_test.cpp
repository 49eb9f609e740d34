#include "enemies/web_trap_ai_goal.h"

#include "ai/ai_fixture.h"
#include "ai/web_trap_face.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class web_trap_test : public ai_fixture
{
};
} // namespace

TEST_F(web_trap_test, webbing_fills_the_meter_until_the_trap_time_and_a_full_trap_takes_no_more)
{
  entity* thug = character("THUG");
  auto* trap = static_cast<web_trap_ai_goal*>(
      thug->ai_ifc()->add_goal(std::make_unique<web_trap_ai_goal>(thug->ai_ifc())));
  EXPECT_EQ(find_web_trap(thug->ai_ifc()), trap) << "found by its name";
  EXPECT_EQ(find_web_trap(character("PLAIN")->ai_ifc()), nullptr);
  EXPECT_EQ(trap->get_attach_node(), nullptr) << "the line fastens to the character itself";

  EXPECT_TRUE(trap->add_webbing(0.5f, nullptr));
  EXPECT_FLOAT_EQ(trap->get_trap_percent(), 0.25f);
  EXPECT_TRUE(trap->add_webbing(1.0f, thug));
  EXPECT_FALSE(trap->add_webbing(1.0f, thug)) << "full";
  EXPECT_FLOAT_EQ(trap->trap_meter, 2.0f) << "held at the trap time";
  EXPECT_FLOAT_EQ(trap->get_trap_percent(), 1.0f);
  trap->trap_time = 0.0f;
  EXPECT_EQ(trap->get_trap_percent(), 0.0f) << "no trap time, no division";

  trap->trap_time = 3.0f;
  std::unique_ptr<ai_goal> copy(trap->make_copy(thug->ai_ifc()));
  EXPECT_EQ(copy->get_type(), pstring("web_trap"));
  EXPECT_EQ(static_cast<web_trap_ai_goal*>(copy.get())->trap_time, 3.0f);
  EXPECT_EQ(static_cast<web_trap_ai_goal*>(copy.get())->trap_meter, 0.0f) << "a copy starts empty";
}
