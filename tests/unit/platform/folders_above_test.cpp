// The folders above a folder, spelled as it is, up to the root: the places
// a palette file is looked for above a texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"

namespace {

// `/` in the cases, the system's separator in the answers.
std::string Native(std::string path) {
  for (char& c : path) c = c == '/' ? platform::PathSeparator : c;
  return path;
}

TEST(FoldersAbove, ClimbAsTheFolderIsSpelledUpToTheRoot) {
  // Above the working folder, as many ".." as it lies below the root.
  std::vector<std::string> climbs;
  std::string up;
  for (std::size_t i = 0; i < platform::WorkingFolderDepth(); ++i) {
    up += Native("../");
    climbs.push_back(up);
  }
  ASSERT_FALSE(climbs.empty()) << "the tests run below the root";
  const auto then = [&](std::vector<std::string> first) {
    first.insert(first.end(), climbs.begin(), climbs.end());
    return first;
  };
  const std::vector<std::string> fromParent(climbs.begin() + 1, climbs.end());
  const struct {
    std::string Folder;
    std::vector<std::string> Above;
  } cases[] = {
      {"", climbs},
      {"a/b/", then({Native("a/"), ""})},
      {"a/./b/../c/", then({Native("a/"), ""})},
      {"../", fromParent},
      {"a/../../", fromParent},
      {"./a/", then({""})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FoldersAbove(Native(c.Folder)), c.Above) << c.Folder;
  }
  if (!platform::IsWindows) {
    EXPECT_EQ(platform::FoldersAbove("/x/y/"), (std::vector<std::string>{"/x/", "/"}));
    EXPECT_EQ(platform::FoldersAbove("/"), std::vector<std::string>{});
  }
}

}  // namespace
