/*
 * Checks that fatal host signals are routed to the registered error handlers. Each signal is
 * raised in a child process, because the handlers end the process, and the exit code tells the
 * parent which handler ran.
 */
#include "console/os.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

// Exits with 40 plus the error number it was called for.
void exit_with_error(unsigned short error, void*)
{
  // _exit may be called from a signal handler, unlike exit. Only the low eight bits of the code
  // reach the parent, so the sum has to stay below 256.
  _exit(40 + error);
}

TEST(os_errors, the_host_fatal_signals_reach_the_handlers_of_their_error_numbers)
{
  struct row { int host_signal; unsigned short error; };
  for (row r : {row{SIGSEGV, console::os::error_data_storage}, row{SIGBUS, console::os::error_machine_check},
                row{SIGILL, console::os::error_program}, row{SIGFPE, console::os::error_floating_point}}) {
    const child_result child = run_in_child([&] {
      console::os::set_error_handler(r.error, exit_with_error);
      raise(r.host_signal);
    });
    EXPECT_EQ(child.exit_code, 40 + r.error) << "signal " << r.host_signal;
  }
}

TEST(os_errors, a_removed_handler_gives_the_signal_back_to_the_handler_before_it)
{
  const child_result child = run_in_child([] {
    struct sigaction before{};
    before.sa_handler = [](int) { _exit(77); };
    // Installed before the error handler, so that removing that one has an earlier action to
    // restore.
    sigaction(SIGFPE, &before, nullptr);
    console::os::set_error_handler(console::os::error_floating_point, exit_with_error);
    console::os::set_error_handler(console::os::error_floating_point, nullptr);
    raise(SIGFPE);
  });
  EXPECT_EQ(child.exit_code, 77);
  EXPECT_EQ(console::os::get_error_handler(console::os::error_floating_point), nullptr);
}
}
