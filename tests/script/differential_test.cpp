// The decoded dispatch against the word-by-word one it replaces: each script runs under
// both, one instruction at a time and a whole pass at a time, and every step's thread,
// stack, variables and reports must agree.
#include "script_fixture.h"

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>

namespace
{
// Each run loads its script under a name of its own: the reports name one file for both.
std::string one_file_name(const std::string& reports)
{
  // The dots are escaped and the digits are required, so only the numbered test names are
  // rewritten: levels\test12.sxb becomes levels\test.sxb. The pattern is static because it is used
  // for every step and need be compiled only once.
  static const std::regex loaded(R"(levels\\test[0-9]+\.sxb)");
  return std::regex_replace(reports, loaded, "levels\\test.sxb");
}

// Supplies the two application signals that the scripts name. Id 0 is A and any other id is B,
// which matches the 0 and 1 used in a case's raises.
class test_app : public signaller
{
public:
  void construct_signal_list() override { make_signal_list(2); }
  const char* get_signal_name(unsigned short id) const override { return id ? "B" : "A"; }
};

// Pushes a number it did not declare: the call's stack effect differs from the proof's.
class slf_liar_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override { return stack.push_num(42.0f); }
};

// "record(num)" with its stack effect declared.
class slf_note_t : public script_library_class::function
{
public:
  using function::function;
  // Pops its argument without looking at the stack depth first; a fault case calls it with nothing
  // pushed.
  bool operator()(vm_stack& stack, entry_t) override
  {
    recorded.push_back(stack.pop_num());
    return true;
  }
};

// One script and the way to drive it. If raises is shorter than passes, the remaining passes raise
// nothing.
struct differential_case
{
  std::string name;
  std::string source;
  int passes = 2;
  // Application signal raised before pass i (index), -1 for none.
  std::vector<int> raises;
};

const char* const binary_ops[] = {"add", "and", "div", "eq", "ge", "gt", "le", "land", "lor",
                                  "lt",  "mod", "mul", "ne", "or", "shl", "shr", "sub", "xor"};
// Besides ordinary numbers, the pairs hold a NaN, a value too large for a 32-bit integer together
// with a zero divisor, and a shift count above 31. These are the inputs on which two
// implementations of one operation are most likely to part.
const char* const operand_pairs[][2] = {{"3", "4"}, {"-7", "3"}, {"0x7FC00000", "1"}, {"1e20", "0"}, {"-8", "40"}};

std::string arithmetic_body()
{
  std::string body;
  // Each operator meets each pair in three forms: both operands on the stack, the second as an
  // immediate, and the rev form. For sub with 3 and 4 this gives "sub", "sub imm 4" and "sub rev
  // 4", each on freshly pushed operands. Eighteen operators and five pairs make 270 reported
  // results, the middle form going through note and the others through record.
  for (const char* op : binary_ops)
    for (const auto& pair : operand_pairs)
    {
      const std::string a = pair[0], b = pair[1];
      body += "psh imm " + a + "\npsh imm " + b + "\n" + op + "\nbsl _global_slc \"record(num)\"\n";
      body += "psh imm " + a + "\n" + op + " imm " + b + "\nbsl _global_slc \"note(num)\"\n";
      body += "psh imm " + a + "\n" + op + " rev " + b + "\nbsl _global_slc \"record(num)\"\n";
    }
  // The plain, immediate and local forms run one after another on the same value, and only the
  // last result is recorded. The single-step comparison still sees the stack after each of them.
  for (const char* op : {"dec", "inc", "lnot", "neg", "not"})
    for (const char* v : {"5", "0", "-2.5", "0x7FC00000", "1e20"})
      body += std::string("psh imm ") + v + "\n" + op + "\n" + op + " imm 1\n" + op +
              " local 4\nbsl _global_slc \"record(num)\"\n";
  return body;
}

