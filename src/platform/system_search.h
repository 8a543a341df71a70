// What each system gives the search rules that are the same on both
// (search.cpp): its own directory search and its own notion of spelling.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/search.h"

namespace platform::system {

// The entries of the pattern's directory that match its last part, in no
// particular order.
std::vector<DirectoryEntry> SearchDirectory(const std::string& pattern);

// True when a name without wildcards is a file that is not a directory,
// spelled as the system spells names.
bool IsFileAsSpelled(const std::string& name);

// The name in the system's notation, from the home platform's ('\').
std::string NativePath(std::string name);

// The path of a file (or of the kind given) that the name leads to when
// letter case is ignored where the system itself does not ignore it; empty
// when there is none or the system ignores case anyway. Asked only after
// the name as spelled was found missing.
std::string LocateIgnoringCase(const std::string& path, EntryType kind = EntryType::File);

// The names in `directory` ("" for the working one, else ending in a
// separator) that equal `name` when ASCII case is ignored, or that the
// system takes for it, in any order; directories among them.
std::vector<std::string> NamesAlike(const std::string& directory, const std::string& name);

}  // namespace platform::system
