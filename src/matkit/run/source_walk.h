// The files a matkit run reads, from the paths on its command line: a file
// as it is, a folder as its files of the extensions (any letter case) in
// name order, and with `recursive` the folders below it too, each once.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace matkit {

// A path of the command line that yields no file, and why.
struct UnusablePath {
  std::string Path;
  std::string Reason;  // "no such file or folder", "holds no MAT files; 240 in ..."
};

struct SourceWalk {
  std::vector<UnusablePath> Unusable;        // a usage error: the run does nothing
  std::vector<std::string> LinksPassedOver;  // links to folders met on the way, not followed
};

// Each file found, in the walk's order: its path, and its folder below the
// folder named (empty there, and for a file named). Handed over as found,
// so that a run of many files holds them once, in the caller's list.
using FoundFile = std::function<void(std::string source, const std::string& below)>;

// A link to a folder met on the way is not followed, as find, cp -r and
// grep -r do not follow one: a pack's `extra -> ../mygame/textures` leads no
// run out of its PATH (one named on the command line is followed).
SourceWalk WalkSources(const std::vector<std::string>& paths,
                       const std::vector<std::string>& extensions, bool recursive,
                       const FoundFile& found);

}  // namespace matkit
