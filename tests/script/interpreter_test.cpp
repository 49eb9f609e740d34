#include "script_fixture.h"

#include <bit>
#include <cmath>
#include <random>

namespace
{
using interpreter_test = script_fixture;

struct arithmetic_case
{
  const char* body;
  float expected;
};

// Each body leaves one number on the stack.
const arithmetic_case arithmetic_cases[] = {
  {"psh imm 3\npsh imm 4\nsub", -1.0f},
  {"psh imm 4\nsub imm 10", -6.0f},
  {"psh imm 4\nsub rev 10", 6.0f},
  {"psh imm 2.5\npsh imm 4\nadd", 6.5f},
  {"psh imm 2.5\nadd imm 1", 3.5f},
  {"psh imm 3\npsh imm 4\nmul", 12.0f},
  {"psh imm 3\nmul imm 0.5", 1.5f},
  {"psh imm 1\npsh imm 4\ndiv", 0.25f},
  {"psh imm 8\ndiv imm 2", 4.0f},
  {"psh imm 8\ndiv rev 2", 0.25f},
  {"psh imm -7\npsh imm 3\nmod", -1.0f},
  {"psh imm 7\nmod imm 0", 0.0f},
  {"psh imm 3\nmod rev 7", 1.0f},
  // By a power of two the remainder keeps the dividend's sign too.
  {"psh imm -17\nmod imm 16", -1.0f},
  {"psh imm -16\nmod imm 16", 0.0f},
  {"psh imm 37\npsh imm 8\nmod", 5.0f},
  {"psh imm -5.5\nmod imm 1", 0.0f},
  {"psh imm -2147483648\nmod imm 16", 0.0f},
  {"psh imm 6.9\npsh imm 3\nand", 2.0f},
  {"psh imm 6\nor imm 1", 7.0f},
  {"psh imm 6\nxor imm 3", 5.0f},
  {"psh imm 5\nnot", -6.0f},
  {"psh imm 5\nneg", -5.0f},
  {"psh imm 5\ninc", 6.0f},
  {"psh imm 5\ndec", 4.0f},
  {"psh imm 1\npsh imm 33\nshl", 0.0f},
  {"psh imm 1\nshl imm 4", 16.0f},
  {"psh imm 4\nshl rev 1", 16.0f},
  {"psh imm -8\nshr imm 1", -4.0f},
  {"psh imm -8\nshr imm 40", -1.0f},
  {"psh imm 8\nshr imm 40", 0.0f},
  {"psh imm 1e20\nor imm 0", 2147483647.0f},
  {"psh imm -1e20\nor imm 0", -2147483648.0f},
  {"psh imm 3\npsh imm 3\neq", 1.0f},
  {"psh imm 3\neq imm 4", 0.0f},
  {"psh imm 3\nne imm 4", 1.0f},
  {"psh imm 3\npsh imm 4\nlt", 1.0f},
  {"psh imm 3\nlt rev 4", 0.0f},
  {"psh imm 4\nle imm 4", 1.0f},
  {"psh imm 4\ngt imm 4", 0.0f},
  {"psh imm 4\nge imm 4", 1.0f},
  {"psh imm 4\nge rev 3", 0.0f},
  {"psh imm 0x7FC00000\neq imm 0x7FC00000", 0.0f},
  {"psh imm 0x7FC00000\nne imm 0x7FC00000", 1.0f},
  {"psh imm 0x7FC00000\nlt imm 1", 0.0f},
  {"psh imm 0x7FC00000\nge imm 1", 0.0f},
  {"psh imm 2\nland imm 0", 0.0f},
  {"psh imm 2\nland imm 3", 1.0f},
  {"psh imm 0\nlor imm 0", 0.0f},
  {"psh imm 0\npsh imm 5\nlor", 1.0f},
  {"psh imm 0\nlnot", 1.0f},
  {"psh imm 7\nlnot", 0.0f},
  {"psh imm 7\nnop\nop 38\nop 39", 7.0f},
  // An unlisted mode does nothing but its operand is skipped.
  {"psh imm 7\nadd str \"x\"", 7.0f},
};

TEST_F(interpreter_test, arithmetic_comparisons_and_logic)
{
  for (const arithmetic_case& c : arithmetic_cases)
  {
    recorded.clear();
    load(global_body(std::string(c.body) + "\nbsl _global_slc \"record(num)\""));
    EXPECT_EQ(pass(), "") << c.body;
    ASSERT_EQ(recorded.size(), 1u) << c.body;
    EXPECT_EQ(recorded[0], c.expected) << c.body;
    scripts.clear();
  }
}
} // namespace

