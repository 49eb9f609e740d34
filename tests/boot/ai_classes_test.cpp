// Every goal class the goal makers build and every pooled action class the code takes must be
// entered in the run of some bundled level: the recorded runs (their output.txt files in the
// folder TARNOK_RECORDED_RUNS names) print "CLASS into service for NAME" for each, goals with
// AI_CRITTER_ACTIVITY on, as every level disc has it.
#include "ai/ai_action.h"
#include "ai/ai_block_fixture.h"
#include "ai/ai_makers.h"
#include "hero/hero_hooks.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Classes no bundled level can enter, each with the reason.
struct excused_class
{
  const char* name;
  const char* why;
};
const std::vector<excused_class> excused = {
    {"knockdown_ai_goal", "it answers only a hit of the knockdown damage type, and nothing in the game, its items "
                          "or its scripts deals damage of that type"},
};

std::string class_name(const std::type_info& type)
{
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

bool is_excused(const std::string& name)
{
  for (const excused_class& e : excused)
    if (name == e.name)
      return true;
  return false;
}

// The classes every recorded run under the folder puts into service.
std::set<std::string> entered_classes(const std::filesystem::path& runs)
{
  std::set<std::string> entered;
  for (const auto& run : std::filesystem::directory_iterator(runs))
  {
    std::ifstream in(run.path() / "output.txt");
    std::string line;
    while (std::getline(in, line))
    {
      const std::size_t at = line.find(" into service for ");
      if (at == std::string::npos)
        continue;
      const std::size_t start = line.rfind(' ', at - 1);
      entered.insert(line.substr(start == std::string::npos ? 0 : start + 1, at - (start + 1)));
    }
  }
  return entered;
}

class bundled_levels : public ai_block_fixture
{
protected:
  // The class of the goal each keyword row's maker builds, read as a level's AI file reads it.
  std::set<std::string> goal_classes()
  {
    villain_parts();
    std::set<std::string> classes;
    for (const goal_keyword_row& row : goal_keywords())
    {
      read_character(std::string("goals: ") + row.keyword + " chunkend chunkend chunkend");
      const auto& goals = characters.back()->ai_ifc()->get_goals();
      EXPECT_EQ(goals.size(), 2u) << row.keyword;
      if (goals.size() == 2)
      {
        const ai_goal& made = *goals[1];
        classes.insert(class_name(typeid(made)));
      }
    }
    g_hero_hooks.make_villain_goal = nullptr;
    return classes;
  }
};
} // namespace

TEST_F(bundled_levels, enter_every_goal_and_action_class_of_the_makers)
{
  const char* runs = std::getenv("TARNOK_RECORDED_RUNS");
  ASSERT_TRUE(runs && std::filesystem::is_directory(runs)) << "TARNOK_RECORDED_RUNS names no folder";
  const std::set<std::string> entered = entered_classes(runs);
  std::set<std::string> classes = goal_classes();
  ASSERT_GT(classes.size(), 40u) << "the goal makers were not installed";
  const std::size_t goals = classes.size();
  for (const std::type_info* type : ai_action::pooled_classes())
    classes.insert(class_name(*type));
  ASSERT_GT(classes.size(), goals + 40) << "the action classes were not listed";
  std::ostringstream missing;
  for (const std::string& c : classes)
    if (!entered.count(c) && !is_excused(c))
      missing << "\n  " << c;
  EXPECT_EQ(missing.str(), "") << "classes no bundled level's run puts into service";
  for (const excused_class& e : excused)
    EXPECT_FALSE(entered.count(e.name)) << e.name << " is entered after all: it needs no excuse";
}
