// Matching a file name against a search pattern the way the file search of
// the program's home platform does.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The ASCII letter in lower case; every other byte as it is.
inline char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name with its ASCII letters in lower case: a key equal for names that
// differ only in letter case.
inline std::string FoldedCase(std::string name) {
  for (char& c : name) c = FoldCase(c);
  return name;
}

// '*' matches any run of characters, also none; '?' exactly one character;
// letters match whatever their ASCII case. A pattern ending in ".*" also
// matches names without that extension, so "*.*" matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// True when the name holds a wildcard character: then it is a pattern to
// search with, not a name as spelled.
bool HoldsWildcard(const std::string& name);

}  // namespace platform
