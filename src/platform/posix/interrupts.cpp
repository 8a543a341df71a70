#include "platform/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

// The marks live in memory set aside before any interrupt, made with the
// first mark (a run that makes no temporary takes none of it): the handler
// reads them and calls unlink, and nothing that is unsafe in a handler.
constexpr int Marks = 512;
constexpr std::size_t MostPath = 4096;

enum State : int { Free, Taking, Marked };

struct Mark {
  std::atomic<int> Now{Free};
  char Path[MostPath];
};

std::atomic<Mark*> TheMarks{nullptr};  // kept until the process ends

// The threads inside an InterruptsHeld, and whether an interrupt has come:
// each is read after the other is written, so that one of the two sees the
// other (a thread counts itself in, then looks; the handler says so, then
// waits for the count to fall).
std::atomic<int> Holding{0};
std::atomic<bool> Ending{false};

// Whether a run takes the first interrupt as a request to stop, and the
// signal that asked it (0: none).
std::atomic<bool> Stoppable{false};
std::atomic<int> Asked{0};

constexpr int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t InterruptSet() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : InterruptSignals) sigaddset(&signals, signal);
  return signals;
}

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Mark*>::is_always_lock_free);

Mark* MarksMade() {
  if (Mark* marks = TheMarks.load()) return marks;
  Mark* made = new Mark[Marks];
  Mark* earlier = nullptr;
  if (TheMarks.compare_exchange_strong(earlier, made)) return made;
  delete[] made;
  return earlier;
}

void OnInterrupt(int signal) {
  int none = 0;
  if (Stoppable.load() && Asked.compare_exchange_strong(none, signal)) return;
  // It runs on a thread that holds none (they block these signals).
  Ending.store(true);
  while (Holding.load() != 0) {
    const timespec pause{0, 100000};
    ::nanosleep(&pause, nullptr);
  }
  if (Mark* marks = TheMarks.load()) {
    for (int i = 0; i < Marks; ++i) {
      if (marks[i].Now.load() == Marked) ::unlink(marks[i].Path);
    }
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

}  // namespace

void RemoveTemporariesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  // A request to stop lets the reads and writes under way go on.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : InterruptSignals) ::sigaction(signal, &action, nullptr);
}

int MarkTemporary(const std::string& path) {
  if (path.size() >= MostPath) return -1;
  Mark* marks = MarksMade();
  for (int i = 0; i < Marks; ++i) {
    int free = Free;
    if (!marks[i].Now.compare_exchange_strong(free, Taking)) continue;
    std::memcpy(marks[i].Path, path.c_str(), path.size() + 1);
    marks[i].Now.store(Marked);
    return i;
  }
  return -1;
}

void UnmarkTemporary(int mark) {
  Mark* marks = TheMarks.load();
  if (marks != nullptr && mark >= 0 && mark < Marks) marks[mark].Now.store(Free);
}

namespace {
thread_local sigset_t SavedMask;  // the mask of the thread's InterruptsHeld
}  // namespace

InterruptsHeld::InterruptsHeld() {
  const sigset_t signals = InterruptSet();
  ::pthread_sigmask(SIG_BLOCK, &signals, &SavedMask);
  Holding.fetch_add(1);
  if (Ending.load()) {
    // The interrupt's handler waits for no thread that came in after it.
    Holding.fetch_sub(1);
    for (;;) ::pause();
  }
}

InterruptsHeld::~InterruptsHeld() {
  Holding.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &SavedMask, nullptr);
}

void TakeInterruptsAsStops() { Stoppable.store(true); }

bool StopAsked() { return Asked.load() != 0; }

void EndIfStopAsked() {
  if (const int signal = Asked.load()) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
  }
}

}  // namespace platform
