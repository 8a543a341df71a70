#include "matkit/run/source_walk.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"

namespace matkit {

namespace {

// The files of a folder with any of the extensions, in name order.
std::vector<platform::DirectoryEntry> FilesOf(const std::string& folder,
                                              const std::vector<std::string>& extensions) {
  std::vector<platform::DirectoryEntry> files;
  for (const std::string& extension : extensions) {
    for (platform::DirectoryEntry& entry :
         platform::FindFiles(platform::JoinPath(folder, "*" + extension))) {
      if (!entry.IsDirectory) files.push_back(std::move(entry));
    }
  }
  std::sort(files.begin(), files.end(),
            [](const auto& one, const auto& other) { return one.Name < other.Name; });
  return files;
}

// "MAT", "BMP or PNG": the kinds of files of the extensions.
std::string KindsOf(const std::vector<std::string>& extensions) {
  std::string kinds;
  for (const std::string& extension : extensions) {
    if (!kinds.empty()) kinds += " or ";
    for (const char c : extension.substr(1)) {
      kinds += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return kinds;
}

class Walker {
 public:
  Walker(const std::vector<std::string>& extensions, bool recursive, const FoundFile& found)
      : Extensions_(extensions), Recursive_(recursive), Found_(found) {}

  void Add(std::string source, const std::string& below) {
    ++Count_;
    Found_(std::move(source), below);
  }

  // A folder named on the command line, and below it what AddFolder takes;
  // one that yields no file is a mistake of the command line, said with the
  // files its subfolders hold when it is not walked into.
  void AddTree(const std::string& folder) {
    Visited_.clear();
    const std::size_t before = Count_;
    AddFolder(folder, "");
    if (Count_ > before) return;
    std::string reason = "holds no " + KindsOf(Extensions_) + " files";
    if (!Recursive_) {
      Visited_.clear();
      if (const std::size_t below = CountBelow(folder)) {
        reason += "; " + std::to_string(below) + " in its subfolders: add -r";
      }
    }
    Walk.Unusable.push_back({folder, reason});
  }

  SourceWalk Walk;

 private:
  // The files of the extensions in the folders below `folder`.
  std::size_t CountBelow(const std::string& folder) {
    platform::FileIdentity identity;
    if (platform::IdentityOf(folder, identity) && !Visited_.insert(identity).second) return 0;
    std::size_t count = 0;
    for (const platform::DirectoryEntry& entry :
         platform::FindFiles(platform::JoinPath(folder, "*"))) {
      const std::string below = platform::JoinPath(folder, entry.Name);
      if (!entry.IsDirectory || platform::IsSymbolicLink(below)) continue;
      count += FilesOf(below, Extensions_).size() + CountBelow(below);
    }
    return count;
  }

  // Its files of the extensions (the search passes over a link that leads
  // nowhere), and when recursive the folders below it, each one once.
  void AddFolder(const std::string& folder, const std::string& below) {
    platform::FileIdentity identity;
    if (platform::IdentityOf(folder, identity) && !Visited_.insert(identity).second) return;
    for (const platform::DirectoryEntry& entry : FilesOf(folder, Extensions_)) {
      Add(platform::JoinPath(folder, entry.Name), below);
    }
    if (!Recursive_) return;
    for (const platform::DirectoryEntry& entry :
         platform::FindFiles(platform::JoinPath(folder, "*"))) {
      if (!entry.IsDirectory) continue;
      const std::string inside = platform::JoinPath(folder, entry.Name);
      if (platform::IsSymbolicLink(inside)) {
        Walk.LinksPassedOver.push_back(inside);
        continue;
      }
      AddFolder(inside, platform::JoinPath(below, entry.Name));
    }
  }

  const std::vector<std::string>& Extensions_;
  const bool Recursive_;
  const FoundFile& Found_;
  std::size_t Count_ = 0;  // files found
  std::set<platform::FileIdentity> Visited_;
};

}  // namespace

SourceWalk WalkSources(const std::vector<std::string>& paths,
                       const std::vector<std::string>& extensions, bool recursive,
                       const FoundFile& found) {
  Walker walker(extensions, recursive, found);
  for (const std::string& path : paths) {
    switch (platform::TypeOf(path)) {
      case platform::EntryType::Missing:
        walker.Walk.Unusable.push_back({path, "no such file or folder"});
        break;
      case platform::EntryType::File:
        walker.Add(path, "");
        break;
      case platform::EntryType::Directory:
        walker.AddTree(path);
        break;
    }
  }
  return std::move(walker.Walk);
}

}  // namespace matkit
