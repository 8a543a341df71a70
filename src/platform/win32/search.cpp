// The system's own file search: '*' and '?' and letter case as Windows
// matches them.
#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/platform.h"
#include "platform/win32/text.h"

namespace platform {

std::string DirectoryPart(const std::string& pattern) {
  const std::size_t last = pattern.find_last_of("\\/:");
  return last == std::string::npos ? std::string() : pattern.substr(0, last + 1);
}

std::vector<DirectoryEntry> FindFiles(const std::string& pattern) {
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
  // The same folder gives the same run, whatever order the file system
  // keeps: the names in the order of their bytes as the ANSI code page
  // shows them, the order the system's own narrow names would have.
  std::vector<std::pair<std::string, DirectoryEntry>> shown;
  for (DirectoryEntry& entry : found) shown.emplace_back(OutputText(entry.Name), std::move(entry));
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second.Name < b.second.Name;
  });
  found.clear();
  for (auto& [text, entry] : shown) found.push_back(std::move(entry));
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
