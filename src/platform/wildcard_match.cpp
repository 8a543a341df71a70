#include "platform/wildcard_match.h"

#include <cstddef>

namespace platform {

namespace {

// Greedy matching of folded names that only ever backtracks to the last
// '*', so its cost stays within pattern length times name length.
bool MatchPlain(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starPattern = std::string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::string_view::npos) {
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
  const std::string foldedPattern = FoldedCase(pattern);
  const std::string foldedName = FoldedCase(name);
  const std::string_view folded = foldedPattern;
  if (MatchPlain(folded, foldedName)) return true;
  constexpr std::string_view AnyExtension = ".*";
  return folded.size() > AnyExtension.size() && folded.ends_with(AnyExtension) &&
         MatchPlain(folded.substr(0, folded.size() - AnyExtension.size()), foldedName);
}

bool HoldsWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

}  // namespace platform
