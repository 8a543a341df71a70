// The files a matkit run works on, from the paths on its command line: a
// file as it is, a folder as its *.mat (or *.bmp) files in name order, and
// with --recursive the folders below it too.
#pragma once

#include <string>
#include <vector>

namespace matkit {

struct Job {
  std::string Source;
  std::string Target;    // empty where the command writes no file
  std::string Conflict;  // the earlier source with the same target, if any
};

struct JobList {
  std::vector<Job> Jobs;
  std::vector<std::string> Missing;  // paths that lead to nothing
};

struct JobRules {
  std::string Extension = ".mat";  // of the files a folder stands for, in any case
  std::string TargetExtension;     // empty: no targets
  std::string Output;              // folder for the targets; empty: beside each source
  bool Recursive = false;
};

JobList CollectJobs(const std::vector<std::string>& paths, const JobRules& rules);

// The name in the folder; the name alone when the folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);
// The path without its folder.
std::string BareName(const std::string& path);

// Makes the target's folder and the folders above it where they are missing;
// the system's error number, 0 when it is there.
int MakeFolderFor(const std::string& target);

}  // namespace matkit
