#include "platform/interrupts.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/win32/text.h"

namespace platform {

namespace {

// Windows calls the handler on a thread of its own: it may take the locks
// and remove the files as any thread would. It takes the one of
// InterruptsHeld for good, so that no file is named after it.
std::mutex Lock;
std::mutex Naming;
std::vector<std::wstring> Marked;  // an empty one: a free mark

// Whether a run takes the first interrupt as a request to stop, and whether
// one has asked it. A console closed ends the program whatever the handler
// does, soon after: it is never a request.
std::atomic<bool> Stoppable{false};
std::atomic<bool> Asked{false};

// The status a program ended by Ctrl+C has.
constexpr UINT EndedByControlC = 0xC000013A;

BOOL WINAPI OnInterrupt(DWORD event) {
  bool none = false;
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && Stoppable.load() &&
      Asked.compare_exchange_strong(none, true)) {
    return TRUE;
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    Naming.lock();
    const std::lock_guard<std::mutex> held(Lock);
    for (const std::wstring& path : Marked) {
      if (!path.empty()) ::DeleteFileW(path.c_str());
    }
  }
  return FALSE;  // then the system's own handler ends the program
}

}  // namespace

void RemoveTemporariesOnInterrupt() { ::SetConsoleCtrlHandler(OnInterrupt, TRUE); }

int MarkTemporary(const std::string& path) {
  const std::lock_guard<std::mutex> held(Lock);
  std::wstring wide = win32::Wide(path);
  for (std::size_t i = 0; i < Marked.size(); ++i) {
    if (Marked[i].empty()) {
      Marked[i] = std::move(wide);
      return static_cast<int>(i);
    }
  }
  Marked.push_back(std::move(wide));
  return static_cast<int>(Marked.size() - 1);
}

InterruptsHeld::InterruptsHeld() { Naming.lock(); }

InterruptsHeld::~InterruptsHeld() { Naming.unlock(); }

void UnmarkTemporary(int mark) {
  const std::lock_guard<std::mutex> held(Lock);
  if (mark >= 0 && static_cast<std::size_t>(mark) < Marked.size()) {
    Marked[static_cast<std::size_t>(mark)].clear();
  }
}

void TakeInterruptsAsStops() { Stoppable.store(true); }

bool StopAsked() { return Asked.load(); }

void EndIfStopAsked() {
  if (Asked.load()) ::ExitProcess(EndedByControlC);
}

}  // namespace platform
