#include "fuzz/fuzz_pipe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include <signal.h>
#include <unistd.h>

namespace {

// The write end on which the alarm handler acknowledges each alarm.
int acknowledgements = -1;

void acknowledge(int)
{
  const char byte = 1;
  if (write(acknowledgements, &byte, 1) != 1)
    _exit(3);
}

// Whether the process sleeps in a call, as its state in /proc says.
bool sleeping(pid_t process)
{
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(") ");
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

}

TEST(fuzz_pipe, a_transfer_and_its_wait_go_on_through_the_alarms_that_interrupt_them)
{
  // Installed without SA_RESTART, as libFuzzer's timeout alarm is: an alarm that comes
  // while a call waits makes it fail with EINTR.
  struct sigaction on_alarm = {}, before = {};
  on_alarm.sa_handler = acknowledge;
  sigemptyset(&on_alarm.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &on_alarm, &before), 0);
  int data[2], acks[2];
  ASSERT_EQ(pipe(data), 0);
  ASSERT_EQ(pipe(acks), 0);
  acknowledgements = acks[1];
  std::string payload(100000, '\0');  // more than a pipe holds, so the reader waits between parts
  for (std::size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<char>(i * 31);
  const pid_t parent = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Alarms the parent each time it waits in a call, first for the data, then (after
    // sending it) for this process's end.
    close(data[0]);
    close(acks[1]);  // so that a parent gone before its acknowledgement ends the wait for it
    const auto alarm_waiting_parent = [&](int alarms) {
      for (int i = 0; i < alarms; ++i) {
        while (!sleeping(parent))
          if (getppid() != parent)
            _exit(4);  // the parent gave up and ended
        char byte;
        if (kill(parent, SIGALRM) != 0 || !fuzz_pipe::read_all(acks[0], &byte, 1))
          _exit(2);
      }
    };
    alarm_waiting_parent(5);
    const bool sent = fuzz_pipe::write_all(data[1], payload.data(), payload.size());
    close(data[1]);
    alarm_waiting_parent(3);
    _exit(sent ? 0 : 1);
  }
  close(data[1]);
  std::string got(payload.size(), '\0');
  EXPECT_TRUE(fuzz_pipe::read_all(data[0], got.data(), got.size()));
  EXPECT_TRUE(got == payload);
  // Closed before the wait: a child still writing ends instead of waiting on a full pipe.
  close(data[0]);
  EXPECT_TRUE(fuzz_pipe::child_succeeded(child));
  close(acks[0]);
  close(acks[1]);
  sigaction(SIGALRM, &before, nullptr);
}
