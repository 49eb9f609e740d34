// Moving a result from a forked copy of a target back to it through a pipe. libFuzzer's
// timeout alarm interrupts these calls now and then: an interrupted call is made again,
// never taken for a failure.
#pragma once

#include <cerrno>
#include <cstddef>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fuzz_pipe
{
inline bool write_all(int fd, const char* bytes, std::size_t size)
{
  for (std::size_t done = 0; done < size;)
  {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// False when the pipe ends or fails before size bytes came.
inline bool read_all(int fd, char* bytes, std::size_t size)
{
  for (std::size_t done = 0; done < size;)
  {
    const ssize_t n = read(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits for the child; whether it exited with status 0.
inline bool child_succeeded(pid_t child)
{
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR)
      return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace fuzz_pipe
