// The files written below a folder, as the system tells of them (inotify on
// Linux, ReadDirectoryChangesW on Windows), for a program that waits for an
// editor's saves. Where the system tells nothing of the folder (a network
// share, a file system in user space, no watch left), the folder is looked
// at once a second instead: Polled says so.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class FolderWatch {
 public:
  // Starts watching `folder` (with `recursive`, the folders below it too,
  // those made later among them); the files there now are not told.
  FolderWatch(const std::string& folder, bool recursive);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Whether the folder is looked at, and why ("a network share gives no
  // events"); empty where the system tells its changes.
  const std::string& Polled() const { return Polled_; }

  // The files written (or named by a rename) since the last call, each as
  // the folder's path joined to its path below it; waits up to `timeout`
  // for the first (negative: until one comes or an interrupt asks to stop),
  // and returns none when the time is up or a stop is asked.
  std::vector<std::string> Wait(std::chrono::milliseconds timeout);

  // What the system's side holds.
  struct Events;

 private:
  // The files of the folder and their stamps, for looking again.
  std::map<std::string, FileStamp> Scan() const;
  std::vector<std::string> Poll(std::chrono::milliseconds timeout);
  // Waits with `waitOnce` (true: the system told a change) in steps of at
  // most `step`, looking between them whether a stop was asked, up to
  // `timeout` (negative: no end); whether a change came.
  static bool WaitInSteps(std::chrono::milliseconds timeout, std::chrono::milliseconds step,
                          const std::function<bool(std::chrono::milliseconds)>& waitOnce);

  std::string Folder_;
  bool Recursive_;
  std::string Polled_;
  std::map<std::string, FileStamp> Seen_;  // when polled
  std::chrono::steady_clock::time_point NextScan_{};
  std::unique_ptr<Events> Events_;
};

}  // namespace platform
