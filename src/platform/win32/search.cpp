// The system's own file search: '*' and '?' and letter case as Windows
// matches them, over names in wide characters.
#include "platform/search.h"

#include <windows.h>

#include <algorithm>

#include "platform/paths.h"
#include "platform/system_search.h"
#include "platform/win32/text.h"

namespace platform {

std::string DirectoryPart(const std::string& pattern) {
  const std::size_t last = pattern.find_last_of("\\/:");
  return last == std::string::npos ? std::string() : pattern.substr(0, last + 1);
}

namespace system {

std::vector<DirectoryEntry> SearchDirectory(const std::string& pattern) {
  std::vector<DirectoryEntry> found;
  WIN32_FIND_DATAW data{};
  const HANDLE search = ::FindFirstFileW(win32::Wide(pattern).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::string name = win32::FromWide(data.cFileName);
    if (name == "." || name == "..") continue;
    found.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(search, &data));
  ::FindClose(search);
  return found;
}

bool IsFileAsSpelled(const std::string& name) {
  // The system's own search decides, as for a pattern.
  const std::vector<DirectoryEntry> found = SearchDirectory(name);
  return !found.empty() && !found.front().IsDirectory;
}

std::string NativePath(std::string name) { return name; }

// Names match whatever their case here: the exact pass has found them.
std::string LocateIgnoringCase(const std::string&, EntryType) { return {}; }

std::vector<std::string> NamesAlike(const std::string& directory, const std::string& name) {
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : SearchDirectory(directory + name)) {
    names.push_back(entry.Name);
  }
  return names;
}

}  // namespace system

bool IsPlainFileName(const std::string& name) {
  // ':' names a drive or a stream here.
  return name.find_first_of("/\\:") == std::string::npos && !NamesWindowsDevice(name);
}

bool IsPathKeptAsSpelled(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string part = path.substr(start, end - start);
    const bool drive = start == 0 && part.size() == 2 && part[1] == ':';
    if (!part.empty() && part != "." && part != ".." && !drive &&
        (part.back() == '.' || part.back() == ' ' || NamesWindowsDevice(part))) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace platform
