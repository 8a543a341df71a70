/*
 * Turns the paths of a command line into a list of jobs, and holds the path helpers for their
 * targets. CollectJobs sorts the paths by type: a missing one is set aside, a file becomes a job,
 * a folder is searched by the Collector. The Collector remembers the targets handed out, over all
 * paths, so that two sources meeting at one target are noticed before anything is written.
 */
#include "matkit/job_list.h"

#include <map>

#include "platform/platform.h"

namespace matkit {

namespace {

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == platform::PathSeparator);
}

// The name with its extension replaced: "wall.mat" gives "wall.bmp", and a
// name without one ("wall", ".hidden") gets the extension added.
std::string WithExtension(const std::string& bareName, const std::string& extension) {
  // The last dot counts: "a.b.mat" keeps "a.b" as its stem.
  const std::size_t dot = bareName.rfind('.');
  const std::size_t stem = dot == std::string::npos || dot == 0 ? bareName.size() : dot;
  return bareName.substr(0, stem) + extension;
}

// One Collector must serve the whole list, as conflicts are found through the targets it has seen.
class Collector {
 public:
  explicit Collector(const JobRules& rules) : Rules_(rules) {}

  // A source and the folder, below the output folder, its target goes to.
  void Add(const std::string& source, const std::string& mirrored) {
    Job job{source, {}, {}};
    if (!Rules_.TargetExtension.empty()) {
      const std::string bare = BareName(source);
      // Given the folder textures and the output out, textures/stone/wall.mat goes to
      // out/stone/wall.bmp. Without an output folder mirrored is not used and the target lies
      // beside its source.
      const std::string folder = Rules_.Output.empty() ? platform::DirectoryPart(source)
                                                       : JoinPath(Rules_.Output, mirrored);
      job.Target = JoinPath(folder, WithExtension(bare, Rules_.TargetExtension));
      // emplace keeps the first source for a target. A later one stays in the list, marked with
      // that first source as its conflict.
      const auto [earlier, fresh] = Targets_.emplace(platform::FileNameKey(job.Target), source);
      if (!fresh) job.Conflict = earlier->second;
    }
    List.Jobs.push_back(std::move(job));
  }

  void AddFolder(const std::string& folder, const std::string& mirrored) {
    for (const platform::DirectoryEntry& entry :
         platform::FindFiles(JoinPath(folder, "*" + Rules_.Extension))) {
      if (!entry.IsDirectory) Add(JoinPath(folder, entry.Name), mirrored);
    }
    if (!Rules_.Recursive) return;
    // A second search is needed because the first asks for names with the extension, which
    // subfolders need not have.
    for (const platform::DirectoryEntry& entry : platform::FindFiles(JoinPath(folder, "*"))) {
      if (entry.IsDirectory)
        AddFolder(JoinPath(folder, entry.Name), JoinPath(mirrored, entry.Name));
    }
  }

  JobList List;

 private:
  // Held by reference, so the rules must outlive the collector.
  const JobRules& Rules_;
  std::map<std::string, std::string> Targets_;
};

}  // namespace

JobList CollectJobs(const std::vector<std::string>& paths, const JobRules& rules) {
  Collector collector(rules);
  for (const std::string& path : paths) {
    switch (platform::TypeOf(path)) {
      case platform::EntryType::Missing:
        collector.List.Missing.push_back(path);
        break;
      case platform::EntryType::File:
        // A file named outright is taken whatever its extension; the extension filters just what
        // is found in folders.
        collector.Add(path, "");
        break;
      case platform::EntryType::Directory:
        collector.AddFolder(path, "");
        break;
    }
  }
  // A member of a local object is not moved on return by itself, so without std::move the list
  // would be copied.
  return std::move(collector.List);
}

// Works from the outside in: for "a/b/c.bmp" the call for "a/b" makes "a" first, then "a/b" is
// made. The trailing separator is stripped before the recursion because the folder's own name has
// to be the last part, or the call would not get any shorter. The first error ends the chain and
// is returned.
int MakeFolderFor(const std::string& target) {
  std::string folder = platform::DirectoryPart(target);
  if (folder.empty() || platform::TypeOf(folder) == platform::EntryType::Directory) return 0;
  while (EndsInSeparator(folder) && folder.size() > 1) folder.pop_back();
  if (const int error = MakeFolderFor(folder)) return error;
  return platform::MakeDirectory(folder);
}

// An empty folder gives the name alone, so that a relative path does not turn into one from the
// root.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return EndsInSeparator(folder) ? folder + name : folder + platform::PathSeparator + name;
}

// DirectoryPart includes the closing separator: for "a/wall.mat" it is 2 characters long, and
// "wall.mat" is left.
std::string BareName(const std::string& path) {
  return path.substr(platform::DirectoryPart(path).size());
}

}  // namespace matkit
