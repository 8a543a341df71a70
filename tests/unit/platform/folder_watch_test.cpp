// The saves a folder watch tells: files written and renamed into place, in
// folders made after it started too, only below it where recursive; and the
// same, a second later, where the folder tells no changes and is looked at.
#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "platform/posix/test_hooks.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using testing_support::TempDir;

// What the watch tells within `within`, as paths below the folder.
std::set<std::string> ToldWithin(FolderWatch& watch, const std::string& folder,
                                 milliseconds within) {
  std::set<std::string> told;
  const auto until = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < until) {
    for (const std::string& path : watch.Wait(milliseconds(50))) {
      told.insert(std::filesystem::relative(path, folder).generic_string());
    }
  }
  return told;
}

class FolderWatchTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    test_hooks::ChangesUntold = GetParam();
    Dir.MakeDirectory("edit/old");
  }
  void TearDown() override { test_hooks::ChangesUntold = false; }

  milliseconds Within() const { return milliseconds(GetParam() ? 2500 : 400); }

  TempDir Dir;
};

TEST_P(FolderWatchTest, WritesAndRenamesAreToldWhereRecursive) {
  const std::string folder = (Dir.Path() / "edit").string();
  FolderWatch watch(folder, true);
  EXPECT_EQ(watch.Polled().empty(), !GetParam()) << watch.Polled();
  Dir.Write("edit/a.png", {1});
  Dir.Write("edit/old/b.png", {2});
  Dir.Write("edit/.saving", {3});
  std::filesystem::rename(Dir.Path() / "edit/.saving", Dir.Path() / "edit/old/c.png");
  std::set<std::string> told = ToldWithin(watch, folder, Within());
  EXPECT_TRUE(told.contains("a.png") && told.contains("old/b.png") && told.contains("old/c.png"))
      << ::testing::PrintToString(told);
  // A folder made since, and what is written in it.
  Dir.MakeDirectory("edit/new");
  // (Given a moment: a watch hears of a new folder before it watches it.)
  ToldWithin(watch, folder, milliseconds(100));
  Dir.Write("edit/new/d.png", {4});
  Dir.Write("edit/a.png", {1, 5});  // saved again
  told = ToldWithin(watch, folder, Within());
  EXPECT_TRUE(told.contains("new/d.png") && told.contains("a.png"))
      << ::testing::PrintToString(told);
  EXPECT_FALSE(told.contains("old/b.png"));  // as it was
}

TEST_P(FolderWatchTest, OnlyTheFolderItselfWhereNotRecursive) {
  const std::string folder = (Dir.Path() / "edit").string();
  FolderWatch watch(folder, false);
  Dir.Write("edit/old/b.png", {2});
  Dir.Write("edit/a.png", {1});
  EXPECT_EQ(ToldWithin(watch, folder, Within()), std::set<std::string>{"a.png"});
  EXPECT_TRUE(watch.Wait(milliseconds(0)).empty());
}

INSTANTIATE_TEST_SUITE_P(ToldAndLookedAt, FolderWatchTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "LookedAt" : "Told"; });

}  // namespace
}  // namespace platform
