// matkit's lines reach a pipe in pieces of 64 KiB as they come, not only
// when the program ends: a reader of a long listing sees it grow.
#include "matkit/run/messages.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace matkit {
namespace {

// The bytes that arrive within the time, at most `most`.
std::size_t Arrived(int fd, std::size_t most) {
  std::size_t arrived = 0;
  char buffer[4096];
  while (arrived < most) {
    pollfd poller{fd, POLLIN, 0};
    if (::poll(&poller, 1, 5000) <= 0 || (poller.revents & POLLIN) == 0) break;
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    arrived += static_cast<std::size_t>(got);
  }
  return arrived;
}

TEST(Messages, APipeGetsTheLinesIn64KiBPiecesBeforeTheEnd) {
  int output[2];
  int go[2];
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::close(output[0]);
    {
      Messages messages;
      // 70 KiB of lines, then a wait for the test before the end.
      for (int i = 0; i < 70; ++i) messages.Result(std::string(1023, 'x'));
      char byte;
      if (::read(go[0], &byte, 1) != 1) ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(output[1]);
  const std::size_t before = Arrived(output[0], 64 * 1024);
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  const std::size_t after = Arrived(output[0], 70 * 1024);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(before, 64u * 1024);
  EXPECT_EQ(before + after, 70u * 1024);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace matkit
