// inotify: a watch a folder, the folders made below one watched when told.
#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/posix/test_hooks.h"
#include "platform/search.h"

namespace platform {

namespace {

constexpr std::uint32_t FileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
constexpr std::uint32_t FolderEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

// File systems whose changes made elsewhere inotify never hears of.
std::string Unheard(const std::string& folder) {
  if (CORVANE_TEST_SETTING(ChangesUntold, false)) return "a test tells no changes";
  struct statfs system {};
  if (::statfs(folder.c_str(), &system) != 0) return {};
  switch (static_cast<unsigned long>(system.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
      return "a network share tells no changes";
    case 0x65735546:  // FUSE
      return "a file system in user space tells no changes";
    case 0x01021997:  // 9P
      return "a 9P share tells no changes";
    default:
      return {};
  }
}

}  // namespace

struct FolderWatch::Events {
  int Descriptor = -1;
  std::map<int, std::string> Folders;  // by watch
  bool Recursive = false;

  // Watches `folder` (and, where recursive, those below it); an error
  // number where the system refused one.
  int Add(const std::string& folder) {
    const int watch = ::inotify_add_watch(Descriptor, folder.c_str(),
                                          FileEvents | (Recursive ? FolderEvents : 0u));
    if (watch < 0) return errno;
    Folders[watch] = folder;
    if (!Recursive) return 0;
    for (const DirectoryEntry& entry : FindFiles(JoinPath(folder, "*"))) {
      const std::string path = JoinPath(folder, entry.Name);
      if (entry.IsDirectory && entry.Name != "." && entry.Name != ".." && !IsSymbolicLink(path)) {
        if (const int error = Add(path)) return error;
      }
    }
    return 0;
  }
};

FolderWatch::FolderWatch(const std::string& folder, bool recursive)
    : Folder_(folder), Recursive_(recursive), Events_(std::make_unique<Events>()) {
  Polled_ = Unheard(folder);
  if (Polled_.empty()) {
    Events_->Descriptor = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Events_->Recursive = recursive;
    const int error = Events_->Descriptor < 0 ? errno : Events_->Add(folder);
    if (error == ENOSPC) {
      Polled_ = "the system's inotify watches are all taken";
    } else if (error != 0) {
      Polled_ = std::string("inotify refuses it: ") + std::strerror(error);
    }
  }
  if (!Polled_.empty()) {
    if (Events_->Descriptor >= 0) ::close(Events_->Descriptor);
    Events_.reset();
    Seen_ = Scan();
  }
}

FolderWatch::~FolderWatch() {
  if (Events_ && Events_->Descriptor >= 0) ::close(Events_->Descriptor);
}

std::vector<std::string> FolderWatch::Wait(std::chrono::milliseconds timeout) {
  if (!Events_) return Poll(timeout);
  std::vector<std::string> written;
  // poll() returns early on a signal (EINTR) whatever SA_RESTART says; an
  // interrupt just before it is seen within half a second.
  const bool told = WaitInSteps(timeout, std::chrono::milliseconds(500), [&](auto wait) {
    pollfd waiting{Events_->Descriptor, POLLIN, 0};
    return ::poll(&waiting, 1, static_cast<int>(wait.count())) > 0;
  });
  if (!told) return written;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t length = ::read(Events_->Descriptor, buffer, sizeof buffer);
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + static_cast<ssize_t>(sizeof event);
      at += static_cast<ssize_t>(sizeof event + event.len);
      const auto folder = Events_->Folders.find(event.wd);
      if (folder == Events_->Folders.end() || event.len == 0) continue;
      const std::string path = JoinPath(folder->second, name);
      if ((event.mask & IN_ISDIR) != 0) {
        if (Recursive_) Events_->Add(path);  // a folder made: its files told from now on
      } else if ((event.mask & FileEvents) != 0) {
        written.push_back(path);
      }
    }
  }
  return written;
}

}  // namespace platform
