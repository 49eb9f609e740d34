/*
 * Runs small script programs against the AI library in both directions: scripts that add and kill
 * cues, and script_ai_action objects that start script threads. The text is loaded as the global
 * object "g", pass() runs the script threads, and the script's record(num) calls leave their
 * arguments in recorded for the test to compare. The hook, the cue manager and the global script
 * object are process-wide pointers, set by the fixture and cleared by its destructor.
 */
#include "script_fixture.h"

#include "ai/ai_cue.h"
#include "ai/ai_hooks.h"
#include "ai/ai_interface.h"
#include "ai/anim_ai_action.h"
#include "core/script_handle.h"
#include "entity/entity.h"
#include "scriptlib/ai_lib.h"
#include "support/goal_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The signatures of the script action's argument kinds, 0 to 11.
const char* const kind_signatures[12] = {
    "(",
    "(entity",
    "(num",
    "(vector3d",
    "(entity,entity",
    "(entity,entity,entity",
    "(entity,num",
    "(entity,entity,num",
    "(entity,vector3d",
    "(entity,vector3d,vector3d",
    "(entity,entity,vector3d,vector3d",
    "(entity,vector3d,num",
};

// Counts the argument words a signature takes: 3 for a vector3d, 1 for anything else. It looks at
// what follows each opening bracket or comma, so "k8(entity,vector3d)" gives 1 + 3 = 4 and "k0()"
// gives 0.
int slots_of(const std::string& signature)
{
  int slots = 0;
  for (std::size_t at = 0; (at = signature.find_first_of("(,", at)) != std::string::npos; ++at)
    if (at + 1 < signature.size() && signature[at + 1] != ')' && signature[at + 1] != '\0')
      slots += signature.compare(at + 1, 8, "vector3d") == 0 ? 3 : 1;
  return slots;
}

class ai_lib_test : public script_fixture
{
protected:
  ai_lib_test()
  {
    g_ai_service_hooks.start_script_function = start_ai_script_function;
    ai_cue_manager::instance = &cues;
  }
  ~ai_lib_test() override
  {
    // The interfaces are destroyed while the entities still exist, and the global pointers are
    // cleared before the cues they lead to go away with the fixture.
    ai_interface::destroy_all_ai_interfaces();
    characters.clear();
    g_ai_service_hooks.start_script_function = nullptr;
    ai_cue_manager::instance = nullptr;
    script::gso = nullptr;
    script::gsoi = nullptr;
  }

  // Loads the text as the level's global script object "g".
  std::string load_global(const std::string& text)
  {
    const std::string out = load(text);
    // The instance lookup depends on the object, so a text without "g" leaves both pointers null.
    script::gso = scripts.find_object(stringx("g"));
    script::gsoi = script::gso ? script::gso->find_instance(stringx("__auto")) : nullptr;
    return out;
  }
  entity* character(const char* name)
  {
    // The vector owns the entity, and the pointer stays valid when the vector grows because only
    // the unique_ptr moves. Tests destroy the newest entity with pop_back().
    characters.push_back(std::make_unique<entity>(entity_id(name), EFLAG_VISIBLE));
    return characters.back().get();
  }

  ai_cue_manager cues;
  std::vector<std::unique_ptr<entity>> characters;
};

// The recorded slot as the word it holds.
uint32_t word(float f) { return std::bit_cast<uint32_t>(f); }
} // namespace

