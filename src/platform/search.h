// Directory searches, the existence test and the lookup of names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

struct DirectoryEntry {
  std::string Name;  // bare name, without the directory part
  bool IsDirectory = false;
};

// Searches one directory for the names that match the pattern's last part
// ('*' any run, '?' one character, ASCII case ignored). The directory is the
// pattern's directory part, or the working directory. Sorted by bytes; a
// name without wildcards that exists as spelled is the only match.
std::vector<DirectoryEntry> FindFiles(const std::string& pattern);

// The existence test: the first match of a file search for the name is an
// entry that is not a directory. A name without wildcards is looked up as
// it is spelled, so a name found is a name that opens.
bool FileExists(const std::string& name);

// The first of the names, in the home platform's notation ('\' separates
// directories), that denotes a file: a name spelled exactly as on disk wins
// over all the others, then letters match whatever their case. Returns the
// path to open and sets `which` to the name's index; empty when none exists.
std::string LocateFile(const std::vector<std::string>& names, std::size_t& which);

// The folder `path` names, as spelled where it is there so, else with its
// parts matched whatever their letter case (Windows: as spelled); empty
// where there is none.
std::string LocateFolder(const std::string& path);

// The files beside `path` whose names equal its last part when ASCII letter
// case is ignored, each as the folder's part of `path` joined to the name on
// disk, in byte order: "TEX/WALL01.MAT" and "TEX/wall01.mat" for
// "TEX/Wall01.mat". Where the system takes names alike whatever their case
// (Windows), the one file there; empty when there is none.
std::vector<std::string> SpellingsOf(const std::string& path);

// True for a name that Windows takes for a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9), with or without an extension, in any case.
bool NamesWindowsDevice(const std::string& name);

// False for a bare file name that must never be looked up: one holding a
// directory separator (either '/' or '\\', whatever the system), and on
// Windows one holding ':' or naming a device (CON, AUX, COM1, ...).
bool IsPlainFileName(const std::string& name);

// False for a path the system would not make as spelled: on Windows one
// whose parts end in a dot or a space ("a ", "b..."; the system drops them)
// or name a device ("c\\NUL"). Everywhere else, true.
bool IsPathKeptAsSpelled(const std::string& path);

}  // namespace platform