namespace
{
// An operation on NaNs gives the first NaN operand, quieted, whatever order the compiled
// instruction takes its operands in.
TEST_F(interpreter_test, nan_results_take_the_first_nan_operand)
{
  const struct
  {
    const char* body;
    std::uint32_t bits;
  } cases[] = {
    {"psh imm 0xFFC00001\npsh imm 0x7FC00002\nadd", 0xFFC00001},
    {"psh imm 0x7FC00002\npsh imm 0xFFC00001\nmul", 0x7FC00002},
    {"psh imm 0xFFC00001\nsub imm 0x7FC00002", 0xFFC00001},
    {"psh imm 0xFFC00001\ndiv rev 0x7FC00002", 0x7FC00002},
    {"psh imm 1\ndiv imm 0x7F800003", 0x7FC00003},
    {"psh imm 0x7F800003\npsh imm 0x7FC00002\nadd", 0x7FC00003},
  };
  for (const auto& c : cases)
  {
    recorded.clear();
    load(global_body(std::string(c.body) + "\nbsl _global_slc \"record(num)\""));
    EXPECT_EQ(pass(), "") << c.body;
    ASSERT_EQ(recorded.size(), 1u) << c.body;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(recorded[0]), c.bits) << c.body;
    scripts.clear();
  }
}

struct flow_case
{
  const char* body;
  std::vector<float> expected;
};

// Bodies record what they computed.
const flow_case flow_cases[] = {
  // BF branches on 0 and -0, falls through on anything else, NaN included.
  {"psh imm 0\nbf skip\npsh imm 1\nbsl _global_slc \"record(num)\"\nskip:\npsh imm 2\nbsl _global_slc \"record(num)\"",
   {2}},
  {"psh imm -0.0\nbf skip\npsh imm 1\nbsl _global_slc \"record(num)\"\nskip:", {}},
  {"psh imm 0x7FC00000\nbf skip\npsh imm 1\nbsl _global_slc \"record(num)\"\nskip:", {1}},
  {"psh imm 3\nbf skip\npsh imm 1\nbsl _global_slc \"record(num)\"\nskip:", {1}},
  // A counting loop with a backward branch.
  {"psh imm 3\nloop:\ndup\nbsl _global_slc \"record(num)\"\ndec\ndup\nbf done\nbra loop\ndone:\npop", {3, 2, 1}},
  // Duplicating a vector3d from the top: local at -12, 12 bytes.
  {"psh imm 1\npsh imm 2\npsh imm 3\npsh local -12 size 12\nbsl _global_slc \"record(num)\"\n"
   "bsl _global_slc \"record(num)\"\nbsl _global_slc \"record(num)\"\nbsl _global_slc \"record(num)\"",
   {3, 2, 1, 3}},
  // Storing into a local: the offset counts from the stack pointer before the pop.
  {"psh imm 1\npsh imm 2\npop local -8\nbsl _global_slc \"record(num)\"", {2}},
  {"psh imm 1\npsh imm 9\ndup local -8\npop\nbsl _global_slc \"record(num)\"", {9}},
  // Reserved stack space holds the unset pattern.
  {"stk 8\npsh local -4\neq imm 0x7BAD05CF\nbsl _global_slc \"record(num)\"\nstk -8", {1}},
  // Strings: equal texts from different link strings compare equal.
  {"psh str \"abc\"\npsh str \"abc\"\nseq\nbsl _global_slc \"record(num)\"", {1}},
  {"psh str \"abc\"\nseq str \"abd\"\nbsl _global_slc \"record(num)\"", {0}},
  {"psh str \"abc\"\nsne str \"abd\"\nbsl _global_slc \"record(num)\"", {1}},
  {"bsl _global_slc \"make_str()\"\nseq str \"made\"\nbsl _global_slc \"record(num)\"", {1}},
};

