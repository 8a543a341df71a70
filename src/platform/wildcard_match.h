// Matching a file name against a search pattern the way the file search of
// the program's home platform does.
#pragma once

#include <string>
#include <string_view>

#include "platform/case_folding.h"

namespace platform {

// '*' matches any run of characters, also none; '?' exactly one byte;
// letters match whatever their case (case_folding.h). A pattern ending in ".*" also
// matches names without that extension, so "*.*" matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when the name holds a wildcard character: then it is a pattern to
// search with, not a name as spelled.
bool HoldsWildcard(const std::string& name);

}  // namespace platform
