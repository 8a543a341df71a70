#include "matkit/run/edit_watch.h"

#include <algorithm>
#include <map>
#include <optional>

#include "matkit/run/save_settling.h"
#include "platform/case_folding.h"
#include "platform/folder_watch.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "support/file_digest.h"

namespace matkit {

namespace {

bool IsImage(const std::string& path, const std::vector<std::string>& extensions) {
  const std::string name = platform::BareName(path);
  if (IsEditorsTemporary(name)) return false;
  return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& extension) {
    return platform::EndsInAnyCase(name, extension);
  });
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int WatchEdits(const EditWatch& watch, const BringBack& bring, const std::function<void()>& after,
               Messages& messages) {
  platform::TakeInterruptsAsStops();
  platform::FolderWatch folder(watch.Folder, watch.Recursive);
  if (!folder.Polled().empty()) {
    messages.Note(watch.Folder + ": " + folder.Polled() + ": looked at once a second");
  }
  messages.Note("watching " + watch.Folder + " (Ctrl+C ends)");
  SaveSettling settling(watch.Quiet);
  // What each image held when it was last brought back.
  std::map<std::string, support::FileDigest> brought;
  std::size_t broughtBack = 0;
  std::size_t failed = 0;
  while (!platform::StopAsked()) {
    const auto now = SaveSettling::Clock::now();
    const std::optional<SaveSettling::Clock::duration> next = settling.NextIn(now);
    const auto wait =
        next ? std::chrono::ceil<std::chrono::milliseconds>(*next) : std::chrono::milliseconds(-1);
    for (const std::string& path : folder.Wait(wait)) {
      if (IsImage(path, watch.Extensions)) settling.Written(path, SaveSettling::Clock::now());
    }
    bool any = false;
    for (const std::string& path : settling.Settled(SaveSettling::Clock::now())) {
      if (platform::StopAsked()) break;
      const std::optional<support::FileDigest> digest = support::DigestOfFile(path);
      if (!digest) continue;  // gone again, or unreadable: a later save is told
      const auto before = brought.find(path);
      if (before != brought.end() && before->second.Size == digest->Size &&
          before->second.Sha256 == digest->Sha256) {
        continue;  // saved again as it was
      }
      // (A save that failed is tried again when saved again as it was.)
      if (bring(path)) {
        ++broughtBack;
        brought[path] = *digest;
      } else {
        ++failed;
        brought.erase(path);
      }
      messages.Flush();
      any = true;
    }
    if (any && after) after();
  }
  messages.Summary(
      "watch ended: " + Counted(broughtBack, "save brought back", "saves brought back") +
      (failed > 0 ? ", " + std::to_string(failed) + " failed" : ""));
  return failed == 0 ? 0 : 1;
}

}  // namespace matkit