std::vector<differential_case> cases()
{
  std::vector<differential_case> all;
  // Shortens the table below: a case without further arguments runs two passes and raises no
  // signal.
  const auto add = [&all](std::string name, std::string source, int passes = 2, std::vector<int> raises = {}) {
    all.push_back(differential_case{std::move(name), std::move(source), passes, std::move(raises)});
  };
  add("arithmetic", "object g global\nfunction g()\n" + arithmetic_body() + "ret\nend\n");
  // Two NaNs of opposite signs meet in every arithmetic form.
  std::string nans;
  // Every NaN here has a different payload, so the bits of a result show which operand it came
  // from. Swapping the operands in one dispatch would therefore change the hex words in the
  // snapshot, even though both results are NaN. The immediate and rev operands have the quiet bit
  // clear, so signalling NaNs are covered as well.
  for (const char* op : {"add", "sub", "mul", "div"})
    nans += std::string("psh imm 0xFFC00001\npsh imm 0x7FC00002\n") + op + "\npsh imm 0x7FC00003\n" + op +
            " imm 0xFF800004\n" + op + " rev 0x7F800005\nbsl _global_slc \"record(num)\"\n";
  add("NaN operands", "object g global\nfunction g()\n" + nans + "ret\nend\n");
  // A single 7 is pushed first and a record closes the script, so an operand form that moved the
  // stack would change the number recorded as well as the snapshots in between.
  add("unlisted modes do nothing",
                 "object g global\nfunction g()\npsh imm 7\nadd str \"x\"\nadd local 4\nadd member 0\n"
                 "sub func g g\ndup imm 1\npop imm 1\npsh stack\nnop\nop 38\nop 39\nbf stack\n"
                 "bra stack\nstk stack\nkil imm 1\nseq imm 1\nsand imm 1\ndup appsig A\npop objsig A\n"
                 "psh func g g\npsh lib _global_slc \"record(num)\"\nbsl _global_slc \"record(num)\"\nret\nend\n");
  // Local offsets count back from the current top of the stack: after pushing 1, 2 and 3, "psh
  // local -12 size 12" copies all three. Statics and instance data are 16 bytes each, room for
  // four numbers. The sizes of 2, 6 and 0 bytes check moves that are not whole words, and the
  // pairs of opposite stk steps bring the stack back to where it was.
  add("stack copies and variables",
                 "object g global\nstatic 16\ndata 16\nfunction g()\n"
                 "psh imm 1\npsh imm 2\npsh imm 3\npsh local -12 size 12\npop static g 0 size 12\n"
                 "psh static g 4\npsh static g 0 size 8\ndup static g 8\npop local -8\n"
                 "psh imm 9\npsh obj g __auto\npop member 4\npsh obj g __auto\npsh member 4\n"
                 "psh imm 5\npsh obj g __auto\ndup member 8\npsh obj g __auto\npsh member 0 size 12\n"
                 "psh local -2 size 2\nstk 2\nstk -2\npop size 2\ndup size 8\npop local -12 size 8\n"
                 "pop size 0\npsh local 0 size 0\nstk 8\nstk -8\nstk 6\nstk -6\nstk 0\ndup\npop static g 12\n"
                 "psh local 8\npop local 8\nbsl _global_slc \"note(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "ret\nend\n");
  // A callee returns its result by overwriting its argument. In twice, the argument is at -4 on
  // entry and at -8 once the copy has been pushed, so "pop local -8" replaces 21 with 42. In the
  // same way fact turns 5 into 120 and nested turns 3 into 12. The loop records 3, 2 and 1 before
  // bf leaves it at 0. Negative zero and NaN are given to bf because a test of the raw bits and a
  // test of the number could disagree on them.
  add("branches and calls",
                 "object g global\nfunction g()\n"
                 "psh imm 3\nloop:\ndup\nbsl _global_slc \"record(num)\"\ndec\ndup\nbf done\nbra loop\ndone:\npop\n"
                 "psh imm 0\nbf skip\npsh imm 99\nbsl _global_slc \"record(num)\"\nskip:\n"
                 "psh imm -0.0\nbf skip2\npsh imm 98\nbsl _global_slc \"record(num)\"\nskip2:\n"
                 "psh imm 0x7FC00000\nbf skip3\npsh imm 97\nbsl _global_slc \"record(num)\"\nskip3:\n"
                 "psh imm 21\nbst g twice\nbsl _global_slc \"note(num)\"\n"
                 "psh imm 5\nbst g fact\nbsl _global_slc \"record(num)\"\n"
                 "psh imm 3\nbst g nested\nbsl _global_slc \"record(num)\"\n"
                 "bst g leaves_one\nbsl _global_slc \"record(num)\"\nret\nend\n"
                 "function twice(num)\npsh local -4\nmul imm 2\npop local -8\nret\nend\n"
                 "function fact(num)\npsh local -4\nle imm 1\nbf recurse\npsh imm 1\npop local -8\nret\n"
                 "recurse:\npsh local -4\ndec\nbst g fact\npsh local -8\nmul\npop local -8\nret\nend\n"
                 "function nested(num)\npsh local -4\nbst g twice\nbst g twice\npop local -8\nret\nend\n"
                 "function leaves_one()\npsh imm 7\nret\nend\n");
  // Calls nested until a frame lies too near the top of the stack for the fast mode: the
  // call into it and the return from it cross between the two modes.
  add("calls across the checked mode",
                 "object g global\nfunction g()\npsh imm 5\nbst g dive\nbsl _global_slc \"record(num)\"\nret\nend\n"
                 "function dive(num)\npsh local -4\nlt imm 1\nbf go\nret\ngo:\nstk 60\npsh local -64\nsub imm 1\n"
                 "bst g dive\nbsl _global_slc \"record(num)\"\nstk -60\nret\nend\n");
  // Two pushes of statics, and a comparison with an immediate before a bf, run as one step
  // of the fast dispatch; the bf is also reached by a branch of its own.
  add("pairs of instructions",
                 "object g global\nstatic 8\nfunction g()\n"
                 "psh imm 3\npop static g 0\npsh imm 4\npop static g 4\n"
                 "psh static g 0\npsh static g 4\npsh static g 0\nadd\nadd\nbsl _global_slc \"record(num)\"\n"
                 "psh imm 1\nbra check\nagain:\npsh static g 0\nlt imm 5\ncheck:\nbf done\n"
                 "psh static g 0\ninc\ndup static g 0\nbsl _global_slc \"record(num)\"\nbra again\ndone:\n"
                 "psh static g 4\nge imm 4\nbf never\npsh static g 4\neq imm 4\nbf never\n"
                 "psh static g 4\nne imm 9\nbf never\npsh static g 4\ngt imm 4\nbf over\nnever:\n"
                 "psh imm 99\nbsl _global_slc \"record(num)\"\nover:\npsh static g 4\nle imm 0x7FC00000\nbf nan\n"
                 "psh imm 98\nbsl _global_slc \"record(num)\"\nnan:\nret\nend\n");
  // The other runs of the fast dispatch: pushes of two locals, a push of a local or a static
  // and an operation with an immediate, a push of a local with a comparison and its bf, an
  // operation and a pop to a local or a static; each run's later instructions are also
  // reached by branches of their own, and NaNs go through the operations.
  add("runs of instructions",
                 "object g global\nstatic 12\nfunction g()\n"
                 "psh imm 6\npop static g 0\npsh imm 0x7FC00000\npop static g 8\n"
                 "psh imm 3\npsh imm 4\nbst g mix\nbsl _global_slc \"record(num)\"\npop\n"
                 "psh imm 0x7FC00000\npsh imm 2\nbst g mix\nbsl _global_slc \"record(num)\"\npop\n"
                 "psh imm 5\nbst g countdown\n"
                 "psh static g 0\nadd imm 1.5\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 0\nsub imm 10\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 8\nmul imm 2\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 0\nadd imm 1\npop static g 4\npsh static g 4\nsub imm 0.25\npop static g 4\n"
                 "psh static g 4\nmul imm 3\npop static g 4\npsh static g 4\nmod imm 4\npop static g 4\n"
                 "psh static g 4\nmod imm -3\npop static g 0\npsh imm -7\nmod imm 4\npop static g 0\n"
                 "psh static g 4\nbsl _global_slc \"record(num)\"\npsh static g 0\nbsl _global_slc \"record(num)\"\n"
                 "psh imm 1\nbra mid\npsh static g 4\nmul imm 2\nmid:\npop static g 4\n"
                 "psh static g 4\nbsl _global_slc \"record(num)\"\nret\nend\n"
                 "function mix(num,num)\n"
                 "psh local -8\npsh local -8\nadd\npop local -12\n"
                 "psh local -4\npsh local -8\nsub\npop local -8\n"
                 "psh local -12\npsh local -8\nmul\npop local -12\n"
                 "psh local -4\nadd imm 0.5\npop local -4\npsh local -4\nsub imm 1\npop local -8\n"
                 "psh local -8\nmul imm -2\npsh local -16\nadd\npop local -16\nret\nend\n"
                 "function countdown(num)\n"
                 "again:\npsh local -4\nlt imm 1\nbf go\nret\ngo:\n"
                 "psh local -4\nbsl _global_slc \"record(num)\"\n"
                 "psh local -4\ngt imm 3\nbf small\npsh local -4\nge imm 5\nbf small\n"
                 "psh local -4\nle imm 5\nbf small\npsh local -4\neq imm 5\nbf small\n"
                 "psh local -4\nne imm 5\nbf small\npsh imm 1\nbra test\n"
                 "small:\npsh local -4\nne imm 2\ntest:\nbf skip\npsh imm 77\nbsl _global_slc \"record(num)\"\n"
                 "skip:\npsh local -4\nsub imm 1\npop local -4\nbra again\nend\n");
  // Indexing a "num_list", which the fast dispatch takes in its own steps, and every index and
  // list it leaves to the library function: outside the list, not a number, not a list and a
  // list of another kind.
  add("number list indexing",
                 "object g global\nstatic 12\nfunction g()\n"
                 "bsl \"create_num_list()\"\npop static g 0\nbsl \"create_str_list()\"\npop static g 8\n"
                 "psh static g 0\npsh imm 5\nbsl num_list \"add(num)\"\npsh static g 0\npsh imm 6\n"
                 "bsl num_list \"add(num)\"\npsh static g 0\npsh imm 7\nbsl num_list \"add(num)\"\n"
                 "psh static g 0\npsh imm 2\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 0\npsh imm 1.9\npsh imm 9\nbsl num_list \"set_index(num,num)\"\n"
                 "psh static g 0\npsh imm 1\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 0\npsh imm 3\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 0\npsh imm -1\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 0\npsh imm 0x7FC00000\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 0\npsh imm 1e20\npsh imm 1\nbsl num_list \"set_index(num,num)\"\n"
                 "psh static g 0\npsh imm -2\npsh imm 1\nbsl num_list \"set_index(num,num)\"\n"
                 "psh imm 0\npsh imm 0\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 8\npsh imm 0\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh static g 8\npsh imm 0\npsh imm 1\nbsl num_list \"set_index(num,num)\"\n"
                 "psh static g 0\npsh imm 0\nbsl num_list \"get_index(num)\"\nbsl _global_slc \"record(num)\"\n"
                 "psh imm 0\npsh imm 0\npsh imm 4\nbsl num_list \"set_index(num,num)\"\nret\nend\n");
  // A list call with its arguments missing: the stack holds less than the step would read.
  add("list indexing without its arguments",
                 "object g global\nfunction g()\nbsl num_list \"get_index(num)\"\nret\nend\n");
  // Here one number is on the stack where the call takes a list, an index and a value, so the
  // stack is short without being empty.
  add("list setting without its arguments",
                 "object g global\nfunction g()\npsh imm 1\nbsl num_list \"set_index(num,num)\"\nret\nend\n");
  // The two waiters sleep for 100 frames, far longer than the four passes, so they are still alive
  // when g wakes and kills them by function. Spawns and kills are also given 0 in place of an
  // instance, and one kill names a function that has no thread. At the end g kills its own
  // function. The children record their argument, which shows which spawns took effect.
  add("waits, spawns and kills",
                 "object g global\nfunction g()\nspn g waiter\nspn g waiter\npsh imm 4\nspn g child\n"
                 "psh imm 5\npsh obj g __auto\nspl g child\npsh imm 6\npsh imm 0\nspl g child\n"
                 "psh imm 2\nbsl _global_slc \"wait_frames(num)\"\nkil func g waiter\n"
                 "psh imm 1\nbsl _global_slc \"record(num)\"\npsh imm 0\nkl2 g waiter\n"
                 "psh obj g __auto\nkl2 g nothing\nspn g ender\nkil func g g\nret\nend\n"
                 "function waiter()\npsh imm 100\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n"
                 "function child(num)\npsh local -4\nbsl _global_slc \"record(num)\"\nret\nend\n"
                 "function nothing()\nret\nend\n"
                 "function ender()\npsh imm 1\nkil stack\nend\n",
                 4);
  // Nothing is raised before the first pass, which lets g register its callbacks; then come A, B
  // and A. Each registration passes a different number, and on records it, so the recorded list
  // tells which of them ran and in what order. The callback then waits a frame, so it can still be
  // alive when the next signal arrives.
  add("signals and callbacks",
                 "object g global\nfunction g()\n"
                 "psh appsig A\npsh imm 7\nsevt g on\npsh appsig B\npsh imm 8\npsh obj g __auto\nevt1 g on\n"
                 "psh appsig A\npsh imm 9\npsh obj g __auto\nevt g on\npsh appsig B\npsh imm 3\nsevt1 g on\n"
                 "psh appsig A\npsh appsig B\nsand\npsh imm 11\nsevt g on\n"
                 "psh appsig A\npsh appsig B\nsor\npop\npsh imm 0\npsh objsig A\npop\n"
                 "psh appsig B\npsh imm 1\npsh imm 0\nevt g on\npsh imm 0\npsh imm 0\nsand\n"
                 "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n"
                 "function on(num)\npsh local -4\nbsl _global_slc \"record(num)\"\n"
                 "psh imm 1\nbsl _global_slc \"wait_frames(num)\"\nret\nend\n",
                 4, {-1, 0, 1, 0});
  // Strings are compared from the stack, with an immediate, and with one made by a native
  // function, and once with 0 where a string is expected. The calls to liar and unsized check that
  // the dispatch follows the stack as the function left it, whatever was declared.
  add("strings and native calls",
                 "object g global\nfunction g()\n"
                 "psh str \"abc\"\npsh str \"abc\"\nseq\nbsl _global_slc \"record(num)\"\n"
                 "psh str \"abc\"\nseq str \"abd\"\nbsl _global_slc \"record(num)\"\n"
                 "psh str \"abc\"\nsne str \"abd\"\nbsl _global_slc \"record(num)\"\n"
                 "psh str \"x\"\npsh str \"y\"\nsne\nbsl _global_slc \"record(num)\"\n"
                 "bsl _global_slc \"make_str()\"\nseq str \"made\"\nbsl _global_slc \"record(num)\"\n"
                 "psh imm 0\npsh str \"a\"\nseq\nbsl _global_slc \"record(num)\"\n"
                 "bsl _global_slc \"liar()\"\nbsl _global_slc \"record(num)\"\n"
                 "bsl _global_slc \"unsized()\"\nbsl _global_slc \"record(num)\"\n"
                 "bsl _global_slc \"make_str()\"\nbsl _global_slc \"record_str(str)\"\nret\nend\n");
  // Run-time faults, each ending its thread with a report.
  const char* const faults[] = {
    "add",
    "pop size 8",
    "stk 400",
    "stk -4",
    "loop:\npsh imm 1\nbra loop",
    "psh local 400",
    "psh local -4 size 8",
    "psh imm 1\ndup local -8",
    "psh imm 1\ndup size 8",
    "stk 380\npsh imm 1\npsh imm 1",
    "psh imm 0\npsh member 0",
    "psh imm 0x7BAD05CF\npsh member 0",
    "psh obj g __auto\npsh member 100",
    "psh imm 1\npsh obj g __auto\npop member 16",
    "psh static nowhere 0",
    "bst nowhere 0",
    "bsl _global_slc \"absent(num)\"",
    "bsl _global_slc \"record(num)\"",
    "bsl _global_slc \"note(num)\"",
    "bsl _global_slc \"unsized()\"\nbsl _global_slc \"record(num)\"\nbsl _global_slc \"record(num)\"",
    "psh imm 1\nbsl _global_slc \"record(num)\"\nnop",
    "spn nowhere 0",
    "psh appsig A\nsevt nowhere 0",
    "psh imm 1\nseq",
    "sand",
    "kl2 g g",
    "psh imm 1\nspl g g",
    "bst g deep",
    "bst g pusher",
  };
  // The body is placed in g without a ret, so a body that raises no fault of its own, such as the
  // one ending in nop, runs off the end of the function. The helpers deep and pusher are in every
  // script but matter only to the bodies that call them: both recurse without end, and pusher also
  // leaves a number behind at each level. One pass is enough because the thread is meant to end in
  // it.
  for (const char* body : faults)
    add(std::string("fault: ") + body,
                   "object g global\ndata 16\nfunction g()\n" + std::string(body) + "\nend\n"
                   "function deep()\nbst g deep\nret\nend\n"
                   "function pusher()\npsh imm 1\nbst g pusher\nret\nend\n",
                   1);
  return all;
}

// Turns a stack or data word into text that can be compared between two runs. A handle is replaced
// by what it refers to, since each run creates its own strings and instances and their handle
// values need not match. Other words are printed as their bits, so 1.0 becomes 3f800000 and NaNs
// with different payloads stay different.
std::string word_text(std::uint32_t w)
{
  // A word that is no live handle is expected to give null here; dynamic_cast of null is null, so
  // such a word falls through to the hex form.
  script_referent* r = script_handles::find(w);
  if (auto* s = dynamic_cast<script_string*>(r))
    return std::string("s'") + s->text.c_str() + "'";
  if (auto* inst = dynamic_cast<script_object::instance*>(r))
    return std::string("i'") + inst->get_name().c_str() + "'";
  if (r)
    return "object";
  char hex[12];
  std::snprintf(hex, sizeof hex, "%08x", w);
  return hex;
}

std::string bytes_text(const char* bytes, int size)
{
  std::string out;
  // Only whole words are printed. With 10 bytes the loop prints two words and drops the last two
  // bytes, but the stack pointer printed by snapshot still shows a difference in length.
  for (int i = 0; i + 4 <= size; i += 4)
  {
    std::uint32_t w;
    // Copied rather than read through a cast pointer, because the bytes need not be aligned for a
    // 32-bit read.
    std::memcpy(&w, bytes + i, 4);
    out += word_text(w) + " ";
  }
  return out;
}

const char* end_name(vm_thread::pass_end e)
{
  switch (e)
  {
  case vm_thread::pass_end::ended: return "ended";
  case vm_thread::pass_end::waiting: return "waiting";
  default: return "goes on";
  }
}

// Runs each case twice, first with the reference dispatch and then with the decoded one, and
// compares the two lists of snapshots. Both runs use the fixture's script manager and recorded
// lists, so trace must start from cleared lists and leave no scripts behind for the next run.
class differential_test : public script_fixture
{
protected:
  differential_test()
  {
    // The constructor alone makes a function available to the scripts, so these objects are not
    // kept here. The three cover a declared effect that is wrong, one that is not declared, and
    // one that holds.
    new slf_liar_t("liar()", 0);
    new slf_liar_t("unsized()");
    new slf_note_t("note(num)", 0);
  }

  // Everything a step can change, as text.
  std::string snapshot(vm_thread* t, vm_thread::pass_end e, std::uint32_t first_id, const std::string& reports)
  {
    // Thread ids are printed relative to the first id of the run. The counter is not reset between
    // runs, so absolute ids would differ for the same thread.
    std::ostringstream out;
    // A thread may have no current function, for which a dash is printed.
    const vm_executable* f = t->get_function();
    out << "thread " << t->get_id() - first_id << " " << (f ? f->get_full_name().c_str() : "-") << " at "
        << t->get_pc() << " calls " << t->get_call_depth() << " sp " << t->get_stack().get_sp() << " "
        << end_name(e) << "\n  stack " << bytes_text(t->get_stack().bytes(), t->get_stack().get_size());
    // All objects and instances are printed, not just those of the running thread, so a write that
    // lands in the wrong object is caught at the step that made it.
    for (const auto& object : scripts.get_objects())
    {
      so_data_block& statics = object->get_static_block();
      out << "\n  " << object->get_name().c_str() << " statics " << bytes_text(statics.at(0, 0), statics.get_size());
      for (const auto& inst : object->get_instances())
        out << "\n  " << inst->get_name().c_str() << " data "
            << bytes_text(inst->get_data().at(0, 0), inst->get_data().get_size()) << " threads "
            << inst->get_threads().size();
    }
    // The recorded list is printed in full at each step, so a wrong or missing native call shows
    // up at once. These numbers are rounded by the stream; exact bits are compared through the
    // stack words.
    out << "\n  recorded";
    for (float v : recorded)
      out << " " << v;
    out << "\n  reports " << reports;
    return out.str();
  }

  // Searches from the start on every call instead of keeping an iterator, because running a thread
  // can add threads to the list or end others. A thread spawned during the pass is therefore found
  // in the same pass. Null means that every live thread has had its turn.
  static vm_thread* next_thread(script_object::instance* inst, const std::set<std::uint32_t>& done)
  {
    for (const auto& t : inst->get_threads())
      if (!t->has_ended() && !done.count(t->get_id()))
        return t.get();
    return nullptr;
  }

  // Runs the case's passes in the script manager's order, `count` instructions at a time,
  // and returns a snapshot after each run.
  std::vector<std::string> trace(const differential_case& c, bool reference, long count)
  {
    test_app app;
    // The pointer is static and refers to a local, so it has to be reset before this method
    // returns.
    vm_thread::application = &app;
    recorded.clear();
    recorded_strings.clear();
    // Read before the script is loaded, so that threads created while loading are also numbered
    // from here.
    const std::uint32_t first_id = vm_thread::id_counter;
    // The first entry holds the reports of loading, so the two runs must agree on those too.
    std::vector<std::string> steps{one_file_name(load(c.source))};
    for (int p = 0; p < c.passes; ++p)
    {
      // The signal is raised before any thread of the pass runs. A negative entry, or an index
      // beyond the end of raises, raises nothing.
      if (p < static_cast<int>(c.raises.size()) && c.raises[static_cast<std::size_t>(p)] >= 0)
        app.raise_signal(static_cast<unsigned short>(c.raises[static_cast<std::size_t>(p)]));
      // Objects and instances are visited by index and the sizes are read again each time round,
      // so a list that grows while scripts run does not invalidate the loop.
      for (std::size_t o = 0; o < scripts.get_objects().size(); ++o)
      {
        script_object* object = scripts.get_objects()[o].get();
        // The refusal is tested again before each instance, so an object refused partway through a
        // pass runs no further instances.
        for (std::size_t i = 0; !object->is_refused() && i < object->get_instances().size(); ++i)
        {
          script_object::instance* inst = object->get_instances()[i].get();
          // Starts empty for each instance and pass, which gives every thread at most one turn per
          // pass.
          std::set<std::uint32_t> done;
          while (vm_thread* t = next_thread(inst, done))
          {
            // Marked before it runs, so a suspended thread, which takes no step at all, is not
            // found again and the loop can finish.
            done.insert(t->get_id());
            // With a count of 1 the limit lets a thread take at most 5000 single steps in a pass,
            // so a script that loops without end cannot hang the test.
            for (int runs = 0; !t->is_suspended() && runs < 5000; ++runs)
            {
              // Capturing around each run attaches a report to the step that wrote it, so a report
              // that comes one instruction late counts as a difference.
              testing::internal::CaptureStderr();
              const vm_thread::pass_end e = reference ? t->run_instructions_reference(count) : t->run_instructions(count);
              // The snapshot is taken before the thread is ended below, while its stack and
              // position are still those the last instruction left.
              steps.push_back(snapshot(t, e, first_id, one_file_name(testing::internal::GetCapturedStderr())));
              if (e == vm_thread::pass_end::ended)
                t->end();
              // A thread that ended or waits is finished for this pass. With a larger count a
              // single run is the whole turn, even if it used up its instructions; with a count of
              // 1 the loop goes on to the next instruction.
              if (e != vm_thread::pass_end::out_of_instructions || count > 1)
                break;
            }
          }
        }
      }
    }
    // The scripts are cleared while the application object still exists and is still set. Only
    // then is the pointer reset, before the object goes out of scope.
    scripts.clear();
    vm_thread::application = nullptr;
    return steps;
  }

  // Returns nothing because the fatal assertions need a void function. A failed one leaves only
  // this method, so the calling test goes on with the remaining cases.
  void compare(const differential_case& c, long count)
  {
    const std::vector<std::string> old_steps = trace(c, true, count);
    const std::vector<std::string> new_steps = trace(c, false, count);
    // The common part is compared before the lengths, so a failure names the first step that
    // differs and not merely a different number of steps.
    for (std::size_t i = 0; i < std::min(old_steps.size(), new_steps.size()); ++i)
      ASSERT_EQ(old_steps[i], new_steps[i]) << c.name << ", step " << i << " of " << count;
    ASSERT_EQ(old_steps.size(), new_steps.size()) << c.name;
    // Every case does something beyond loading.
    EXPECT_GT(new_steps.size(), 1u) << c.name;
  }
};

// One instruction per run gives a snapshot after each, which pins a difference to the instruction
// that caused it.
TEST_F(differential_test, every_step_agrees_with_the_word_by_word_dispatch)
{
  for (const differential_case& c : cases())
    compare(c, 1);
}

// The large count leaves the dispatch room to take several instructions as one step, which is how
// a whole pass runs. States in the middle of a pass are not compared here, only what each thread's
// turn leaves behind.
TEST_F(differential_test, every_pass_agrees_with_the_word_by_word_dispatch)
{
  for (const differential_case& c : cases())
    compare(c, 100000);
}
} // namespace
