// One conversion from MAT file to BMP file, run through the program: the
// progress lines, the bytes written, and what failures leave behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "e2e/program_runner.h"
#include "support/iff_fixtures.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

using namespace testing_support::iff_fixtures;

// Writes a MAT file made by matgen or put together chunk by chunk, runs the program with a source
// and a target name, and checks the output, the exit code and the target's bytes. The expectations
// pin down the order of the work: the source's entries and the target are checked first, then
// palette, pixels and header are written, each after its progress line. A failure in the first
// phase leaves the target alone, while a later one leaves what was written so far. Convert stores
// the source and runs the program in the test's own directory.
const std::string PaletteLine = "Writing PAL: internal pal...";
const std::string PixelsLine = "Writing Pixels...";
const std::string HeaderLine = "Writing BMP Header...";
// Printed as a plain line with exit code 0, unlike the errors shown by Report, which end the run
// with 1.
const std::string UnknownError = "Unknown Error in MAT file!";

// With source and target both named there is no arrow line and no count, so the progress lines
// follow the banner directly.
std::string ConvertedOutput(std::size_t size) {
  return Banner() + Lines(ProgressLines("internal pal...", size));
}

MatImage Image(std::uint32_t width, std::uint32_t height, std::uint32_t colours) {
  return matgen::SampleImage(width, height, colours);
}

// Needs four bytes from position on and does not check for them, so tests assert the size first or
// rely on a complete header. Each byte is widened to unsigned before the shift, so a top byte of
// 0x80 or more does not overflow int. Bytes 0, 1, 0, 0 give 256.
std::uint32_t LittleEndianAt(const Bytes& bytes, std::size_t position) {
  return std::uint32_t{bytes[position]} | (std::uint32_t{bytes[position + 1]} << 8) |
         (std::uint32_t{bytes[position + 2]} << 16) | (std::uint32_t{bytes[position + 3]} << 24);
}

class Conversion : public ::testing::Test {
 protected:
  // Replaces in.mat but leaves an out.bmp from an earlier call in place. Tests that need a missing
  // target remove it themselves.
  RunResult Convert(const Bytes& source) {
    Dir.Write("in.mat", source);
    return RunProgram(Dir.Path(), {"in.mat", "out.bmp"});
  }

  TempDir Dir;
};

TEST_F(Conversion, FullPaletteAndSixtyFourKilobytesOfPixels) {
  const MatImage image = Image(256, 256, 256);
  const RunResult run = Convert(matgen::MakeMat(image));
  const Bytes bmp = Dir.Read("out.bmp");
  // 256 entries of 4 bytes are 1024, and 256 x 256 pixels of one byte are 65536. The assertion
  // stops the test before the header fields of a short file are read.
  ASSERT_EQ(bmp.size(), 54u + 1024u + 65536u);
  EXPECT_EQ(run.Output, ConvertedOutput(bmp.size()));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(bmp, matgen::ExpectedBmp(image, image.Palette));
  EXPECT_EQ(LittleEndianAt(bmp, 10), 54u + 1024u);  // pixel offset
  EXPECT_EQ(LittleEndianAt(bmp, 2), 0u);            // file size field stays 0
}

TEST_F(Conversion, PaletteEntriesAreTheWholeTripletsInBlueGreenRedOrder) {
  // Bytes left over after the last whole triplet are dropped: 10 gives 3 entries and 2 gives none.
  // The 256 for length 767 fits that length rounded up to the even 768, as 767 / 3 would be 255.
  // Rounding 9 to 10 changes nothing.
  const struct {
    std::uint32_t Length;
    std::size_t Entries;
  } cases[] = {{9, 3}, {10, 3}, {767, 256}, {0, 0}, {2, 0}};
  for (const auto& c : cases) {
    Bytes triplets(c.Length);
    // The first triplet is 10, 20, 30, three different values, so a wrong byte order shows. The
    // cast wraps the values of long palettes at 256.
    for (std::size_t i = 0; i < triplets.size(); ++i)
      triplets[i] = static_cast<unsigned char>(10 + 10 * i);
    const Bytes source =
        Form("BITM", Chunk("INFO", LittleEndian32(2) + LittleEndian32(1)) +
                         Form("PAL ", Chunk("CMAP", triplets)) + Chunk("PXLS", {5, 6}));
    const RunResult run = Convert(source);
    const Bytes bmp = Dir.Read("out.bmp");
    ASSERT_EQ(bmp.size(), 54 + 4 * c.Entries + 2) << c.Length;
    EXPECT_EQ(run.Output, ConvertedOutput(bmp.size()));
    EXPECT_EQ(LittleEndianAt(bmp, 10), 54 + 4 * c.Entries);
    // Without entries the file is only 56 bytes long, and the range up to 58 would run past its
    // end.
    if (c.Entries > 0) {
      EXPECT_EQ(Bytes(bmp.begin() + 54, bmp.begin() + 58), (Bytes{30, 20, 10, 0}));
    }
  }
}

