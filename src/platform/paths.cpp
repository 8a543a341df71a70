#include "platform/paths.h"

#include "platform/files.h"

namespace platform {

namespace {

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == PathSeparator);
}

}  // namespace

std::string BareName(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return EndsInSeparator(folder) ? folder + name : folder + PathSeparator + name;
}

std::string WithoutCurrentFolder(std::string folder) {
  while (folder.size() >= 2 && folder[0] == '.' &&
         (folder[1] == '/' || folder[1] == PathSeparator)) {
    folder.erase(0, 2);
  }
  return folder;
}

int MakeFolderFor(const std::string& path) {
  std::string folder = DirectoryPart(path);
  if (folder.empty() || TypeOf(folder) == EntryType::Directory) return 0;
  while (EndsInSeparator(folder) && folder.size() > 1) folder.pop_back();
  // A folder that has no folder above it of its own ("Q:", "/") is made or
  // not as it is: the walk up ends there.
  if (DirectoryPart(folder).size() < folder.size()) {
    if (const int error = MakeFolderFor(folder)) return error;
  }
  return MakeDirectory(folder);
}

}  // namespace platform
