#include "platform/paths.h"

#include <vector>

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
  // The missing folders, the innermost first. A folder with nothing above it
  // of its own ("Q:", "/") ends the walk up: it is made or not as it is.
  std::vector<std::string> missing;
  for (std::string folder = DirectoryPart(path);
       !folder.empty() && TypeOf(folder) != EntryType::Directory;) {
    while (EndsInSeparator(folder) && folder.size() > 1) folder.pop_back();
    missing.push_back(folder);
    const std::string above = DirectoryPart(folder);
    if (above.size() >= folder.size()) break;
    folder = above;
  }
  // Made from the outermost in; where one cannot be made, those made before
  // it are removed again: a failure leaves no folder behind.
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    if (const int error = MakeDirectory(*folder)) {
      for (auto made = folder; made != missing.rbegin();) RemoveFolder(*--made);
      return error;
    }
  }
  return 0;
}

}  // namespace platform