TEST_F(ai_lib_test, ai_add_cue_issues_a_cue_and_pushes_its_id_and_ai_kill_cue_kills_it)
{
  entity* source = character("SOURCE");
  entity* gone = character("GONE");
  // The handle is taken while the entity lives and written into the script as a number after its
  // destruction. This gives the second cue a stale source, as opposed to the null one of the
  // third.
  const uint32_t stale = script_handles::of(gone);
  characters.pop_back();
  char stale_bits[16];
  std::snprintf(stale_bits, sizeof stale_bits, "0x%x", stale);
  const std::string add = "bsl \"ai_add_cue(vector3d,entity,num,num,num,num,str,num)\"\nbsl _global_slc \"record(num)\"\n";
  const std::string out = load_global(global_body(
      "psh imm 1\npsh imm 2\npsh imm 3\npsh obj entity SOURCE\npsh imm 50\npsh imm 2\npsh imm 10\npsh imm 4\n"
      "psh str \"BANG\"\npsh imm 300.7\n" + add + "psh imm 0\npsh imm 0\npsh imm 0\npsh imm " + stale_bits +
      "\npsh imm 1\npsh imm 0\npsh imm 0\npsh imm -1\npsh str \"X\"\npsh imm 32\n" + add +
      "psh imm 0\npsh imm 0\npsh imm 0\npsh imm 0\npsh imm 5\npsh imm 0\npsh imm 0\npsh imm -1\npsh imm 0\npsh imm 1e10\n" +
      add +
      "psh imm 1\nbsl \"ai_kill_cue(num)\"\npsh imm 77\nbsl \"ai_kill_cue(num)\"\n"));
  EXPECT_EQ(out, "");
  const std::string reports = pass();
  ASSERT_EQ(recorded.size(), 3u) << reports;
  // Ids count up from 1 in the order the cues are added, so the script can kill the first with the
  // literal 1.
  EXPECT_EQ(recorded[0], 1.0f);
  EXPECT_EQ(recorded[1], 2.0f);
  EXPECT_EQ(recorded[2], 3.0f);
  ASSERT_EQ(cues.get_cues().size(), 3u);
  const ai_cue& bang = cues.get_cues()[0];
  EXPECT_TRUE(bang.is_dead()) << "killed by its id";
  EXPECT_EQ(bang.get_source(), source);
  EXPECT_EQ(bang.name, stringx("BANG"));
  EXPECT_FLOAT_EQ(bang.radius, 2.0f);
  EXPECT_FLOAT_EQ(bang.decay, 10.0f);
  EXPECT_FLOAT_EQ(bang.lifetime, 4.0f);
  // The mask leaves out the dead bit, 0x80, since this cue has been killed by now. 300 - 256 = 44.
  EXPECT_EQ(bang.flags & 0x7F, 44) << "300.7 truncates to 300, whose low byte is 44";
  const ai_cue& orphan = cues.get_cues()[1];
  EXPECT_EQ(orphan.get_source(), nullptr);
  EXPECT_EQ(orphan.flags, ai_cue::flag_audible);
  const ai_cue& saturated = cues.get_cues()[2];
  EXPECT_EQ(saturated.flags, 0xFF) << "1e10 saturates to the largest integer, whose low byte is 0xFF";
  EXPECT_EQ(saturated.name, stringx()) << "a null name is an empty one";
  EXPECT_EQ(saturated.get_source(), nullptr) << "a null entity is no source";
  EXPECT_NE(reports.find("the str argument is null"), std::string::npos) << reports;
  EXPECT_NE(reports.find("the entity argument is unset or stale"), std::string::npos) << reports;
  EXPECT_NE(reports.find("g::g()"), std::string::npos) << "the reports name the thread: " << reports;
  EXPECT_EQ(reports.find("null, unset or stale; the cue"), std::string::npos) << "a null source is not reported";
  EXPECT_TRUE(saturated.is_dead()) << "its flags hold the dead bit";
  // Of three cues, the first was killed by id and the third was born with its dead bit set, which
  // leaves the second.
  EXPECT_EQ(cues.live_count(), 1) << "an unknown id kills nothing";
}

TEST_F(ai_lib_test, without_a_cue_manager_adding_reports_and_pushes_0_and_killing_does_nothing)
{
  // The script still runs to its end: the add must push a result for record to take, and the kill
  // after it must cope with the missing manager.
  ai_cue_manager::instance = nullptr;
  load_global(global_body("psh imm 0\npsh imm 0\npsh imm 0\npsh imm 0\npsh imm 1\npsh imm 0\npsh imm 0\npsh imm -1\n"
                          "psh str \"X\"\npsh imm 32\nbsl \"ai_add_cue(vector3d,entity,num,num,num,num,str,num)\"\n"
                          "bsl _global_slc \"record(num)\"\npsh imm 1\nbsl \"ai_kill_cue(num)\"\n"));
  const std::string reports = pass();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0], 0.0f);
  EXPECT_NE(reports.find("there is no cue manager"), std::string::npos) << reports;
}

