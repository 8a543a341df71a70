/*
 * Matches names in two tries: the whole pattern first, then, if that fails and the pattern ends in
 * ".*", the pattern without that ending, so "a*.*" takes "abc".
 */
#include "platform/wildcard_match.h"

#include <cstddef>

namespace platform {

namespace {

// Greedy matching that only ever backtracks to the last '*', so its cost
// stays within pattern length times name length.
bool MatchPlain(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
      // The last star takes one more byte and matching resumes behind it: with "*ab" on "aab", 'b'
      // fails against the second 'a', so the star takes the first 'a' and "ab" matches the rest.
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (MatchPlain(pattern, name)) return true;
  constexpr std::string_view AnyExtension = ".*";
  return pattern.size() > AnyExtension.size() && pattern.ends_with(AnyExtension) &&
         MatchPlain(pattern.substr(0, pattern.size() - AnyExtension.size()), name);
}

bool HoldsWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

}  // namespace platform
