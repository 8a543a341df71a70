#include "platform/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

// The marks live in memory set aside before any interrupt: the handler
// reads them and calls unlink, and nothing that is unsafe in a handler.
constexpr int Marks = 512;
constexpr std::size_t MostPath = 4096;

enum State : int { Free, Taking, Marked };

struct Mark {
  std::atomic<int> Now{Free};
  char Path[MostPath];
};

Mark TheMarks[Marks];

static_assert(std::atomic<int>::is_always_lock_free);

void OnInterrupt(int signal) {
  for (Mark& mark : TheMarks) {
    if (mark.Now.load() == Marked) ::unlink(mark.Path);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void RemoveTemporariesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int MarkTemporary(const std::string& path) {
  if (path.size() >= MostPath) return -1;
  for (int i = 0; i < Marks; ++i) {
    int free = Free;
    if (!TheMarks[i].Now.compare_exchange_strong(free, Taking)) continue;
    std::memcpy(TheMarks[i].Path, path.c_str(), path.size() + 1);
    TheMarks[i].Now.store(Marked);
    return i;
  }
  return -1;
}

void UnmarkTemporary(int mark) {
  if (mark >= 0 && mark < Marks) TheMarks[mark].Now.store(Free);
}

}  // namespace platform
