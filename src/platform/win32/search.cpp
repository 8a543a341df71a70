// The system's own file search: '*' and '?' and letter case as Windows
// matches them, over names in wide characters.
#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/platform.h"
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
std::string LocateIgnoringCase(const std::string&) { return {}; }

}  // namespace system

namespace {

// Names the system takes for devices, with or without an extension.
bool NamesDevice(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  constexpr std::array<std::string_view, 4> Plain{"CON", "PRN", "AUX", "NUL"};
  if (std::find(Plain.begin(), Plain.end(), stem) != Plain.end()) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  // ':' names a drive or a stream here.
  return name.find_first_of("/\\:") == std::string::npos && !NamesDevice(name);
}

}  // namespace platform