TEST_F(interpreter_test, branches_stack_copies_and_strings)
{
  for (const flow_case& c : flow_cases)
  {
    recorded.clear();
    load(global_body(c.body));
    EXPECT_EQ(pass(), "") << c.body;
    EXPECT_EQ(recorded, c.expected) << c.body;
    scripts.clear();
  }
}

TEST_F(interpreter_test, script_calls_pass_arguments_and_return_to_the_caller)
{
  // twice(num) doubles the number below its return point in place; RET in the outermost
  // function ends the thread.
  load("object g global\n"
       "function g()\n"
       "psh imm 21\nbst g twice\nbsl _global_slc \"record(num)\"\n"
       "psh imm 4\nbst g twice\nbst g twice\nbsl _global_slc \"record(num)\"\nret\n"
       "psh imm 99\nbsl _global_slc \"record(num)\"\n"
       "end\n"
       "function twice(num)\n"
       "psh local -4\nmul imm 2\npop local -8\nret\n"
       "end\n");
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded, (std::vector<float>{42, 16}));
  EXPECT_FALSE(scripts.find_object(stringx("g"))->has_threads());
}

TEST_F(interpreter_test, waiting_function_is_called_again_with_its_arguments_and_state)
{
  load(global_body("psh imm 7\npsh imm 3\nbsl _global_slc \"wait_frames(num)\"\nbsl _global_slc \"record(num)\""));
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(pass(), "");
    EXPECT_TRUE(recorded.empty());
  }
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(entries, (std::vector<int>{0, 1, 1, 1}));
  // The argument was taken off once the call finished: 7 was below it.
  EXPECT_EQ(recorded, (std::vector<float>{7}));
}

TEST_F(interpreter_test, member_and_static_variables)
{
  load("object o\nstatic 8\ndata 8\n"
       "function o()\n"
       "psh imm 5\npsh local -8\npop member 4\n"
       "psh local -4\npsh member 4\nbsl _global_slc \"record(num)\"\n"
       "psh imm 6\npop static o 4\npsh static o 4\nbsl _global_slc \"record(num)\"\n"
       "psh imm 8\npsh local -8\ndup member 0\npop\n"
       "psh local -4\npsh member 0\nbsl _global_slc \"record(num)\"\nret\nend\n");
  script_object* o = scripts.find_object(stringx("o"));
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->create_auto_instance(), nullptr);
  EXPECT_EQ(pass(), "");
  EXPECT_EQ(recorded, (std::vector<float>{5, 6, 8}));
}

struct fault_case
{
  const char* body;
  const char* report;
};

// Code that passes the load checks but goes wrong at run time ends its thread with a report
// that names the code file, the instance and the function.
const fault_case fault_cases[] = {
  {"add", "stack underflow"},
  {"pop size 8", "stack underflow"},
  {"stk 400", "stack overflow"},
  {"stk -4", "stack underflow"},
  {"loop:\npsh imm 1\nbra loop", "stack overflow"},
  {"psh local 400", "local variable outside the stack"},
  {"psh imm 0\npsh member 0", "member access through an invalid instance pointer"},
  {"psh imm 0x7BAD05CF\npsh member 0", "member access through an invalid instance pointer"},
  {"psh static nowhere 0", "static variable of a script object that is not loaded"},
  {"bst nowhere 0", "call of a script function that is not loaded"},
  {"bsl _global_slc \"absent(num)\"", "call of a library function that was not found at link time"},
  {"psh imm 1\nbsl _global_slc \"record(num)\"\nnop", "ran past the end of its code"},
};

