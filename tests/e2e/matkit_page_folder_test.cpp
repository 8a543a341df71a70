// The folders of matkit's pages (a gallery's, a diff's) as strangers leave
// them: a page, an image, a script or a record matkit did not write, or one
// changed since, stops the run before a byte is written or removed, --force
// or not; a gallery's folder is never a diff's.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

// Every file below `folder` with what it holds and its time: what a refused
// run must leave as it was.
using Snapshot = std::map<std::string, std::pair<matgen::Bytes, std::filesystem::file_time_type>>;
Snapshot SnapshotOf(const std::filesystem::path& folder) {
  Snapshot files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), folder).generic_string()] = {
        {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()},
        entry.last_write_time()};
  }
  return files;
}

const std::string Remedy = ": nothing written (remove it, or choose another folder)";

class PageFolder : public MatkitFolder {
 protected:
  void SetUp() override {
    Dir.MakeDirectory("a");
    Dir.MakeDirectory("b");
    Write("a/wall.mat", 4, 2, 8);
    Write("b/wall.mat", 4, 2, 16);
  }
  RunResult Gallery(const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"gallery", "-q", "-o", "site"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("a");
    return RunMatkit(Dir.Path(), args);
  }
  RunResult Differences() { return RunMatkit(Dir.Path(), {"diff", "--html", "site", "a", "b"}); }
  void Later(const std::string& name) {
    std::filesystem::last_write_time(
        Dir.Path() / name, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
  }
};

// Each case makes the folder (by matkit, then by a stranger), then a run
// over it must be refused with its line and leave every file as it was.
TEST_F(PageFolder, WhatMatkitDidNotWriteStopsTheRunBeforeAnyWrite) {
  const struct {
    const char* Name;
    std::function<void()> Make;
    bool Diff;  // the run refused is a diff's; else a gallery's, with -f and without
    std::string File;
    std::string Text;
  } cases[] = {
      {"someone's own page, and an image beside it",
       [this] {
         Dir.MakeDirectory("site/images/a");
         Dir.Write("site/index.html", matgen::Text("<p>my site</p>"));
         Dir.Write("site/images/a/wall.png", matgen::Text("my picture"));
       },
       false, "site/index.html",
       "is not a file matkit wrote there, as its record would prove" + Remedy},
      {"someone's images where a diff writes",
       [this] {
         Dir.MakeDirectory("site/images");
         Dir.Write("site/images/1-before.png", matgen::Text("my picture"));
       },
       true, "site/images/1-before.png",
       "is not a file matkit wrote there, as its record would prove" + Remedy},
      {"a record that only claims to be matkit's",
       [this] {
         ASSERT_EQ(Gallery().ExitCode, 0);
         Dir.Write("site/matkit-gallery.json",
                   matgen::Text("{\"generator\": \"matkit\", \"images\": [{\"name\": "
                                "\"wall.png\", \"source\": \"a/wall.mat\", \"size\": 9}]}"));
       },
       false, "site/matkit-gallery.json",
       "is not a record of this matkit, which would prove the files it wrote" + Remedy},
      {"another program's record",
       [this] {
         Dir.MakeDirectory("site/images");
         Dir.Write("site/images/old.png", matgen::Text("old"));
         Dir.Write("site/matkit-gallery.json",
                   matgen::Text("{\"generator\": \"other\", \"kind\": \"gallery\", \"files\": "
                                "[], \"images\": [{\"name\": \"old.png\", \"size\": 3}]}"));
       },
       false, "site/matkit-gallery.json",
       "is not a record of this matkit, which would prove the files it wrote" + Remedy},
      {"a script added to a bundle, dated later",
       [this] {
         ASSERT_EQ(Gallery().ExitCode, 0);
         std::ofstream(Dir.Path() / "site/images/indices-1-0.js", std::ios::app)
             << "alert(\"planted\");\n";
         Later("site/images/indices-1-0.js");
       },
       false, "site/images/indices-1-0.js",
       "is not a file matkit wrote there, as its record would prove" + Remedy},
      {"an image put in another's place, dated later",
       [this] {
         ASSERT_EQ(Gallery().ExitCode, 0);
         const matgen::Bytes other = Dir.Read("site/images/a/wall.png");
         ASSERT_EQ(
             RunMatkit(Dir.Path(), {"export", "-q", "--format", "png", "-o", "x", "b"}).ExitCode,
             0);
         Dir.Write("site/images/a/wall.png", Dir.Read("x/wall.png"));
         ASSERT_NE(Dir.Read("site/images/a/wall.png"), other);
         Later("site/images/a/wall.png");
       },
       false, "site/images/a/wall.png",
       "is not a file matkit wrote there, as its record would prove" + Remedy},
      {"an image changed in place, its size kept, dated later",
       [this] {
         ASSERT_EQ(Gallery().ExitCode, 0);
         matgen::Bytes image = Dir.Read("site/images/a/wall.png");
         image[image.size() - 20] ^= 1;
         Dir.Write("site/images/a/wall.png", image);
         Later("site/images/a/wall.png");
       },
       false, "site/images/a/wall.png",
       "is not a file matkit wrote there, as its record would prove" + Remedy},
      {"a diff over a gallery", [this] { ASSERT_EQ(Gallery().ExitCode, 0); }, true, "site",
       "holds a gallery, not the page of a diff: nothing written (choose another folder)"},
      {"a gallery over a diff's page", [this] { ASSERT_EQ(Differences().ExitCode, 1); }, false,
       "site", "holds the page of a diff, not a gallery: nothing written (choose another folder)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(Dir.Path() / "site");
    c.Make();
    const Snapshot before = SnapshotOf(Dir.Path() / "site");
    for (const bool force : {false, true}) {
      if (c.Diff && force) continue;
      const RunResult run =
          c.Diff ? Differences()
                 : Gallery(force ? std::vector<std::string>{"-f"} : std::vector<std::string>{});
      EXPECT_EQ(run.ExitCode, c.Diff ? 2 : 1) << force;
      EXPECT_EQ(run.Output, "");
      EXPECT_EQ(run.Errors, Joined({Problem(c.File, c.Text)})) << force;
      EXPECT_TRUE(SnapshotOf(Dir.Path() / "site") == before) << force;
    }
  }
}

// Each file the record lists is read for its hash: a gallery made again
// from its own folder after a copy that kept the dates, and a diff's page
// made again over its own, go on as matkit left them.
TEST_F(PageFolder, ItsOwnFilesAreKeptReplacedAndRemoved) {
  ASSERT_EQ(Gallery().ExitCode, 0);
  const nlohmann::json record = nlohmann::json::parse(TextOf(Dir.Read("site/matkit-gallery.json")));
  EXPECT_EQ(record["kind"], "gallery");
  ASSERT_EQ(record["files"].size(), 2u);  // the page and a bundle
  ASSERT_EQ(record["images"].size(), 1u);
  const RunResult again = RunMatkit(Dir.Path(), {"gallery", "-o", "site", "a"});
  EXPECT_EQ(again.ExitCode, 0);
  EXPECT_EQ(again.Errors, Joined({"0 converted, 1 up to date"}));
  EXPECT_EQ(Gallery({"-f"}).ExitCode, 0);

  ASSERT_EQ(Differences().ExitCode, 2) << "a gallery's folder";
  std::filesystem::remove_all(Dir.Path() / "site");
  ASSERT_EQ(Differences().ExitCode, 1);
  EXPECT_EQ(FilesIn(Dir.Path() / "site"),
            (std::vector<std::string>{"images", "images/1-after.png", "images/1-before.png",
                                      "images/1-indices.js", "index.html", "matkit-gallery.json"}));
  // The textures made alike: the page of no differences removes its images.
  Dir.Write("b/wall.mat", Dir.Read("a/wall.mat"));
  const RunResult same = Differences();
  EXPECT_EQ(same.ExitCode, 0) << same.Errors;
  EXPECT_EQ(FilesIn(Dir.Path() / "site"),
            (std::vector<std::string>{"images", "index.html", "matkit-gallery.json"}));
}

}  // namespace
}  // namespace testing_support
