#include "platform/wildcard_match.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(WildcardMatch, PatternsAsTheFileSearchMatchesThem) {
  const struct {
    const char* Pattern;
    const char* Name;
    bool Matches;
  } cases[] = {
      {"*.mat", "wall.mat", true},      {"*.mat", "WALL.MAT", true},
      {"*.mat", "wall.mat.bak", false}, {"*", "anything", true},
      {"*.*", "readme", true},          {"*.*", "a.b", true},
      {"?.mat", "a.mat", true},         {"?.mat", "ab.mat", false},
      {"a*b*c", "aXXbYYc", true},       {"a*b*c", "aXXbYY", false},
      {"wall", "Wall", true},           {"wall", "wall2", false},
      {"*a", "aaaaaaaaaaaaaab", false}, {"tex?.*", "tex1", true},
      {"tex?.*", "tex", false},         {".*", ".hidden", true},
      {"*.bmp", ".mat", false},         {"**x", "x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WildcardMatch(c.Pattern, c.Name), c.Matches) << c.Pattern << " ~ " << c.Name;
  }
}

}  // namespace
}  // namespace platform
