#include "platform/paths.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace platform {

namespace {

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == PathSeparator);
}

bool IsSeparator(char c) { return c == '/' || c == PathSeparator; }

// The length of the root an absolute path starts with ("/", "C:\\",
// "\\\\server\\share\\"); 0 for a relative one.
std::size_t RootLength(const std::string& path) {
  if constexpr (IsWindows) {
    if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) return 3;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
      std::size_t end = path.find_first_of("/\\", 2);
      if (end != std::string::npos) end = path.find_first_of("/\\", end + 1);
      return end == std::string::npos ? path.size() : end + 1;
    }
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// The parts of `path` from `from` on, read onto `parts`: "." dropped, ".."
// taking away the name before it. A ".." with no name before it climbs
// above where the path starts, and is kept where `climbs`; else it is
// dropped (above a root is the root).
void ReadParts(const std::string& path, std::size_t from, bool climbs,
               std::vector<std::string>& parts) {
  for (std::size_t start = from; start < path.size();) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string part = path.substr(start, end - start);
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part == ".." ? climbs : !part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
}

// An absolute path as its root and the parts below it, "." and ".." read.
struct ReadPath {
  std::string Root;
  std::vector<std::string> Parts;
};

ReadPath ReadAbsolute(const std::string& path) {
  const std::string whole = RootLength(path) == 0 ? JoinPath(WorkingFolder(), path) : path;
  const std::size_t root = RootLength(whole);
  ReadPath read{whole.substr(0, root), {}};
  ReadParts(whole, root, false, read.Parts);
  return read;
}

}  // namespace

std::optional<std::string> RelativePath(const std::string& folder, const std::string& path) {
  const ReadPath from = ReadAbsolute(folder);
  const ReadPath to = ReadAbsolute(path);
  if (FileNameKey(from.Root) != FileNameKey(to.Root)) return std::nullopt;
  std::size_t shared = 0;
  while (shared < from.Parts.size() && shared < to.Parts.size() &&
         FileNameKey(from.Parts[shared]) == FileNameKey(to.Parts[shared])) {
    ++shared;
  }
  std::string relative;
  const auto add = [&](const std::string& part) {
    relative += (relative.empty() ? "" : "/") + part;
  };
  for (std::size_t i = shared; i < from.Parts.size(); ++i) add("..");
  for (std::size_t i = shared; i < to.Parts.size(); ++i) add(to.Parts[i]);
  return relative;
}

std::string FollowPath(const std::string& folder, const std::string& relative) {
  const std::size_t root = RootLength(folder);
  std::vector<std::string> parts;
  ReadParts(folder, root, root == 0, parts);
  ReadParts(relative, 0, root == 0, parts);
  std::string path = folder.substr(0, root);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    path += (i == 0 ? "" : std::string(1, PathSeparator)) + parts[i];
  }
  return path;
}

std::vector<std::string> FoldersAbove(const std::string& folder) {
  const std::size_t root = RootLength(folder);
  // The parts below the root, read: "a/./b/../" is "a/"; ".." left at the
  // start of a relative path climbs above the working folder.
  std::vector<std::string> parts;
  ReadParts(folder, root, root == 0, parts);
  const auto names = std::find_if(parts.begin(), parts.end(),
                                  [](const std::string& part) { return part != ".."; });
  std::size_t climbs = static_cast<std::size_t>(names - parts.begin());
  parts.erase(parts.begin(), names);
  const std::string up = std::string("..") + PathSeparator;
  const auto spelled = [&] {
    std::string path = folder.substr(0, root);
    for (std::size_t i = 0; i < climbs; ++i) path += up;
    for (const std::string& part : parts) path += part + PathSeparator;
    return path;
  };
  std::vector<std::string> above;
  const std::size_t highest = root == 0 ? WorkingFolderDepth() : 0;
  while (!parts.empty() || climbs < highest) {
    if (!parts.empty()) {
      parts.pop_back();
    } else {
      ++climbs;
    }
    above.push_back(spelled());
  }
  return above;
}

std::string BareName(const std::string& path) { return path.substr(DirectoryPart(path).size()); }

std::string WithoutExtension(const std::string& path) {
  const std::size_t folder = DirectoryPart(path).size();
  const std::size_t dot = path.rfind('.');
  return dot == std::string::npos || dot <= folder ? path : path.substr(0, dot);
}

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
