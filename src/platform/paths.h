// Paths as this system writes them: taken apart, put together, and the
// folders they need made.
#pragma once

#include <optional>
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
// The path without its name's extension: "tex/wall.png" gives "tex/wall";
// a name without one ("wall", ".hidden") stays as it is.
std::string WithoutExtension(const std::string& path);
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

// `path` as reached from `folder`, both read as they are written (no link
// followed, "." and ".." taken as they read, a relative one from the working
// folder): its parts joined by '/', ".." where it climbs, "" for the folder
// itself; none where the two lie below different roots (drives).
std::optional<std::string> RelativePath(const std::string& folder, const std::string& path);

// The `relative` path ('/'-joined parts, ".." among them) read from
// `folder`, spelled as `folder` is and with this system's separator: each
// ".." takes away a name before it ("edit/" and "../tex/a" give "tex/a").
std::string FollowPath(const std::string& folder, const std::string& relative);

// Makes the path's folder and the folders above it where they are missing;
// the error number, 0 when it is there.
int MakeFolderFor(const std::string& path);

}  // namespace platform
