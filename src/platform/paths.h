// Paths as this system writes them: taken apart, put together, and the
// folders they need made.
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {

// The separator this system writes between directories.
inline constexpr char PathSeparator = IsWindows ? '\\' : '/';

// The path's directory part, up to and including its last separator (on
// Windows also a drive's ':'); empty when it has none.
std::string DirectoryPart(const std::string& path);
// The path without its directory part.
std::string BareName(const std::string& path);
// The name in the folder; the name alone when the folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);
// The folder without leading "./" parts: "./tex/" is "tex/", "./" is "".
std::string WithoutCurrentFolder(std::string folder);

// The folders above `folder` ("" for the working one, else ending in a
// separator), nearest first, up to the root of its file system, each ending
// in a separator and spelled as `folder` is: "a/b/" gives "a/", "", "../",
// "../../" ... up to the root; "/x/y/" gives "/x/", "/". "." and ".." parts
// of `folder` are taken as they read.
std::vector<std::string> FoldersAbove(const std::string& folder);

// Makes the path's folder and the folders above it where they are missing;
// the error number, 0 when it is there.
int MakeFolderFor(const std::string& path);

}  // namespace platform
