#include "matkit/run/task_list.h"

#include <map>
#include <set>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "platform/wildcard_match.h"

namespace matkit {

namespace {

// The name with its extension replaced: "wall.mat" gives "wall.bmp", and a
// name without one ("wall", ".hidden") gets the extension added.
std::string WithExtension(const std::string& bareName, const std::string& extension) {
  return platform::WithoutExtension(bareName) + extension;
}

class Collector {
 public:
  explicit Collector(const TaskRules& rules) : Rules_(rules) {}

  // A source, and the folder below the output folder its target goes to.
  void Add(std::string source, const std::string& mirrored) {
    FileTask task{std::move(source), {}, {}, {}, {}, {}};
    if (Rules_.TargetExtension.empty()) {
      List.Tasks.push_back(std::move(task));
      return;
    }
    const std::string folder = Rules_.Output.empty() ? platform::DirectoryPart(task.Source)
                                                     : platform::JoinPath(Rules_.Output, mirrored);
    NameTarget(task, folder);
    const std::string key =
        platform::FileNameKey(folder) + platform::FoldedCase(platform::BareName(task.Target));
    const auto [earlier, fresh] = Targets_.emplace(key, List.Tasks.size());
    if (fresh) {
      List.Tasks.push_back(std::move(task));
    } else if (Rules_.NewestWins) {
      TakeNewest(List.Tasks[earlier->second], std::move(task));
    } else {
      task.Conflict = List.Tasks[earlier->second].Source;
      List.Tasks.push_back(std::move(task));
    }
  }

  // The target of `task` in `folder`: the file there of its name in any
  // letter case, else a new name.
  void NameTarget(FileTask& task, const std::string& folder) {
    const std::string bare = platform::BareName(task.Source);
    const std::string named =
        platform::JoinPath(folder, WithExtension(bare, Rules_.TargetExtension));
    // (A folder a run will make holds none: asked once, not once a file.)
    std::vector<std::string> there =
        FolderThere(folder) ? platform::SpellingsOf(named) : std::vector<std::string>();
    if (there.size() == 1) {
      task.Target = std::move(there.front());
      return;
    }
    if (there.size() > 1) task.Alike = std::move(there);
    task.Target = platform::JoinPath(folder, WithExtension(bare, ExtensionIn(folder)));
  }

  bool FolderThere(const std::string& folder) {
    const auto known = Folders_.find(folder);
    if (known != Folders_.end()) return known->second;
    return Folders_.emplace(folder, platform::TypeOf(folder) == platform::EntryType::Directory)
        .first->second;
  }

  // The target extension as the files of its kind in `folder` spell it,
  // where they all spell it alike; else as the rules do.
  const std::string& ExtensionIn(const std::string& folder) {
    const auto known = Extensions_.find(folder);
    if (known != Extensions_.end()) return known->second;
    const std::string& wanted = Rules_.TargetExtension;
    std::set<std::string> spellings;
    for (const platform::DirectoryEntry& entry :
         platform::FindFiles(platform::JoinPath(folder, "*" + wanted))) {
      if (!entry.IsDirectory)
        spellings.insert(entry.Name.substr(entry.Name.size() - wanted.size()));
    }
    return Extensions_.emplace(folder, spellings.size() == 1 ? *spellings.begin() : wanted)
        .first->second;
  }

  // Of two sources of one target, the one written last is converted; one as
  // new as the other is refused with it, and so is one dated ahead of the
  // clock, whose time tells nothing.
  static void TakeNewest(FileTask& kept, FileTask other) {
    std::int64_t keptTime = 0;
    std::int64_t otherTime = 0;
    platform::ModificationTime(kept.Source, keptTime);
    platform::ModificationTime(other.Source, otherTime);
    if (platform::TimeIsAhead(keptTime) || platform::TimeIsAhead(otherTime)) {
      kept.PassedOver.push_back(other.Source);
      if (kept.EquallyNew.empty()) kept.EquallyNew = other.Source;
      return;
    }
    if (otherTime > keptTime) {
      other.PassedOver = std::move(kept.PassedOver);
      other.PassedOver.push_back(kept.Source);
      kept = std::move(other);
    } else {
      kept.PassedOver.push_back(other.Source);
      if (otherTime == keptTime && kept.EquallyNew.empty()) kept.EquallyNew = other.Source;
    }
  }

  TaskList List;

 private:
  const TaskRules& Rules_;
  std::map<std::string, std::size_t> Targets_;     // each target's task, by its key
  std::map<std::string, std::string> Extensions_;  // the target extension, by folder
  std::map<std::string, bool> Folders_;            // whether each target folder is there
};

}  // namespace

TaskList CollectTasks(const std::vector<std::string>& paths, const TaskRules& rules) {
  Collector collector(rules);
  // An output folder the system would make under another name is refused
  // before anything is made.
  if (!rules.Output.empty() && !platform::IsPathKeptAsSpelled(rules.Output)) {
    collector.List.Unusable.push_back(
        {rules.Output,
         "no folder this system makes as spelled (a part ends in a dot or a "
         "space, or names a device)"});
  }
  SourceWalk walk = WalkSources(paths, rules.Extensions, rules.Recursive,
                                [&](std::string source, const std::string& below) {
                                  collector.Add(std::move(source), below);
                                });
  for (UnusablePath& unusable : walk.Unusable)
    collector.List.Unusable.push_back(std::move(unusable));
  collector.List.LinksPassedOver = std::move(walk.LinksPassedOver);
  return std::move(collector.List);
}

}  // namespace matkit
