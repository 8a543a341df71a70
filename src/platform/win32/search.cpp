// The system's own file search: '*' and '?' and letter case as Windows
// matches them.
#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/platform.h"

namespace platform {

std::string DirectoryPart(const std::string& pattern) {
  const std::size_t last = pattern.find_last_of("\\/:");
  return last == std::string::npos ? std::string() : pattern.substr(0, last + 1);
}

std::vector<DirectoryEntry> FindFiles(const std::string& pattern) {
  std::vector<DirectoryEntry> found;
  WIN32_FIND_DATAA data{};
  const HANDLE search = ::FindFirstFileA(pattern.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    found.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileA(search, &data));
  ::FindClose(search);
  // The same folder gives the same run, whatever order the file system keeps.
  std::sort(found.begin(), found.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.Name < b.Name; });
  return found;
}

bool FileExists(const std::string& name) {
  const std::vector<DirectoryEntry> found = FindFiles(name);
  return !found.empty() && !found.front().IsDirectory;
}

std::string LocateFile(const std::vector<std::string>& names, std::size_t& which) {
  // Names match whatever their case here: the first that exists is the one.
  for (which = 0; which < names.size(); ++which) {
    if (FileExists(names[which])) return names[which];
  }
  return {};
}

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