TEST_F(interpreter_test, run_time_faults_end_the_thread_with_a_report)
{
  for (const fault_case& c : fault_cases)
  {
    load("object g global\nfunction g()\n" + std::string(c.body) + "\nend\n");
    const std::string report = pass();
    EXPECT_NE(report.find(std::string(".sxb: __auto: g::g():\n") + c.report), std::string::npos)
        << c.body << "\n" << report;
    EXPECT_FALSE(scripts.find_object(stringx("g"))->has_threads()) << c.body;
    scripts.clear();
  }
}
} // namespace

namespace
{
using proof_test = script_fixture;

struct proof_case
{
  const char* function;
  bool proven;
  int return_depth; // -1 when the returns do not agree or there are none
};

// What linking proves decides which code runs without per-instruction checks.
const proof_case proof_cases[] = {
  {"function f()\npsh imm 1\npsh imm 2\nadd\nbsl _global_slc \"record(num)\"\nret\nend\n", true, 0},
  {"function f(num)\npsh local -4\nmul imm 2\npop local -8\nret\nend\n", true, 0},
  {"function f()\npsh imm 7\nret\nend\n", true, 4},
  {"function f()\npsh imm 3\nloop:\ndec\ndup\nbf done\nbra loop\ndone:\nret\nend\n", true, 4},
  // A loop that grows the stack, and a merge reached at two depths.
  {"function f()\nloop:\npsh imm 1\nbra loop\nend\n", false, -1},
  {"function f()\npsh imm 0\nbf join\npsh imm 1\njoin:\nret\nend\n", false, -1},
  {"function f()\npsh imm 0\nbf other\nret\nother:\npsh imm 1\nret\nend\n", true, -1},
  // A declared result keeps the proof across the call.
  {"function f()\nbsl _global_slc \"pushes()\"\nret\nend\n", true, 4},
  // Calls of unknown effect: the loop's merge decides it, else the guess from the arguments.
  {"function f()\nloop:\npsh imm 1\npsh imm 2\npsh imm 3\nbsl _global_slc \"gizmo(gizmo)\"\nbra loop\nend\n",
   true, -1},
  {"function f()\npsh imm 1\nbsl _global_slc \"unknown(num)\"\nret\nend\n", true, 0},
  {"function f()\npsh imm 1\npsh imm 2\nbsl _global_slc \"unknown(num)\"\nbsl _global_slc \"unknown(num)\"\nret\nend\n",
   true, 0},
  {"function f()\nbsl _global_slc \"unknown(num)\"\npsh imm 0\nbf other\nret\nother:\npsh imm 1\nret\nend\n",
   true, -1},
};

TEST_F(proof_test, linking_proves_stack_depths_where_every_path_agrees)
{
  new script_library_class::function("unknown(num)");
  new script_library_class::function("gizmo(gizmo)");
  new script_library_class::function("pushes()", 4);
  for (const proof_case& c : proof_cases)
  {
    load("object g global\nfunction g()\nret\nend\n" + std::string(c.function));
    const vm_code& code = scripts.find_object(stringx("g"))->get_functions()[1]->decoded();
    EXPECT_EQ(code.is_proven(), c.proven) << c.function;
    EXPECT_EQ(code.has_return_depth() ? code.get_return_depth() : -1, c.return_depth) << c.function;
    scripts.clear();
  }
}

// A random function of pushes, pops, stack steps, calls of known and unknown effect, returns
// and branches to four labels, so that paths meet at agreeing and disagreeing depths.
std::string random_proof_body(std::mt19937& rng, bool& unknown_call)
{
  static const char* const steps[] = {
    "psh imm 1",  "psh imm 2\npsh imm 3", "pop",    "dup",         "add",         "pop size 8",
    "stk 8",      "stk -4",               "ret",    "psh local -4", "pop local -8", "bst g 0",
    "bsl _global_slc \"pushes()\"",      "bsl _global_slc \"record(num)\"", "nop",
  };
  std::string body;
  bool placed[4] = {};
  const int count = 1 + static_cast<int>(rng() % 14);
  for (int i = 0; i < count; ++i)
  {
    if (const unsigned label = rng() % 8; label < 4 && !placed[label])
    {
      placed[label] = true;
      body += "L" + std::to_string(label) + ":\n";
    }
    const unsigned pick = rng() % 20;
    if (pick < 15)
      body += steps[pick];
    else if (pick < 17)
      body += (pick == 15 ? "bf L" : "bra L") + std::to_string(rng() % 4);
    else if (pick < 18)
    {
      body += rng() % 2 ? "bsl _global_slc \"unknown(num)\"" : "bsl _global_slc \"gizmo(gizmo)\"";
      unknown_call = true;
    }
    else
      body += "psh imm 0\nbf L" + std::to_string(rng() % 4);
    body += "\n";
  }
  for (int label = 0; label < 4; ++label)
    if (!placed[label])
      body += "L" + std::to_string(label) + ":\n";
  return body + (rng() % 2 ? "ret\n" : "");
}

// Code with one frame is proven by a walk of plain depths; it must prove, refuse and bound
// exactly what the general proof, which relates frames, does.
TEST_F(proof_test, the_one_frame_proof_answers_as_the_general_proof_does)
{
  new script_library_class::function("unknown(num)");
  new script_library_class::function("gizmo(gizmo)");
  new script_library_class::function("pushes()", 4);
  std::mt19937 rng(4545);
  int one_frame = 0, proven = 0, refused = 0;
  for (int round = 0; round < 150; ++round)
  {
    std::string source = "object g global\nfunction g()\npsh imm 1\nret\nend\n";
    std::vector<bool> unknown(9, false);
    for (int k = 1; k < 9; ++k)
    {
      bool has_unknown = false;
      source += "function f" + std::to_string(k) + "()\n" + random_proof_body(rng, has_unknown) + "end\n";
      unknown[static_cast<std::size_t>(k)] = has_unknown;
    }
    load(source);
    const auto& functions = scripts.find_object(stringx("g"))->get_functions();
    ASSERT_EQ(functions.size(), 9u) << source;
    for (std::size_t k = 1; k < functions.size(); ++k)
    {
      const vm_code& fitted = functions[k]->decoded();
      vm_code general;
      general.build(*functions[k], vm_thread::fast_handlers(), vm_code::proof::general);
      const std::string where = "round " + std::to_string(round) + " f" + std::to_string(k) + "\n" + source;
      ASSERT_EQ(fitted.size(), general.size()) << where;
      EXPECT_EQ(fitted.is_proven(), general.is_proven()) << where;
      EXPECT_EQ(fitted.has_return_depth(), general.has_return_depth()) << where;
      EXPECT_EQ(fitted.get_return_depth(), general.get_return_depth()) << where;
      EXPECT_EQ(fitted.get_low(), general.get_low()) << where;
      EXPECT_EQ(fitted.get_high(), general.get_high()) << where;
      for (int i = 0; i < fitted.size(); ++i)
        EXPECT_EQ(fitted.first()[i].depth, general.first()[i].depth) << where << " instruction " << i;
      one_frame += !unknown[k];
      proven += !unknown[k] && fitted.is_proven();
      refused += !unknown[k] && !fitted.is_proven();
    }
    scripts.clear();
  }
  EXPECT_GT(proven, 100);
  EXPECT_GT(refused, 100);
  EXPECT_GT(one_frame, 600);
}
} // namespace