TEST_F(Conversion, InfoBytesAreCopiedAsTheyStand) {
  const Bytes source =
      Form("BITM", Chunk("INFO", Bytes{0, 1, 0, 0, 0x80, 0, 0, 0}) +
                       Form("PAL ", Chunk("CMAP", Bytes(3, 1))) + Chunk("PXLS", {1}));
  Convert(source);
  const Bytes bmp = Dir.Read("out.bmp");
  // The width bytes 0, 1, 0, 0 are 256 and the height byte 0x80 is 128. The single pixel byte does
  // not fit these dimensions, yet the conversion goes through: INFO is not compared with the pixel
  // data.
  EXPECT_EQ(LittleEndianAt(bmp, 18), 256u);
  EXPECT_EQ(LittleEndianAt(bmp, 22), 128u);

  // A four-byte INFO: the height is whatever follows its data.
  Convert(Form("BITM", Chunk("INFO", LittleEndian32(7)) + Chunk("PXLS", {1}) +
                           Form("PAL ", Chunk("CMAP", Bytes(3, 1)))));
  const Bytes shortInfo = Dir.Read("out.bmp");
  EXPECT_EQ(LittleEndianAt(shortInfo, 18), 7u);
  // PXLS has to come right after INFO here, since its identifier supplies the four bytes read as
  // the height.
  EXPECT_EQ(Bytes(shortInfo.begin() + 22, shortInfo.begin() + 26), Text("PXLS"));
}

TEST_F(Conversion, PixelLengthIsExactAndTheEntriesMayComeInAnyOrder) {
  const Bytes source =
      Form("BITM", Chunk("PXLS", {1, 2, 3}) + Form("PAL ", Chunk("CMAP", Bytes(6, 9))) +
                       Chunk("INFO", LittleEndian32(3) + LittleEndian32(1)));
  const RunResult run = Convert(source);
  const Bytes bmp = Dir.Read("out.bmp");
  ASSERT_EQ(bmp.size(), 54u + 8u + 3u);
  // The odd length 3 is not rounded up for pixels: the target ends after the third byte, with no
  // padding.
  EXPECT_EQ(Bytes(bmp.end() - 3, bmp.end()), (Bytes{1, 2, 3}));
  EXPECT_EQ(run.Output, ConvertedOutput(bmp.size()));
}

