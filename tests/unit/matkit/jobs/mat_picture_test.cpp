// A MAT file opened whole for an editor: its indices and palette as the file
// holds them, and an index beyond the palette covered by black entries with
// a warning, so that the editor opens it.
#include "matkit/jobs/mat_picture.h"

#include <gtest/gtest.h>

#include "matgen/mat_builder.h"
#include "support/temp_dir.h"

namespace {

using matgen::Bytes;

TEST(MatPicture, IndicesBeyondThePaletteGetBlackEntriesAndAWarning) {
  testing_support::TempDir dir;
  const Bytes palette = {10, 20, 30, 40, 50, 60};
  dir.Write("beyond.mat", matgen::MakeMat({3, 1, palette, "", {0, 4, 1}}));
  const formats::Result<matkit::MatPicture> read = matkit::ReadMatPicture(dir / "beyond.mat", {{}});
  ASSERT_TRUE(read.Ok()) << read.Error().Text;
  const formats::Picture& picture = read->Picture;
  EXPECT_EQ(picture.Indices, (Bytes{0, 4, 1}));
  EXPECT_EQ(picture.Palette, (Bytes{10, 20, 30, 40, 50, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(picture.Warnings.size(), 1u);
  EXPECT_EQ(picture.Warnings[0].Text,
            "pixel index 4 is beyond the palette's 2 entries: entries 2 to 4 made black");
  EXPECT_FALSE(read->PaletteName);

  dir.Write("within.mat", matgen::MakeMat({3, 1, palette, "", {0, 1, 1}}));
  const formats::Result<matkit::MatPicture> within =
      matkit::ReadMatPicture(dir / "within.mat", {{}});
  ASSERT_TRUE(within.Ok());
  EXPECT_EQ(within->Picture.Palette, palette);
  EXPECT_TRUE(within->Picture.Warnings.empty());
}

}  // namespace
