/*
 * Builds the script system for each test and feeds it assembled source. The library functions
 * defined here write what scripts pass them into global vectors, which the tests compare after a
 * pass. load and pass each capture stderr and return it, so a test must not hold a capture of its
 * own around them: googletest allows one at a time.
 */
#include "script_fixture.h"

#include "game/script_functions.h"
#include "tools/script_assembler.h"

#include <cstring>

std::vector<float> recorded;
std::vector<std::string> recorded_strings;
std::vector<int> entries;

namespace
{
class slf_record_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    recorded.push_back(stack.pop_num());
    return true;
  }
};

class slf_record_str_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override
  {
    const stringx* s = pop_script_string(stack);
    // A std::string cannot be built from a null pointer, so a null string is recorded as a visible
    // word.
    recorded_strings.push_back(s ? s->c_str() : "(null)");
    return true;
  }
};

// Waits the given number of passes, counting them in the waiting state above its argument.
class slf_wait_frames_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t entry) override
  {
    entries.push_back(entry);
    // Taken before the pop: afterwards the top of the stack would be the argument itself, and the
    // count would overwrite the frames needed on the next call.
    char* state = stack.scratch(4);
    const float frames = stack.pop_num();
    if (!state)
      return true;
    float count = 0.0f;
    if (entry)
      std::memcpy(&count, state, 4);
    count += entry ? 1.0f : 0.0f;
    std::memcpy(state, &count, 4);
    // The first call, with entry 0, stores 0 and does not finish even for 0 frames. For
    // wait_frames(1) the second call counts to 1 and finishes, so the thread goes on one pass
    // later.
    return entry && count >= frames;
  }
};

// A string result through the ring.
class slf_make_str_t : public script_library_class::function
{
public:
  using function::function;
  bool operator()(vm_stack& stack, entry_t) override { return push_script_string(stack, stringx("made")); }
};
} // namespace

script_fixture::script_fixture()
{
  services.signals.insert(stringx("A"), 0);
  services.signals.insert(stringx("B"), 1);
  register_script_libs();
  new slf_record_t("record(num)");
  new slf_record_str_t("record_str(str)");
  new slf_wait_frames_t("wait_frames(num)");
  new slf_make_str_t("make_str()");
  // The vectors are global and outlive the fixture, so the numbers of the previous test are
  // dropped here.
  recorded.clear();
  recorded_strings.clear();
  entries.clear();
}

script_fixture::~script_fixture()
{
  scripts.clear();
  // The pointer is static and tests aim it at a local object, so it must not carry over into the
  // next test.
  vm_thread::application = nullptr;
}

std::string script_fixture::load(const std::string& source, bool binary)
{
  const script_assembly a = assemble_script(source);
  EXPECT_EQ(a.error, "");
  // The file manager keeps the images it handed out: each load gets names of its own.
  const std::string name = "levels\\test" + std::to_string(++loads) + ".sx";
  disc.write(name, binary ? a.sx : a.sx_text);
  disc.write(name + "b", a.code);
  testing::internal::CaptureStderr();
  scripts.load(name.c_str());
  scripts.link();
  return testing::internal::GetCapturedStderr();
}

std::string script_fixture::pass(float frame_time, bool force)
{
  testing::internal::CaptureStderr();
  scripts.run(frame_time, force);
  return testing::internal::GetCapturedStderr();
}

std::string script_fixture::global_body(const std::string& body)
{
  return "object g global\nfunction g()\n" + body + "\nret\nend\n";
}
