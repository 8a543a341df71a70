// The list of files a run works on, and their targets.
#include "matkit/run/task_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace matkit {
namespace {

using testing_support::TempDir;

class TaskListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.mat", "A.MAT", "c.bmp", ".mat", "sub/d.mat", "sub/deeper/e.mat"}) {
      std::filesystem::create_directories((Dir.Path() / name).parent_path());
      Dir.Write(name, {1});
    }
    Dir.MakeDirectory("folder.mat");
  }

  // Each task as "source > target", the paths below the folder.
  std::vector<std::string> Listed(const TaskList& list) {
    std::vector<std::string> shown;
    const std::string prefix = Dir.Path().string() + "/";
    auto below = [&](const std::string& path) {
      return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
    };
    for (const FileTask& task : list.Tasks) {
      shown.push_back(below(task.Source) + " > " + below(task.Target) +
                      (task.Conflict.empty() ? "" : " (from " + below(task.Conflict) + ")"));
    }
    return shown;
  }

  TempDir Dir;
};

TEST_F(TaskListTest, AFolderStandsForItsFilesOfTheExtensionInNameOrder) {
  const TaskList list = CollectTasks({Dir.Path().string()}, {{".mat"}, ".bmp", "", false});
  // Any letter case; a name that is only the extension keeps it and gets
  // the target's; a folder of such a name is passed over.
  EXPECT_EQ(Listed(list),
            (std::vector<std::string>{".mat > .mat.bmp", "A.MAT > A.bmp", "b.mat > b.bmp"}));
  EXPECT_TRUE(list.Unusable.empty());
}

TEST_F(TaskListTest, RecursiveRunsMirrorTheFoldersBelowTheOutput) {
  const TaskList list = CollectTasks({Dir / "sub"}, {{".mat"}, ".bmp", Dir / "out", true});
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"sub/d.mat > out/d.bmp",
                                                    "sub/deeper/e.mat > out/deeper/e.bmp"}));
}

TEST_F(TaskListTest, ATargetTwoSourcesShareNamesTheFirstAndMissingPathsAreListed) {
  Dir.Write("b.MAT", {1});
  const TaskList list = CollectTasks({Dir / "b.mat", Dir / "none", Dir / "b.MAT"},
                                     {{".mat"}, ".bmp", Dir / "o", false});
  EXPECT_EQ(Listed(list),
            (std::vector<std::string>{"b.mat > o/b.bmp", "b.MAT > o/b.bmp (from b.mat)"}));
  ASSERT_EQ(list.Unusable.size(), 1u);
  EXPECT_EQ(list.Unusable[0].Path, Dir / "none");
  EXPECT_EQ(list.Unusable[0].Reason, "no such file or folder");
}

// A link to a folder met on the way is not followed, whether it leads to a
// folder above (no loop) or elsewhere (out of the PATH), and is noted; a
// link named on the command line is followed, and a link that leads nowhere
// is no file.
TEST_F(TaskListTest, LinksToFoldersMetOnTheWayAreNotFollowed) {
  Dir.MakeDirectory("loop");
  Dir.MakeDirectory("elsewhere");
  Dir.Write("loop/a.mat", {1});
  Dir.Write("elsewhere/x.mat", {1});
  const std::filesystem::path loop = Dir.Path() / "loop";
  std::filesystem::create_directory_symlink(".", loop / "l1");
  std::filesystem::create_directory_symlink(".", loop / "l2");
  std::filesystem::create_directory_symlink("../elsewhere", loop / "out");
  std::filesystem::create_directory_symlink("../elsewhere", loop / "out2.mat");
  std::filesystem::create_symlink("nowhere.mat", loop / "gone.mat");
  const TaskList list = CollectTasks({Dir / "loop"}, {{".mat"}, ".bmp", "", true});
  EXPECT_EQ(Listed(list), (std::vector<std::string>{"loop/a.mat > loop/a.bmp"}));
  EXPECT_EQ(list.LinksPassedOver,
            (std::vector<std::string>{Dir / "loop/l1", Dir / "loop/l2", Dir / "loop/out",
                                      Dir / "loop/out2.mat"}));
  EXPECT_EQ(Listed(CollectTasks({Dir / "loop/out"}, {{".mat"}, ".bmp", "", true})),
            (std::vector<std::string>{"loop/out/x.mat > loop/out/x.bmp"}));
  // Named again, a folder is walked again: what it holds is its own.
  EXPECT_EQ(CollectTasks({Dir / "loop", Dir / "loop"}, {{".mat"}, ".bmp", "", true}).Tasks.size(),
            2u);
}

TEST_F(TaskListTest, WithoutATargetExtensionNoTargetIsNamed) {
  const TaskList list = CollectTasks({Dir / "b.mat"}, {{".mat"}, "", "", false});
  ASSERT_EQ(list.Tasks.size(), 1u);
  EXPECT_TRUE(list.Tasks[0].Target.empty());
}

}  // namespace
}  // namespace matkit
