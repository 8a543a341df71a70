#include "platform/case_folding.h"

#include <gtest/gtest.h>

#include "platform/wildcard_match.h"

namespace platform {
namespace {

// Names alike or apart as a disk that ignores case takes them: one
// character to one, no locale; bytes that are not UTF-8 as they stand.
TEST(CaseFolding, NamesAreAlikeAsCaseBlindDisksTakeThem) {
  const struct {
    const char* A;
    const char* B;
    bool Alike;
  } cases[] = {
      {"WALL.MAT", "wall.mat", true},
      {"W\xC3\x84ND.MAT", "w\xC3\xA4nd.mat", true},                    // WÄND, wänd
      {"\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC", true},  // ДОМ, дом
      {"\xCE\xA3", "\xCF\x82", true},                                  // Σ, ς
      {"\xE1\xBA\x9E", "\xC3\x9F", true},                              // ẞ, ß
      {"\xE2\x84\xAA", "k", true},                                     // the Kelvin sign
      {"\xC3\x9F", "ss", false},                                       // ß and SS apart
      {"\xC4\xB0", "i", false},                                        // İ: no simple folding
      {"\xE1\x8E\xA0", "\xEA\xAD\xB0", true},                          // Cherokee Ꭰ, ꭰ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},                  // Deseret, 4 bytes
      {"caf\xC9", "caf\xE9", false},  // Latin-1 bytes: not UTF-8, never folded
      {"\xC3", "\xC3", true},         // cut short
      {"\xC1\x81", "A", false},       // overlong
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldedCase(c.A) == FoldedCase(c.B), c.Alike) << c.A << " ~ " << c.B;
    EXPECT_EQ(WildcardMatch(c.A, c.B), c.Alike) << c.A << " ~ " << c.B;
  }
  EXPECT_EQ(FoldedCase("caf\xC9 \xC3 x"), "caf\xC9 \xC3 x");
  EXPECT_TRUE(WildcardMatch("*.MAT", "w\xC3\xA4nd.mat"));
}

}  // namespace
}  // namespace platform
