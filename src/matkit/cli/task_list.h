// The files a matkit run works on, from the paths on its command line: a
// file as it is, a folder as its *.mat (or *.bmp and *.png) files in name
// order, and with --recursive the folders below it too.
#pragma once

#include <string>
#include <vector>

namespace matkit {

struct FileTask {
  std::string Source;
  std::string Target;    // empty where the command writes no file
  std::string Conflict;  // the earlier source with the same target, if any
  std::string Root;      // the PATH argument it was found under (a file's: its folder)
};

// A path of the command line that yields no file, and why.
struct UnusablePath {
  std::string Path;
  std::string Reason;  // "no such file or folder", "holds no MAT files; 240 in ..."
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
};

TaskList CollectTasks(const std::vector<std::string>& paths, const TaskRules& rules);

}  // namespace matkit
