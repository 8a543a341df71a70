// The files a conversion works on and the targets it writes: the sources
// that WalkSources finds, each with the target it writes.
#pragma once

#include <string>
#include <vector>

#include "matkit/run/source_walk.h"

namespace matkit {

struct FileTask {
  std::string Source;
  std::string Target;    // empty where the command writes no file
  std::string Conflict;  // the earlier source with the same target, if any
  // Files already there that differ from the target's name only in letter
  // case, where more than one does: which is meant is not known.
  std::vector<std::string> Alike;
  // With NewestWins: the older sources of the same target, not converted,
  // and one as new as this one, which leaves the choice to the user.
  std::vector<std::string> PassedOver;
  std::string EquallyNew;  // or one of the two is dated ahead of the clock
  bool Preferred = false;  // the source is of the kind --prefer asks for, not the newest
};

struct TaskList {
  std::vector<FileTask> Tasks;
  std::vector<UnusablePath> Unusable;        // a usage error: the run does nothing
  std::vector<std::string> LinksPassedOver;  // links to folders met on the way, not followed
};

struct TaskRules {
  std::vector<std::string> Extensions{".mat"};  // of the files a folder stands for, in any case
  std::string TargetExtension;                  // empty: no targets
  std::string Output;                           // folder for the targets; empty: beside each source
  bool Recursive = false;
  // Several sources of one target (wall.bmp and wall.png): the one written
  // last is taken, not a conflict.
  bool NewestWins = false;
};

// A target is named as the pack names its files: a file there whose name
// differs only in letter case (WALL01.MAT for wall01.mat) is the target,
// under its own name; a new one has its source's name with the extension
// spelled as the other files of its kind there spell theirs (.MAT in a
// folder of *.MAT files), else in lower case. Targets are the same target
// whatever their letter case.
TaskList CollectTasks(const std::vector<std::string>& paths, const TaskRules& rules);

}  // namespace matkit