// Pixel data longer than the limit is known from its length field before any
// target is touched: nothing is created, changed or removed, also where the
// target's name is a link to another file.
TEST_F(Conversion, PixelLengthUpToTheLimitIsCopiedAndAboveItTouchesNoFile) {
  MatImage image = Image(1, 1, 2);
  // Exactly the limit, which is still accepted. The image stays 1 x 1, as only the length of the
  // pixel data matters.
  image.Pixels = Bytes(10'000'000, 1);
  RunResult run = Convert(matgen::MakeMat(image));
  EXPECT_EQ(run.Output, ConvertedOutput(54 + 8 + 10'000'000));
  const Bytes converted = Dir.Read("out.bmp");
  EXPECT_EQ(converted.size(), 54u + 8u + 10'000'000u);

  // The length alone decides: the data need not be there.
  const Bytes tooLong =
      Form("BITM", Chunk("INFO", Bytes(8, 1)) + Form("PAL ", Chunk("CMAP", Bytes(6, 9))) +
                       ChunkWithLength("PXLS", 10'000'001, {}));
  Dir.Write("real.bmp", Text("keep"));
  std::filesystem::create_symlink("real.bmp", Dir / "link.bmp");
  // A hard link is the same file as real.bmp, so truncating or writing it would show in both
  // names.
  std::filesystem::create_hard_link(Dir / "real.bmp", Dir / "hard.bmp");
  Dir.Write("in.mat", tooLong);
  for (const char* target : {"out.bmp", "link.bmp", "hard.bmp", "new.bmp"}) {
    run = RunProgram(Dir.Path(), {"in.mat", target});
    // No progress line comes before the error, which shows that it is raised before the palette is
    // written.
    EXPECT_EQ(run.Output, Banner() + Lines({UnknownError})) << target;
    EXPECT_EQ(run.ExitCode, 0);
  }
  // Still the result of the first, successful conversion in this test.
  EXPECT_EQ(Dir.Read("out.bmp"), converted);
  EXPECT_EQ(Dir.Read("real.bmp"), Text("keep"));
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.bmp"));
  EXPECT_EQ(Dir.Read("hard.bmp"), Text("keep"));
  EXPECT_FALSE(Dir.Exists("new.bmp"));
}

