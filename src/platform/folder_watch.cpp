#include "platform/folder_watch.h"

#include <algorithm>
#include <thread>

#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/search.h"

namespace platform {

namespace {

constexpr std::chrono::milliseconds PollEvery{1000};
// How often a wait that cannot be woken by an interrupt looks whether one
// asked to stop.
constexpr std::chrono::milliseconds StopLookedFor{100};

void ScanInto(const std::string& folder, bool recursive, std::map<std::string, FileStamp>& files) {
  for (const DirectoryEntry& entry : FindFiles(JoinPath(folder, "*"))) {
    if (entry.Name == "." || entry.Name == "..") continue;
    const std::string path = JoinPath(folder, entry.Name);
    if (entry.IsDirectory) {
      if (recursive && !IsSymbolicLink(path)) ScanInto(path, true, files);
      continue;
    }
    FileStamp stamp;
    if (StampOf(path, stamp)) files[path] = stamp;
  }
}

}  // namespace

std::map<std::string, FileStamp> FolderWatch::Scan() const {
  std::map<std::string, FileStamp> files;
  ScanInto(Folder_, Recursive_, files);
  return files;
}

bool FolderWatch::WaitInSteps(std::chrono::milliseconds timeout, std::chrono::milliseconds step,
                              const std::function<bool(std::chrono::milliseconds)>& waitOnce) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    if (StopAsked()) return false;
    auto wait = step;
    if (timeout.count() >= 0) {
      wait = std::min(wait,
                      std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()));
      if (wait.count() < 0) return false;
    }
    if (waitOnce(wait)) return true;
  }
}

std::vector<std::string> FolderWatch::Poll(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + timeout;
  for (;;) {
    if (Clock::now() >= NextScan_) {
      NextScan_ = Clock::now() + PollEvery;
      std::map<std::string, FileStamp> now = Scan();
      std::vector<std::string> changed;
      for (const auto& [path, stamp] : now) {
        const auto before = Seen_.find(path);
        if (before == Seen_.end() || !(before->second == stamp)) changed.push_back(path);
      }
      Seen_ = std::move(now);
      if (!changed.empty()) return changed;
    }
    // Slept in short steps, so that a stop asked is seen at once.
    const Clock::time_point wake = timeout.count() >= 0 ? std::min(NextScan_, until) : NextScan_;
    // (Never a negative time: that would wait with no end.)
    const auto left = std::max(std::chrono::milliseconds(0),
                               std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()));
    WaitInSteps(left, StopLookedFor, [](std::chrono::milliseconds step) {
      std::this_thread::sleep_for(step);
      return false;
    });
    if (StopAsked()) return {};
    if (timeout.count() >= 0 && Clock::now() >= until) return {};
  }
}

}  // namespace platform
