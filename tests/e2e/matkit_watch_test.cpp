// matkit watch on a pack's edits: a save brought back once its editor is
// done, temporaries and a save of the same bytes passed over, a broken save
// said and the watch going on, and a summary at Ctrl+C.
#include <gtest/gtest.h>
#include <spng.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using matgen::Bytes;
using matgen::MatImage;

// The texture as an editor saves it in RGB, with `painted` (in the order
// the MAT file stores its pixels) in entry `entry`'s colour.
Bytes Saved(const MatImage& image, std::size_t painted, unsigned char entry) {
  const Bytes palette = matgen::SamplePalette(16);
  Bytes pixels = image.Pixels;
  pixels[painted] = entry;
  Bytes rgb;
  for (std::size_t row = image.Height; row-- > 0;) {
    for (std::size_t x = 0; x < image.Width; ++x) {
      const auto at = palette.begin() + 3 * std::ptrdiff_t{pixels[row * image.Width + x]};
      rgb.insert(rgb.end(), at, at + 3);
    }
  }
  return MakePng({.Width = image.Width,
                  .Height = image.Height,
                  .Type = SPNG_COLOR_TYPE_TRUECOLOR,
                  .Samples = rgb});
}

class Watch : public MatkitFolder {
 protected:
  void SetUp() override {
    Dir.MakeDirectory("TEX/WALLS");
    Dir.MakeDirectory("edit/WALLS");
    Wall = Write("TEX/WALLS/WALL.MAT", 8, 4, 16);
    Floor = Write("TEX/FLOOR.MAT", 6, 2, 16);
  }

  // Writes `bytes` as an editor that saves through a temporary does, until
  // the texture holds `wanted` (the watch may not be watching yet when the
  // first save lands); false where it never does.
  bool SaveUntil(const std::string& image, const Bytes& bytes, const std::string& texture,
                 const Bytes& wanted) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      const std::string temporary =
          (std::filesystem::path(image).parent_path() / ".saving").string();
      Dir.Write(temporary, bytes);
      std::filesystem::rename(Dir.Path() / temporary, Dir.Path() / image);
      for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (Dir.Read(texture) == wanted) return true;
      }
    }
    return false;
  }

  MatImage Wall;
  MatImage Floor;
};

TEST_F(Watch, EachSaveComesBackOnce) {
  RunningProgram run(Dir.Path(), {"watch", "-r", "-o", "TEX", "edit"},
                     {.Command = &MatkitCommand()});
  MatImage painted = Wall;
  painted.Pixels[3] = 9;
  const Bytes save = Saved(Wall, 3, 9);
  ASSERT_TRUE(
      SaveUntil("edit/WALLS/WALL.png", save, "TEX/WALLS/WALL.MAT", matgen::MakeMat(painted)));
  // Temporaries and backups of another picture, the same save again, and
  // a broken save beside: the texture stays as it is.
  const Bytes other = Saved(Wall, 5, 2);
  for (const char* name :
       {"edit/WALLS/WALL.png~", "edit/WALLS/.#WALL.png", "edit/WALLS/WALL.tmp"}) {
    Dir.Write(name, other);
  }
  Dir.Write("edit/WALLS/WALL.png", save);
  Dir.Write("edit/FLOOR.png", Bytes{'n', 'o'});
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(Dir.Read("TEX/WALLS/WALL.MAT"), matgen::MakeMat(painted));
  // The watch goes on after the broken save.
  MatImage floor = Floor;
  floor.Pixels[0] = 1;
  ASSERT_TRUE(
      SaveUntil("edit/FLOOR.png", Saved(Floor, 0, 1), "TEX/FLOOR.MAT", matgen::MakeMat(floor)));
  if (Target().Windows) {
    run.Signal(SIGKILL);  // no signals there: the console's events
    return;
  }
  run.Signal(SIGINT);
  const RunResult result = run.Wait();
  EXPECT_EQ(result.ExitCode, 128 + SIGINT);
  EXPECT_EQ(result.Output,
            Joined({Converted("edit/WALLS/WALL.png", "TEX/WALLS/WALL.MAT") + " (1 pixel changed)",
                    Converted("edit/FLOOR.png", "TEX/FLOOR.MAT") + " (1 pixel changed)"}));
  EXPECT_EQ(result.Errors, Joined({"matkit: watching edit (Ctrl+C ends)",
                                   Problem("edit/FLOOR.png", "not a BMP or PNG file"),
                                   "watch ended: 2 saves brought back, 1 failed"}));
}

// With --gallery, the page's watch script names a new moment once a save
// is brought back; a gallery made afterwards without the watch takes the
// folder as its own and drops the script, so that its page asks no more.
TEST_F(Watch, TheGalleryFollowsEachSave) {
  RunningProgram run(Dir.Path(), {"watch", "-r", "-o", "TEX", "--gallery", "shown", "edit"},
                     {.Command = &MatkitCommand()});
  const auto watchScript = [&] {
    return Dir.Exists("shown/images/watch.js") ? TextOf(Dir.Read("shown/images/watch.js")) : "";
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (watchScript().empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string first = watchScript();
  EXPECT_TRUE(first.starts_with("matkitWatched(")) << first;
  EXPECT_TRUE(Dir.Exists("shown/index.html"));
  MatImage painted = Wall;
  painted.Pixels[3] = 9;
  ASSERT_TRUE(SaveUntil("edit/WALLS/WALL.png", Saved(Wall, 3, 9), "TEX/WALLS/WALL.MAT",
                        matgen::MakeMat(painted)));
  while (watchScript() == first && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(watchScript(), first);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its record written after it
  run.Signal(Target().Windows ? SIGKILL : SIGINT);
  run.Wait();
  const RunResult gallery = RunMatkit(Dir.Path(), {"gallery", "-r", "-o", "shown", "TEX"});
  EXPECT_EQ(gallery.ExitCode, 0) << gallery.Errors;
  EXPECT_FALSE(Dir.Exists("shown/images/watch.js"));
}

}  // namespace
}  // namespace testing_support
