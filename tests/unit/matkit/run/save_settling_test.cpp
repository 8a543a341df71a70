// When an editor's save is taken: after its last write has been quiet for a
// moment, once, in the order of the last writes; and which names are no
// saves at all.
#include "matkit/run/save_settling.h"

#include <gtest/gtest.h>

namespace matkit {
namespace {

using std::chrono::milliseconds;
using Clock = SaveSettling::Clock;

TEST(SaveSettling, AFileIsTakenOnceItsLastWriteHasBeenQuiet) {
  SaveSettling settling(milliseconds(200));
  const Clock::time_point start{};
  EXPECT_FALSE(settling.NextIn(start));
  // An editor writing wall.png in three steps, and floor.png once between.
  settling.Written("wall.png", start);
  settling.Written("floor.png", start + milliseconds(50));
  settling.Written("wall.png", start + milliseconds(150));
  settling.Written("wall.png", start + milliseconds(100));  // told late: the last stays
  EXPECT_EQ(settling.NextIn(start + milliseconds(150)), milliseconds(100));
  EXPECT_TRUE(settling.Settled(start + milliseconds(249)).empty());
  EXPECT_EQ(settling.Settled(start + milliseconds(250)), std::vector<std::string>{"floor.png"});
  EXPECT_EQ(settling.NextIn(start + milliseconds(250)), milliseconds(100));
  EXPECT_EQ(settling.Settled(start + milliseconds(400)), std::vector<std::string>{"wall.png"});
  EXPECT_TRUE(settling.Settled(start + milliseconds(900)).empty());
  EXPECT_FALSE(settling.NextIn(start + milliseconds(900)));
  // Two settled together come in the order of their last writes.
  settling.Written("b.png", start + milliseconds(1000));
  settling.Written("a.png", start + milliseconds(1010));
  EXPECT_EQ(settling.Settled(start + milliseconds(2000)),
            (std::vector<std::string>{"b.png", "a.png"}));
}

TEST(SaveSettling, EditorsTemporariesAndBackupsAreNoSaves) {
  for (const char* name :
       {".#wall.png", ".goutputstream-ABC123", ".wall.png.swp", "wall.png~", "wall.png.tmp",
        "WALL.TMP", "#wall.png#", "wall.png-autosave.kra", "wall.png.part", ""}) {
    EXPECT_TRUE(IsEditorsTemporary(name)) << name;
  }
  for (const char* name : {"wall.png", "WALL.BMP", "wall#2.png", "wall~1.png", "tmp.png"}) {
    EXPECT_FALSE(IsEditorsTemporary(name)) << name;
  }
}

}  // namespace
}  // namespace matkit
