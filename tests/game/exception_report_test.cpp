/*
 * Checks the crash report on stderr byte for byte, against expected text built from three framed
 * parameters and a closing mail command. The fixture installs the hook that names the level, and
 * the cases fill the globals the report draws on: the smoke test, the remembered level, the
 * recipient and the call stack words. One case checks how a smoke test counts its level list. The
 * last one takes a real memory fault in a child process, because there the handler ends the
 * program.
 */
#include "console/os.h"
#include "game/exception_report.h"
#include "platform/crash_report.h"
#include "platform/platform_hooks.h"
#include "platform/system_callbacks.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

// One framed parameter: the command, the length from its lowest byte, the bytes.
std::string parameter(const std::string& bytes)
{
  const auto n = static_cast<std::uint32_t>(bytes.size());
  std::string framed = "com_pc_param942465";
  // The shift binds tighter than the mask, so a length of 15 becomes the bytes 0F 00 00 00
  // whatever the byte order of the host.
  for (int shift = 0; shift < 32; shift += 8)
    framed += static_cast<char>(n >> shift & 0xFF);
  return framed + bytes;
}

std::string mail(const std::string& recipient, const std::string& report)
{
  return parameter("Exception in TK") + parameter(recipient) + parameter(report) + "com_pc_sendmail1064";
}

std::string captured_report()
{
  testing::internal::CaptureStderr();
  exception_handle();
  return testing::internal::GetCapturedStderr();
}

class exception_report_test : public ::testing::Test
{
protected:
  exception_report_test()
  {
    g_platform_hooks.crash_level = crash_level_name;
    // Levels other cases unloaded are left behind.
    remember_crash_level("");
  }
  // These globals outlive a test, and g_smoke_test may hold the address of a local in the test
  // body, so they are cleared before the next case can read them.
  ~exception_report_test() override
  {
    g_platform_hooks.crash_level = nullptr;
    g_smoke_test = nullptr;
    remember_crash_level("");
    set_exception_recipient("");
    std::fill(std::begin(g_call_stack), std::end(g_call_stack), 0u);
  }
};

TEST_F(exception_report_test, without_a_smoke_test_the_report_names_nothing_and_fifteen_zero_words)
{
  std::string report = "Exception type: UNRECOGNIZED\nLevel: UNRECOGNIZED\nCall Stack: ";
  for (int i = 0; i < 15; ++i)
    report += "\n 0";
  const std::string sent = captured_report();
  EXPECT_EQ(sent, mail("", report));
  // The subject's length comes first, lowest byte first.
  EXPECT_EQ(sent.substr(18, 4), std::string("\x0f\0\0\0", 4));
}

TEST_F(exception_report_test, the_smoke_test_names_its_level_and_the_words_print_from_the_last)
{
  smoke_test smoke(smoke_test_levels, 2.0f);
  g_smoke_test = &smoke;
  set_exception_recipient("dev@example.invalid");
  for (int i = 0; i < 15; ++i)
    g_call_stack[i] = 0x80003000u + static_cast<std::uint32_t>(i);
  // Word 0 gets a value of its own to show that it prints last; word 14 comes first, as 8000300E.
  g_call_stack[0] = 0xABCDEF01u;
  std::string report = "Exception type: UNRECOGNIZED\nLevel: M1origin\\origin_a\nCall Stack: ";
  for (int i = 14; i >= 1; --i)
    report += "\n 8000300" + std::string(1, "0123456789ABCDEF"[i]);
  report += "\n ABCDEF01";
  EXPECT_EQ(captured_report(), mail("dev@example.invalid", report));
}

TEST_F(exception_report_test, the_level_last_unloaded_is_named_unless_a_smoke_test_runs)
{
  remember_crash_level("levels\\street");
  std::string report = "Exception type: UNRECOGNIZED\nLevel: levels\\street\nCall Stack: ";
  for (int i = 0; i < 15; ++i)
    report += "\n 0";
  EXPECT_EQ(captured_report(), mail("", report));

  // The remembered level is still set here, so both sources have a name and the check shows which
  // one wins.
  smoke_test smoke(smoke_test_levels, 2.0f);
  g_smoke_test = &smoke;
  EXPECT_STREQ(crash_level_name(), "M1origin\\origin_a") << "the smoke test's level comes first";
}

TEST_F(exception_report_test, a_smoke_test_takes_pairs_until_a_null_and_at_most_ninety_six)
{
  smoke_test levels(smoke_test_levels, 3.0f);
  EXPECT_EQ(levels.get_count(), 53);
  EXPECT_FALSE(levels.is_done());
  EXPECT_STREQ(levels.current_archive(), "levels\\origin_a");
  EXPECT_FLOAT_EQ(levels.get_seconds(52), 3.0f);

  const char* const none[] = {nullptr, nullptr};
  smoke_test empty(none, 2.0f);
  EXPECT_EQ(empty.get_count(), 0);
  EXPECT_TRUE(empty.is_done());
  EXPECT_EQ(empty.current_scene(), nullptr);

  // The second pair has a scene but a null archive, so it is not counted, and the complete pair
  // after it is not reached: the count is 1.
  const char* const cut[] = {"a\\a", "levels\\a", "b\\b", nullptr, "c\\c", "levels\\c", nullptr};
  EXPECT_EQ(smoke_test(cut, 2.0f).get_count(), 1);

  // 200 strings make 100 pairs, more than max_entries, so the limit ends the count before the
  // closing null does.
  std::vector<const char*> many(2 * 100, "x\\x");
  many.push_back(nullptr);
  EXPECT_EQ(smoke_test(many.data(), 2.0f).get_count(), smoke_test::max_entries);
}

TEST_F(exception_report_test, a_program_that_faults_prints_the_framed_report_and_stops)
{
  const child_result child = run_in_child([] {
    static smoke_test smoke(smoke_test_levels, 2.0f);
    g_smoke_test = &smoke;
    console::os::set_error_handler(console::os::error_data_storage, processor_exception_handler);
    // A page mapped without access rights faults on the write, and volatile keeps the compiler
    // from dropping that write.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  });
  // Signal 0 with exit code 1 means the handler turned the fault into an ordinary exit.
  EXPECT_EQ(child.signal, 0);
  EXPECT_EQ(child.exit_code, 1);
  std::string report = "Exception type: UNRECOGNIZED\nLevel: M1origin\\origin_a\nCall Stack: ";
  for (int i = 0; i < 15; ++i)
    report += "\n 0";
  const std::string framed = mail("", report);
  ASSERT_GE(child.output.size(), framed.size());
  EXPECT_EQ(child.output.substr(0, framed.size()), framed);
  // The search starts where the frame ends, so the panic line has to follow the report.
  EXPECT_NE(child.output.find("PANIC main:", framed.size()), std::string::npos);
}

}
