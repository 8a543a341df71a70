// The search rules that are the same on both systems, on top of each one's
// own directory search.
#include "platform/search.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_search.h"
#include "platform/text.h"
#include "platform/wildcard_match.h"

namespace platform {

std::vector<DirectoryEntry> FindFiles(const std::string& pattern) {
  // The same folder gives the same run, whatever order the file system
  // keeps: the names in the order of their bytes as standard output shows
  // them (on Windows, the order that the system's own narrow names had).
  std::vector<std::pair<std::string, DirectoryEntry>> shown;
  for (DirectoryEntry& entry : system::SearchDirectory(pattern)) {
    shown.emplace_back(OutputText(entry.Name), std::move(entry));
  }
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.Name < b.second.Name;
  });
  std::vector<DirectoryEntry> found;
  found.reserve(shown.size());
  for (auto& entry : shown) found.push_back(std::move(entry.second));
  return found;
}

bool FileExists(const std::string& name) {
  // A name without wildcards is looked up as it is spelled, so a name found
  // is a name that opens.
  if (!HoldsWildcard(name)) return system::IsFileAsSpelled(name);
  const std::vector<DirectoryEntry> found = FindFiles(name);
  return !found.empty() && !found.front().IsDirectory;
}

std::string LocateFile(const std::vector<std::string>& names, std::size_t& which) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(system::NativePath(name));
  // A name spelled exactly as on disk wins over all the others.
  for (which = 0; which < paths.size(); ++which) {
    if (FileExists(paths[which])) return paths[which];
  }
  for (which = 0; which < paths.size(); ++which) {
    if (paths[which].empty() || HoldsWildcard(paths[which])) continue;
    std::string found = system::LocateIgnoringCase(paths[which]);
    if (!found.empty()) return found;
  }
  return {};
}

std::string LocateFolder(const std::string& path) {
  std::string native = system::NativePath(path);
  while (native.size() > 1 && native.back() == PathSeparator) native.pop_back();
  if (native.empty() || TypeOf(native) == EntryType::Directory)
    return native.empty() ? "." : native;
  if (HoldsWildcard(native)) return {};
  return system::LocateIgnoringCase(native, EntryType::Directory);
}

std::vector<std::string> SpellingsOf(const std::string& path) {
  const std::string native = system::NativePath(path);
  const std::string folder = DirectoryPart(native);
  const std::string name = native.substr(folder.size());
  std::vector<std::string> files;
  if (name.empty() || HoldsWildcard(name)) return files;
  for (const std::string& alike : system::NamesAlike(folder, name)) {
    if (TypeOf(folder + alike) == EntryType::File) files.push_back(folder + alike);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool NamesWindowsDevice(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  constexpr std::array<std::string_view, 4> Plain{"CON", "PRN", "AUX", "NUL"};
  if (std::find(Plain.begin(), Plain.end(), stem) != Plain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace platform