TEST_F(ai_lib_test, a_script_action_passes_every_argument_kind_and_finishes_with_its_thread)
{
  std::string text = "object g global\nstatic 4\nfunction g()\nret\nend\n";
  for (int kind = 0; kind < 12; ++kind)
  {
    const std::string signature = std::string("k") + std::to_string(kind) + kind_signatures[kind] + ")";
    text += "function " + signature + "\n";
    const int slots = slots_of(signature);
    // Arguments lie below the frame with the first one deepest, so counting down records them in
    // signature order. Three slots are read at -12, -8 and -4.
    for (int s = slots; s > 0; --s)
      text += "psh local -" + std::to_string(4 * s) + "\nbsl _global_slc \"record(num)\"\n";
    text += "ret\nend\n";
  }
  text += "function waiting()\npsh imm 2\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n";
  ASSERT_EQ(load_global(text), "");
  // Runs the object's own g() first, so that later passes serve only the threads started by the
  // actions.
  pass();
  entity* e1 = character("E1");
  entity* e2 = character("E2");
  entity* e3 = character("E3");
  goal_driver g(e1);
  // Handles travel through the script in float slots, so their bits are reinterpreted, not
  // converted. The comparisons use word() for the same reason: a handle whose bits form a NaN
  // would not equal itself as a float.
  const float h1 = std::bit_cast<float>(script_handles::of(e1));
  const float h2 = std::bit_cast<float>(script_handles::of(e2));
  const float h3 = std::bit_cast<float>(script_handles::of(e3));
  const std::vector<std::vector<float>> wanted = {
      {},
      {h1},
      {2.5f},
      {1, 2, 3},
      {h1, h2},
      {h1, h2, h3},
      {h1, 2.5f},
      {h1, h2, 2.5f},
      {h1, 1, 2, 3},
      {h1, 1, 2, 3, 4, 5, 6},
      {h1, h2, 1, 2, 3, 4, 5, 6},
      {h1, 1, 2, 3, 2.5f},
  };
  for (int kind = 0; kind < 12; ++kind)
  {
    script_ai_action* a = g.take<script_ai_action>();
    a->arg_kind = kind;
    a->function_name = stringx((std::string("k") + std::to_string(kind) + kind_signatures[kind] + ")").c_str());
    // The same fields are filled in for every kind; arg_kind alone decides which are passed and in
    // what order. Kind 11, for example, passes the first entity, the first vector and the number,
    // five slots in total.
    a->set_entity_arg(0, e1);
    a->set_entity_arg(1, e2);
    a->set_entity_arg(2, e3);
    a->float_arg = 2.5f;
    a->vector_args[0] = {1, 2, 3};
    a->vector_args[1] = {4, 5, 6};
    recorded.clear();
    g.start(a);
    EXPECT_NE(a->thread_id, 0u) << kind;
    EXPECT_TRUE(recorded.empty()) << kind << ": it first runs at the next script pass";
    EXPECT_FALSE(g.step(0.1f)) << kind;
    pass();
    ASSERT_EQ(recorded.size(), wanted[kind].size()) << kind;
    for (std::size_t i = 0; i < recorded.size(); ++i)
      EXPECT_EQ(word(recorded[i]), word(wanted[kind][i])) << kind << " slot " << i;
    EXPECT_TRUE(g.step(0.1f)) << kind << ": its thread ended in that pass";
  }

  script_ai_action* held = g.take<script_ai_action>();
  held->arg_kind = 1;
  held->function_name = "k1(entity)";
  held->set_entity_arg(0, e3);
  g.start(held);
  // Destroys E3, the last one made, between the start of the action and the first run of its
  // thread.
  characters.pop_back();
  recorded.clear();
  pass();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(word(recorded[0]), word(h3)) << "the handle was pushed when the action started";
  g.step(0.1f);

  script_ai_action* wait = g.take<script_ai_action>();
  wait->arg_kind = 0;
  wait->function_name = "waiting()";
  g.start(wait);
  // The first pass enters the wait of two frames, so the action is still busy at the next step.
  // Two more passes let the thread end.
  pass();
  EXPECT_FALSE(g.step(0.1f)) << "the thread still waits";
  pass();
  pass();
  EXPECT_TRUE(g.step(0.1f));

  script_ai_action* missing = g.take<script_ai_action>();
  missing->arg_kind = 0;
  missing->function_name = "no_such()";
  g.start(missing);
  // An id of 0 means no thread was started. The action must then finish at once, or the goal would
  // wait for a thread that never ends.
  EXPECT_EQ(missing->thread_id, 0u);
  EXPECT_TRUE(g.step(0.1f)) << "a function that does not exist: over at its first step";
}
