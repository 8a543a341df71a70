// The directory search and the lookup of names that ignores letter case,
// which the system's own names do not.
#include "platform/search.h"

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/posix/directory_index.h"
#include "platform/system_search.h"
#include "platform/wildcard_match.h"

namespace platform {

namespace {

constexpr char Separator = '/';

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// Entries of `directory` ("" for the working one) whose names `accept` takes.
std::vector<DirectoryEntry> ScanDirectory(const std::string& directory,
                                          const std::function<bool(const std::string&)>& accept) {
  std::vector<DirectoryEntry> found;
  std::unique_ptr<DIR, DirectoryCloser> stream(
      ::opendir(directory.empty() ? "." : directory.c_str()));
  if (!stream) return found;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || !accept(name)) continue;
    // The entry's type where the directory tells it; links and the rest are looked at.
    const EntryType kind = entry->d_type == DT_REG   ? EntryType::File
                           : entry->d_type == DT_DIR ? EntryType::Directory
                                                     : TypeOf(directory + name);
    if (kind != EntryType::Missing) found.push_back({name, kind == EntryType::Directory});
  }
  return found;
}

// Depth-first over the spellings of each path component: `prefix` is the
// part already found, `rest` what is still to be found below it, its last
// part of the kind `lastKind`. `asGiven`: the prefix is spelled as the path
// was given, whose exact spelling the caller has found missing already.
std::string LocateBelow(const std::string& prefix, const std::string& rest, bool asGiven,
                        EntryType lastKind) {
  const std::size_t separator = rest.find(Separator);
  const bool last = separator == std::string::npos;
  const std::string component = rest.substr(0, separator);
  const std::string remainder = last ? std::string() : rest.substr(separator + 1);
  const EntryType wanted = last ? lastKind : EntryType::Directory;

  // The exact spelling first, then the others in byte order.
  std::vector<std::string> spellings;
  if (!(last && asGiven) && TypeOf(prefix + component) == wanted) spellings.push_back(component);
  for (const std::string& name : posix::NamesIgnoringCase(prefix, component)) {
    if (name != component && TypeOf(prefix + name) == wanted) spellings.push_back(name);
  }
  for (const std::string& spelling : spellings) {
    if (last) return prefix + spelling;
    std::string found = LocateBelow(prefix + spelling + Separator, remainder,
                                    asGiven && spelling == component, lastKind);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

std::string DirectoryPart(const std::string& pattern) {
  const std::size_t last = pattern.rfind(Separator);
  return last == std::string::npos ? std::string() : pattern.substr(0, last + 1);
}

namespace system {

std::vector<DirectoryEntry> SearchDirectory(const std::string& pattern) {
  const std::string directory = DirectoryPart(pattern);
  const std::string namePattern = pattern.substr(directory.size());
  if (namePattern.empty()) return {};
  // A name without wildcards that exists as spelled is the only match.
  if (!HoldsWildcard(namePattern)) {
    const EntryType kind = TypeOf(pattern);
    if (kind != EntryType::Missing) return {{namePattern, kind == EntryType::Directory}};
  }
  return ScanDirectory(directory,
                       [&](const std::string& name) { return WildcardMatch(namePattern, name); });
}

bool IsFileAsSpelled(const std::string& name) { return TypeOf(name) == EntryType::File; }

std::string NativePath(std::string name) {
  std::replace(name.begin(), name.end(), '\\', Separator);
  return name;
}

std::string LocateIgnoringCase(const std::string& path, EntryType kind) {
  return path.front() == Separator
             ? LocateBelow(std::string(1, Separator), path.substr(1), true, kind)
             : LocateBelow("", path, true, kind);
}

std::vector<std::string> NamesAlike(const std::string& directory, const std::string& name) {
  return posix::NamesIgnoringCase(directory, name);
}

}  // namespace system

bool IsPlainFileName(const std::string& name) {
  // A backslash is no separator here, but the names come from files made
  // where it is.
  return name.find_first_of("/\\") == std::string::npos;
}

bool IsPathKeptAsSpelled(const std::string&) { return true; }

}  // namespace platform
