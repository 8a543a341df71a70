// ReadDirectoryChangesW on the folder, its subtree where recursive.
#include "platform/folder_watch.h"

#include <windows.h>

#include <algorithm>

#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/win32/text.h"

namespace platform {

struct FolderWatch::Events {
  HANDLE Folder = INVALID_HANDLE_VALUE;
  HANDLE Done = nullptr;
  OVERLAPPED Reading{};
  alignas(DWORD) unsigned char Buffer[64 * 1024];
  bool Recursive = false;

  bool Read() {
    Reading = {};
    Reading.hEvent = Done;
    return ::ReadDirectoryChangesW(Folder, Buffer, sizeof Buffer, Recursive ? TRUE : FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                       FILE_NOTIFY_CHANGE_SIZE,
                                   nullptr, &Reading, nullptr) != FALSE;
  }
};

FolderWatch::FolderWatch(const std::string& folder, bool recursive)
    : Folder_(folder), Recursive_(recursive), Events_(std::make_unique<Events>()) {
  Events_->Recursive = recursive;
  Events_->Folder =
      ::CreateFileW(win32::Wide(folder.empty() ? "." : folder).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  Events_->Done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const bool told = Events_->Folder != INVALID_HANDLE_VALUE && Events_->Done && Events_->Read();
  // Wine's server hears of a folder below only once the program has looked
  // into it (Windows needs no walk): each is looked into once.
  if (told && recursive) static_cast<void>(Scan());
  if (!told) {
    // Some shares answer ERROR_INVALID_FUNCTION: they tell no changes.
    Polled_ = "the folder tells no changes (a network share?)";
    if (Events_->Folder != INVALID_HANDLE_VALUE) ::CloseHandle(Events_->Folder);
    if (Events_->Done) ::CloseHandle(Events_->Done);
    Events_.reset();
    Seen_ = Scan();
  }
}

FolderWatch::~FolderWatch() {
  if (!Events_) return;
  ::CancelIoEx(Events_->Folder, &Events_->Reading);
  DWORD ignored = 0;
  ::GetOverlappedResult(Events_->Folder, &Events_->Reading, &ignored, TRUE);
  ::CloseHandle(Events_->Folder);
  ::CloseHandle(Events_->Done);
}

std::vector<std::string> FolderWatch::Wait(std::chrono::milliseconds timeout) {
  if (!Events_) return Poll(timeout);
  std::vector<std::string> written;
  // The console's Ctrl+C comes on a thread of its own: the wait looks for
  // the stop it asks a few times a second.
  const bool told = WaitInSteps(timeout, std::chrono::milliseconds(250), [&](auto wait) {
    return ::WaitForSingleObject(Events_->Done, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
  });
  if (!told) return written;
  DWORD length = 0;
  const bool read = ::GetOverlappedResult(Events_->Folder, &Events_->Reading, &length, FALSE);
  ::ResetEvent(Events_->Done);
  for (DWORD at = 0; read && length > 0;) {
    FILE_NOTIFY_INFORMATION change{};
    std::copy_n(Events_->Buffer + at, sizeof change, reinterpret_cast<unsigned char*>(&change));
    const auto* name = reinterpret_cast<const wchar_t*>(
        Events_->Buffer + at + offsetof(FILE_NOTIFY_INFORMATION, FileName));
    if (change.Action == FILE_ACTION_ADDED || change.Action == FILE_ACTION_MODIFIED ||
        change.Action == FILE_ACTION_RENAMED_NEW_NAME) {
      const std::string path =
          JoinPath(Folder_, win32::FromWide(std::wstring_view(name, change.FileNameLength / 2)));
      if (TypeOf(path) == EntryType::File) written.push_back(path);
    }
    if (change.NextEntryOffset == 0) break;
    at += change.NextEntryOffset;
  }
  Events_->Read();
  return written;
}

}  // namespace platform
