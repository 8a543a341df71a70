// Standard output: CR LF line ends, line by line on a terminal, 128-byte
// pieces to a pipe. The console runs in a child process whose standard
// output the test holds, and goes on only when the test says so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "corvane/standard_output_console.h"

namespace corvane {
namespace {

// Runs the steps in a child with standard output on OutputEnd; the child
// waits for Next before each step after the first, and flushes at its end.
class ConsoleChild {
 public:
  ConsoleChild(int outputEnd,
               const std::vector<std::function<void(StandardOutputConsole&)>>& steps) {
    if (::pipe(Go_) != 0) throw std::runtime_error("pipe");
    Pid_ = ::fork();
    if (Pid_ == 0) {
      ::dup2(outputEnd, STDOUT_FILENO);
      StandardOutputConsole console;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        char go;
        if (i > 0 && ::read(Go_[0], &go, 1) != 1) ::_exit(2);
        steps[i](console);
      }
      console.Flush();
      ::_exit(0);
    }
  }
  void Next() { ASSERT_EQ(::write(Go_[1], "g", 1), 1); }
  int Wait() {
    int status = 0;
    ::waitpid(Pid_, &status, 0);
    return status;
  }

 private:
  int Go_[2];
  pid_t Pid_;
};

// What arrives: up to five seconds for the Expected number of bytes, then
// a short while longer for any that should not come.
std::string Receive(int fd, std::size_t expected) {
  std::string text;
  for (;;) {
    pollfd poller{fd, POLLIN, 0};
    if (::poll(&poller, 1, text.size() < expected ? 5000 : 200) <= 0 ||
        (poller.revents & POLLIN) == 0) {
      break;
    }
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

TEST(StandardOutput, PipeGetsWholeBuffersOf128BytesAndTheRestAtTheEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string line(60, 'a');  // 62 bytes with CR LF
  ConsoleChild child(ends[1], {[&](StandardOutputConsole& c) { c.WriteLine(line); },
                               [&](StandardOutputConsole& c) {
                                 c.WriteLine(line);
                                 c.WriteLine(line);
                               },
                               [](StandardOutputConsole&) {}});
  ::close(ends[1]);
  EXPECT_EQ(Receive(ends[0], 0), "");  // one line waits in the buffer
  child.Next();
  const std::string all = line + "\r\n" + line + "\r\n" + line + "\r\n";
  EXPECT_EQ(Receive(ends[0], 128), all.substr(0, 128));
  child.Next();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(Receive(ends[0], all.size() - 128), all.substr(128));
  ::close(ends[0]);
}

TEST(StandardOutput, TerminalGetsEachLineWhenItIsComplete) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);  // bytes pass the terminal unchanged
  ::tcsetattr(slave, TCSANOW, &raw);
  ConsoleChild child(slave, {[](StandardOutputConsole& c) { c.WriteLine("first"); },
                             [](StandardOutputConsole& c) { c.WriteLine("second"); }});
  EXPECT_EQ(Receive(master, 7), "first\r\n");
  child.Next();
  EXPECT_EQ(Receive(master, 8), "second\r\n");
  EXPECT_EQ(child.Wait(), 0);
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace corvane
