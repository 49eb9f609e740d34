// What a script can make and keep is counted against a budget: a thread making one kind of
// thing without end, waiting a frame between them or not, is ended at the kind's budget with
// one report naming the script, long before the heap or the render list fill; the level goes on.
#include "widget_lib_fixture.h"

#include "script/script.h"
#include "script/script_budget.h"
#include "script/script_manager.h"
#include "tools/voq_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace
{
struct made_case
{
  const char* name;
  made_kind kind;
  // As the report names them.
  const char* reported;
  // Leaves one value on the stack.
  const char* make_one;
};

const made_case made_cases[] = {
    {"widgets", made_kind::widget, "widgets", "bsl _global_slc \"create_rect_widget()\"\n"},
    {"entities", made_kind::entity, "entities", "psh str \"levels\\\\crate\"\nbsl _global_slc \"create_entity(str)\"\n"},
    {"triggers", made_kind::trigger, "triggers",
     "psh imm 0\npsh imm 0\npsh imm 0\npsh imm 1\nbsl _global_slc \"create_trigger(vector3d,num)\"\n"},
    {"focus_managers", made_kind::focus_manager, "focus managers", "bsl _global_slc \"create_focus_manager()\"\n"},
    {"lip_sync_records", made_kind::lip_sync, "lip-sync records",
     "psh str \"mouth\"\npsh str \"levels\\\\talk.voq\"\npsh imm 0\nbsl _global_slc \"create_lipsync(str,str,entity)\"\n"},
};

class made_budget_test : public widget_functions, public testing::WithParamInterface<std::tuple<made_case, bool>>
{
protected:
  made_budget_test()
  {
    disc.write("levels\\crate.ent", "ENTITY\n");
    disc.write("levels\\talk.voq", write_voq(30, {0, 10, 20, 10}));
  }
};
} // namespace

TEST_P(made_budget_test, making_without_end_ends_the_thread_at_the_budget_once)
{
  const auto& [c, waiting] = GetParam();
  const int before = made_alive(c.kind);
  const std::string reports = make_without_end(c.make_one, waiting);
  const std::string ended = "__auto: g::g():\n" + std::to_string(made_budget(c.kind)) + " " + c.reported +
                            " are alive, the most scripts may make; the thread is ended";
  EXPECT_NE(reports.find(ended), std::string::npos) << reports.substr(0, 400);
  EXPECT_EQ(reports.find(ended), reports.rfind(ended));
  EXPECT_EQ(made_alive(c.kind), made_budget(c.kind)) << "made up to the budget, from " << before;
  EXPECT_FALSE(world->get_script_manager().find_object(stringx("g"))->has_threads());
  // The level goes on: another script still runs.
  EXPECT_EQ(load_g("psh imm 5\npop static g 0\n"), "");
  pass();
  EXPECT_EQ(num(0), 5.0f);
}

INSTANTIATE_TEST_SUITE_P(each_kind, made_budget_test, testing::Combine(testing::ValuesIn(made_cases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<made_case, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_waiting" : "_at_once");
                         });