TEST_F(Conversion, NoBitmEntryIsNotAMatFileAndTouchesNoTarget) {
  const Bytes bmp = Text("BM") + Bytes(60, 0);
  // Four ways to lack the entry: a BMP, an empty file, a FORM of another type and plain zero
  // bytes. None of them is an error with a report, so the exit code stays 0.
  for (const Bytes& source :
       {bmp, Bytes{}, Form("ILBM", Chunk("BMHD", Bytes(20, 0))), Bytes(12, 0)}) {
    Dir.Write("out.bmp", Text("keep"));
    const RunResult run = Convert(source);
    EXPECT_EQ(run.Output, Banner() + Lines({"not a MAT file or wrong type of MAT"}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(Dir.Read("out.bmp"), Text("keep"));
  }
}

TEST_F(Conversion, AMissingEntryIsAnUnknownErrorBeforeAnyTargetExists) {
  const Bytes info = Chunk("INFO", Bytes(8, 1));
  const Bytes palette = Form("PAL ", Chunk("CMAP", Bytes(6, 9)));
  const Bytes pixels = Chunk("PXLS", {1, 2});
  // In the first row CMAP lies directly in BITM, which does not replace a PAL. An empty PAL needs
  // an entry behind it, and one whose identifier is NUL does not count. In the last row PXLS is
  // present, but the walk does not get past the negative length in front of it.
  const struct {
    const char* Rule;
    Bytes Source;
  } cases[] = {
      {"no PAL", Form("BITM", info + Chunk("CMAP", Bytes(6, 9)) + pixels)},
      {"PAL is the last entry", Form("BITM", info + pixels + Chunk("PAL ", {}))},
      {"NUL identifier after PAL", Form("BITM", info + pixels + Chunk("PAL ", {}) + Bytes(8, 0))},
      {"no PXLS", Form("BITM", info + palette)},
      {"no INFO", Form("BITM", palette + pixels)},
      {"PXLS behind a negative length",
       Form("BITM", info + palette + ChunkWithLength("JUNK", 0x80000000u, {}) + pixels)},
  };
  for (const auto& c : cases) {
    // Both states matter: a missing target must not be created, and an existing one must not be
    // emptied.
    for (const bool targetExists : {false, true}) {
      std::error_code ignored;
      std::filesystem::remove(Dir / "out.bmp", ignored);
      if (targetExists) Dir.Write("out.bmp", Text("keep"));
      const RunResult run = Convert(c.Source);
      EXPECT_EQ(run.Output, Banner() + Lines({UnknownError})) << c.Rule;
      EXPECT_EQ(run.ExitCode, 0);
      if (targetExists) {
        EXPECT_EQ(Dir.Read("out.bmp"), Text("keep")) << c.Rule;
      } else {
        EXPECT_FALSE(Dir.Exists("out.bmp")) << c.Rule;
      }
    }
  }
}

TEST_F(Conversion, ErrorsEndTheRunWithTheReportAndLeaveTheTargetAsFarAsWritten) {
  const Bytes info = Chunk("INFO", LittleEndian32(2) + LittleEndian32(2));
  const Bytes palette = Form("PAL ", Chunk("CMAP", Bytes(3, 7)));
  // The header's 54 bytes are written as zeros first and filled in last, so a run that fails
  // earlier leaves them zero.
  const Bytes reserved(54, 0);
  // The one palette triplet 7, 7, 7 as a BMP entry, with its fourth byte zero.
  const Bytes entry{7, 7, 7, 0};
  // Truncated chunks stand last, so that the file ends inside them. Parts appended after Form(...)
  // are still found as entries. In "height cut short" five of eight bytes exist: the width and one
  // byte of the height, and the header stays zero. The offset 26 counts from the first entry
  // inside the FORM: 16 bytes for INFO and 10 for PAD. Rows without progress lines fail while the
  // entries are being searched, before the target exists.
  const struct {
    const char* Rule;
    Bytes Source;
    std::vector<std::string> Lines;
    std::string Kind;
    std::string Message;
    Bytes Target;  // empty: no target file
  } cases[] = {
      {"palette triplet cut short",
       Form("BITM",
            info + Chunk("PXLS", {1}) + Form("PAL ", ChunkWithLength("CMAP", 6, Bytes(3, 7)))),
       {PaletteLine},
       "EInOutError",
       "Read beyond end of file.",
       reserved + entry},
      {"pixel data cut short",
       Form("BITM", info + palette) + ChunkWithLength("PXLS", 5, {1, 2}),
       {PaletteLine, PixelsLine},
       "EInOutError",
       "Read beyond end of file.",
       reserved + entry + Bytes{1, 2}},
      {"pixel length with its top bit set",
       Form("BITM", info + palette) + ChunkWithLength("PXLS", 0x80000000u, {}),
       {PaletteLine, PixelsLine},
       "EIntOverflow",
       "Integer overflow.",
       reserved + entry},
      {"height cut short",
       Form("BITM", palette + Chunk("PXLS", {1, 2})) + ChunkWithLength("INFO", 8, {1, 2, 3, 4, 5}),
       {PaletteLine, PixelsLine, HeaderLine},
       "EInOutError",
       "Read beyond end of file.",
       reserved + entry + Bytes{1, 2}},
      {"chunk length cut short",
       Form("BITM", info + Chunk("PAD ", Bytes(2, 0))) + Text("ABCD") + Bytes{0, 0},
       {},
       "EIffReader_ErrorInChunk",
       "EIffReader_ErrorInChunk: Error in Chunk \"ABCD\" at offset 26.",
       {}},
      {"FORM type cut short",
       Text("FORM") + BigEndian32(4) + Text("BI"),
       {},
       "EIffReader_ErrorInForm",
       "EIffReader_ErrorInForm: Error in Form \"BI\" at offset 0.",
       {}},
      {"odd length that overflows",
       ChunkWithLength("DATA", 0x7FFFFFFF, {}),
       {},
       "EIntOverflow",
       "Integer overflow.",
       {}},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    // Without this, the target of the previous row could pass for one created by this run.
    std::filesystem::remove(Dir / "out.bmp", ignored);
    const RunResult run = Convert(c.Source);
    EXPECT_EQ(run.Output, Banner() + Lines(c.Lines) + Report(c.Kind, c.Message)) << c.Rule;
    EXPECT_EQ(run.ExitCode, 1) << c.Rule;
    if (c.Target.empty()) {
      EXPECT_FALSE(Dir.Exists("out.bmp")) << c.Rule;
    } else {
      EXPECT_EQ(Dir.Read("out.bmp"), c.Target) << c.Rule;
    }
  }
}

TEST_F(Conversion, ATargetThatIsTheSourceIsRefusedHoweverItIsSpelled) {
  const Bytes source = matgen::MakeMat(Image(4, 4, 4));
  Dir.Write("in.mat", source);
  Dir.MakeDirectory("sub");
  // The two links share no spelling with in.mat, so comparing names would not be enough to
  // recognise the source. The directory sub must exist for "sub/../in.mat" to resolve.
  ASSERT_EQ(::symlink("in.mat", (Dir / "soft.bmp").c_str()), 0);
  ASSERT_EQ(::link((Dir / "in.mat").c_str(), (Dir / "hard.bmp").c_str()), 0);
  for (const std::string target : {"in.mat", "./in.mat", "sub/../in.mat", "soft.bmp", "hard.bmp"}) {
    const RunResult run = RunProgram(Dir.Path(), {"in.mat", target});
    // The message repeats the target as it was typed, not the file it resolves to.
    EXPECT_EQ(run.Output, Banner() + Lines({"Target file " + target +
                                            " is the source file, not overwritten!"}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(Dir.Read("in.mat"), source) << target;
  }
}

// A target is a MAT file when its walk finds "BITM", wherever: exactly the
// files the conversion would take as a source.
TEST_F(Conversion, AnExistingMatFileIsNeverOverwritten) {
  const Bytes source = matgen::MakeMat(Image(4, 4, 4));
  Dir.Write("in.mat", source);
  const Bytes mat = matgen::MakeMat(Image(2, 2, 2));
  // Kept is true where the walk reaches "BITM", be it a FORM type or a plain chunk, at any depth
  // shown here. A walk that fails first counts as not found: in the overflow row a complete MAT
  // follows, but the bad length in front hides it, and the file is overwritten.
  const struct {
    const char* Shape;
    Bytes Target;
    bool Kept;
  } cases[] = {
      {"MAT file", mat, true},
      {"a chunk in front of the MAT", Chunk("JUNK", {1, 2}) + mat, true},
      {"BITM nested deeper", Form("WRAP", Form("ANIM", {}) + mat), true},
      {"BITM as a chunk", Chunk("INFO", Bytes(8, 0)) + Chunk("BITM", {}), true},
      {"another FORM", Form("ANIM", {}), false},
      {"a walk that fails: chunk length cut short", Chunk("JUNK", {}) + Text("ABCD") + Bytes{0},
       false},
      {"a walk that fails: FORM length cut short", Text("FORM") + Bytes{0, 0}, false},
      {"a walk that fails: length overflows", ChunkWithLength("JUNK", 0x7FFFFFFF, {}) + mat, false},
      {"shorter than an entry header", Text("FORM"), false},
  };
  for (const auto& c : cases) {
    // Written anew for each row, since a row that is not kept leaves a BMP under this name.
    Dir.Write("other.mat", c.Target);
    const RunResult run = RunProgram(Dir.Path(), {"in.mat", "other.mat"});
    EXPECT_EQ(run.ExitCode, 0) << c.Shape;
    if (c.Kept) {
      EXPECT_EQ(run.Output,
                Banner() + Lines({"Target file other.mat is a MAT file, not overwritten!"}))
          << c.Shape;
      EXPECT_EQ(Dir.Read("other.mat"), c.Target) << c.Shape;
    } else {
      // A 4 x 4 image with 4 colours: 54 header bytes, 16 palette bytes and 16 pixels, 86 in all.
      EXPECT_EQ(run.Output, ConvertedOutput(54 + 16 + 16)) << c.Shape;
      EXPECT_EQ(Dir.Read("other.mat").size(), 54u + 16u + 16u) << c.Shape;
    }
  }
}

TEST_F(Conversion, ATargetAnotherProgramHoldsOpenIsASharingConflict) {
  Dir.Write("out.bmp", Text("in use"));
  RunResult run;
  {
    // The holder keeps the file open until the end of this block, so the program must run inside
    // it, and run is declared outside to outlive it.
    const FileHolder holder(Dir / "out.bmp");
    run = Convert(matgen::MakeMat(Image(4, 4, 4)));
  }
  EXPECT_EQ(run.Output, Banner() + Report("EInOutError", "I/O error 32."));
  EXPECT_EQ(run.ExitCode, 1);
  // The old content is intact, so the conflict is noticed before the target is truncated.
  EXPECT_EQ(Dir.Read("out.bmp"), Text("in use"));
}

}  // namespace
}  // namespace testing_support
