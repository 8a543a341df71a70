#include "iffreader/iffreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/errors.h"
#include "support/iff_fixtures.h"
#include "support/temp_dir.h"
#include "unit/error_code.h"

namespace iffreader {
namespace {

using namespace support;

using namespace testing_support::iff_fixtures;
using testing_support::TempDir;

class IffReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { IffInit(); }

  // A handle on a file of the given bytes.
  std::int32_t OpenBytes(const Bytes& content) {
    Dir.Write("f.iff", content);
    return IffOpen(Dir / "f.iff");
  }

  std::string Message(const std::function<void()>& action) {
    try {
      action();
    } catch (const Exception& error) {
      return std::string(error.KindName()) + ": " + error.Message();
    }
    return "no error";
  }

  TempDir Dir;
};

const Bytes MatLike =
    Form("BITM", Chunk("INFO", Bytes(8, 1)) + Form("PAL ", Chunk("CMAP", Bytes(6, 2))) +
                     Chunk("PXLS", Bytes(3, 3)));

TEST_F(IffReaderTest, WalkIsFlatAndInFileOrder) {
  const std::int32_t handle = OpenBytes(MatLike);
  ASSERT_TRUE(IffRewind(handle));
  const struct {
    const char* Id;
    std::int32_t Offset;
    std::int32_t Size;
    std::int32_t HeaderSize;
  } expected[] = {{"BITM", 0, static_cast<std::int32_t>(MatLike.size() - 8), 12},
                  {"INFO", 12, 8, 8},
                  {"PAL ", 28, 18, 12},
                  {"CMAP", 40, 6, 8},
                  {"PXLS", 54, 4, 8}};
  ChunkInfo info;
  for (const auto& e : expected) {
    ASSERT_TRUE(IffNextChunk(handle, info)) << e.Id;
    EXPECT_EQ(ChunkIdText(info.ID), e.Id);
    EXPECT_EQ(info.Offset, e.Offset) << e.Id;
    EXPECT_EQ(info.Size, e.Size) << e.Id;
    EXPECT_EQ(info.HeaderSize, e.HeaderSize) << e.Id;
  }
  EXPECT_FALSE(IffNextChunk(handle, info));
  EXPECT_EQ(ChunkIdText(info.ID), "PXLS");  // unchanged at the end of the walk
}

// Walking to the next entry of some identifiers in one call meets what
// stepping entry by entry meets: the same entries, the same end, the same
// error at the same entry, and the cursor where the step left it.
TEST_F(IffReaderTest, TheNextEntryOfSomeIdentifiersIsWhereSteppingFindsIt) {
  const ChunkId ids[] = {MakeChunkId("PXLS"), MakeChunkId("CMAP")};
  const Bytes broken = MatLike + Chunk("PXLS", {1}) + Text("ABCD") + Bytes{0, 0};
  const Bytes ended =
      Form("BITM", ChunkWithLength("JUNK", 0xFFFFFFF0u, {}) + Chunk("PXLS", Bytes(2, 1)));
  for (const Bytes& content : {MatLike, broken, ended}) {
    const std::int32_t stepped = OpenBytes(content);
    const std::int32_t walked = IffOpen(Dir / "f.iff");
    IffRewind(stepped);
    IffRewind(walked);
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(round);
      ChunkInfo expected;
      std::string stepError = "no error";
      bool found = false;
      try {
        while ((found = IffNextChunk(stepped, expected)) &&
               std::none_of(std::begin(ids), std::end(ids),
                            [&](const ChunkId& id) { return SameId(id, expected.ID); })) {
        }
      } catch (const Exception& error) {
        stepError = error.Message();
      }
      ChunkInfo info;
      bool walkFound = false;
      EXPECT_EQ(Message([&] { walkFound = IffNextChunkOf(walked, info, ids); }),
                stepError == "no error" ? "no error" : "EIffReader_ErrorInChunk: " + stepError);
      ASSERT_EQ(walkFound, found);
      if (found) {
        EXPECT_EQ(info.Offset, expected.Offset);
      }
      // Both walks go on from the same place.
      ChunkInfo next;
      ChunkInfo nextStepped;
      EXPECT_EQ(Message([&] { IffNextChunk(walked, next); }),
                Message([&] { IffNextChunk(stepped, nextStepped); }));
      EXPECT_EQ(next.Offset, nextStepped.Offset);
    }
    IffClose(stepped);
    IffClose(walked);
  }
}

TEST_F(IffReaderTest, FindReportsFormsUnderTheirTypeAndGoesOnFromTheCursor) {
  const std::int32_t handle = OpenBytes(MatLike);
  ChunkInfo info;
  ASSERT_TRUE(IffFindChunk(handle, info, MakeChunkId("BITM")));
  EXPECT_EQ(info.Offset, 0);
  EXPECT_EQ(info.HeaderSize, 12);
  ASSERT_TRUE(IffNextChunk(handle, info));
  EXPECT_EQ(info.Offset, 12);  // the cursor stood just inside the FORM
  EXPECT_FALSE(IffFindChunk(handle, info, MakeChunkId("INFO")));  // no rewind of its own
  EXPECT_EQ(info.Offset, -1);
  EXPECT_EQ(info.Size, -1);
  IffRewind(handle);
  EXPECT_FALSE(IffFindChunk(handle, info, MakeChunkId("FORM")));
  IffRewind(handle);
  EXPECT_TRUE(IffFindChunk(handle, info, MakeChunkId("CMAP")));
}

TEST_F(IffReaderTest, EmptyFileEndsTheWalkAtOnce) {
  const std::int32_t handle = OpenBytes({});
  ChunkInfo info;
  info.ID = MakeChunkId("KEEP");
  EXPECT_FALSE(IffNextChunk(handle, info));
  EXPECT_FALSE(IffFindChunk(handle, info, MakeChunkId("BITM")));
  EXPECT_EQ(ChunkIdText(info.ID), "KEEP");
  EXPECT_EQ(info.Offset, -1);
  EXPECT_EQ(info.Size, -1);
}

TEST_F(IffReaderTest, OddLengthsArePaddedToEven) {
  const std::int32_t handle =
      OpenBytes(ChunkWithLength("ODD ", 765, Bytes(766, 0)) + Chunk("NEXT", {}));
  ChunkInfo info;
  ASSERT_TRUE(IffNextChunk(handle, info));
  EXPECT_EQ(info.Size, 766);
  ASSERT_TRUE(IffNextChunk(handle, info));
  EXPECT_EQ(ChunkIdText(info.ID), "NEXT");
  EXPECT_EQ(info.Offset, 774);
}

TEST_F(IffReaderTest, NulIdentifierEndsTheWalkAndMovesTheCursorOnByFour) {
  const std::int32_t handle = OpenBytes(Bytes(4, 0) + Chunk("NEXT", {}));
  ChunkInfo info;
  EXPECT_FALSE(IffNextChunk(handle, info));
  EXPECT_EQ(info.Offset, 0);
  EXPECT_EQ(info.Size, 0);
  ASSERT_TRUE(IffNextChunk(handle, info));
  EXPECT_EQ(info.Offset, 4);
}

TEST_F(IffReaderTest, IdentifierCutShortEndsTheWalkQuietly) {
  const std::int32_t handle = OpenBytes(Chunk("ONE ", {}) + Text("TWO"));
  ChunkInfo info;
  ASSERT_TRUE(IffNextChunk(handle, info));
  EXPECT_FALSE(IffNextChunk(handle, info));
  EXPECT_EQ(ChunkIdText(info.ID), "ONE ");
  EXPECT_FALSE(IffNextChunk(handle, info));  // the cursor did not move
}

TEST_F(IffReaderTest, CutShortHeadersAreReaderErrors) {
  const Bytes chunkCut = Chunk("PAD ", Bytes(18, 0)) + Text("ABCD") + Bytes{0, 0};
  std::int32_t handle = OpenBytes(chunkCut);
  ChunkInfo info;
  ASSERT_TRUE(IffNextChunk(handle, info));
  const ChunkInfo before = info;
  EXPECT_EQ(
      Message([&] { IffNextChunk(handle, info); }),
      "EIffReader_ErrorInChunk: EIffReader_ErrorInChunk: Error in Chunk \"ABCD\" at offset 1A");
  EXPECT_EQ(info.Offset, before.Offset);  // Info as it was before the failed step

  handle = OpenBytes(Text("FORM") + BigEndian32(20) + Text("BI"));
  EXPECT_EQ(Message([&] { IffNextChunk(handle, info); }),
            "EIffReader_ErrorInForm: EIffReader_ErrorInForm: Error in Form \"BI\" at offset 0");
  // Three bytes of type, one short of it: the same error, with what is there.
  handle = OpenBytes(Text("FORM") + BigEndian32(20) + Text("BIT"));
  EXPECT_EQ(Message([&] { IffNextChunk(handle, info); }),
            "EIffReader_ErrorInForm: EIffReader_ErrorInForm: Error in Form \"BIT\" at offset 0");
  handle = OpenBytes(Text("FORM") + Bytes{0, 0});
  EXPECT_EQ(InOutCodeOf([&] { IffNextChunk(handle, info); }), 100);
}

TEST_F(IffReaderTest, LengthThatCannotBeMadeEvenOverflows) {
  for (const char* tag : {"FORM", "DATA"}) {
    const std::int32_t handle = OpenBytes(ChunkWithLength(tag, INT32_MAX, Text("BITM")));
    ChunkInfo info;
    EXPECT_THROW(IffNextChunk(handle, info), EIntOverflow) << tag;
  }
}

// An even length is no overflow by itself, but the position of the entry
// after the chunk is: behind the chunk's header, or further into the file.
TEST_F(IffReaderTest, TheStepToTheNextEntryOverflows) {
  for (const Bytes& content :
       {ChunkWithLength("DATA", 0x7FFFFFFE, {}),
        Chunk("PAD ", Bytes(100, 0)) + ChunkWithLength("DATA", 0x7FFFFFA0, {})}) {
    const std::int32_t handle = OpenBytes(content);
    ChunkInfo info;
    EXPECT_THROW(IffFindChunk(handle, info, MakeChunkId("NONE")), EIntOverflow);
  }
}

TEST_F(IffReaderTest, NegativeChunkLengthIsReportedAndEndsTheWalk) {
  const std::int32_t handle = OpenBytes(
      Form("BITM", ChunkWithLength("BAD ", 0xFFFFFFF0u, {}) + Chunk("PXLS", Bytes(2, 0))));
  ChunkInfo info;
  ASSERT_TRUE(IffNextChunk(handle, info));
  ASSERT_TRUE(IffNextChunk(handle, info));
  EXPECT_EQ(ChunkIdText(info.ID), "BAD ");
  EXPECT_EQ(info.Size, -16);
  EXPECT_FALSE(IffNextChunk(handle, info));
  EXPECT_FALSE(IffNextChunk(handle, info));
  IffRewind(handle);
  EXPECT_FALSE(IffFindChunk(handle, info, MakeChunkId("PXLS")));

  IffRewind(handle);  // a FORM's length bounds nothing, negative or not
  const std::int32_t formHandle =
      OpenBytes(ChunkWithLength("FORM", 0xFFFFFFFFu, Text("BITM")) + Chunk("PXLS", {}));
  ASSERT_TRUE(IffNextChunk(formHandle, info));
  EXPECT_EQ(info.Size, -1);
  EXPECT_TRUE(IffFindChunk(formHandle, info, MakeChunkId("PXLS")));
}

// The walk as the layout reads, entry by entry from the bytes, for the
// walks that step over runs of chunks of one length to be held against.
std::vector<ChunkInfo> TextbookWalk(const Bytes& bytes) {
  std::vector<ChunkInfo> entries;
  const auto field = [&](std::size_t at) {
    return static_cast<std::int32_t>(std::uint32_t{bytes[at]} << 24 |
                                     std::uint32_t{bytes[at + 1]} << 16 |
                                     std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3]);
  };
  std::size_t at = 0;
  while (at + 4 <= bytes.size() && bytes[at] != 0) {
    ChunkInfo info;
    std::memcpy(info.ID.data(), &bytes[at], 4);
    info.Offset = static_cast<std::int32_t>(at);
    const bool form = SameId(info.ID, MakeChunkId("FORM"));
    info.HeaderSize = form ? 12 : 8;
    if (at + static_cast<std::size_t>(info.HeaderSize) > bytes.size()) break;  // (none here)
    info.Size = field(at + 4);
    if (info.Size > 0 && info.Size % 2 != 0) ++info.Size;
    if (form) std::memcpy(info.ID.data(), &bytes[at + 8], 4);
    entries.push_back(info);
    if (info.Size < 0) break;
    at += form ? 12 : 8 + static_cast<std::size_t>(info.Size);
  }
  return entries;
}

// Many chunks of one length are stepped over without reading each length
// anew: what is met is what the layout says, wherever such a run ends (a
// FORM, another length, an odd one, a NUL identifier, a negative length,
// the end of a piece read ahead or of the file), for a walk over bytes and
// for the steps of a slot alike.
TEST_F(IffReaderTest, RunsOfChunksOfOneLengthAreWalkedAsTheLayoutSays) {
  const auto run = [](const char* id, std::size_t count, std::size_t length) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) bytes = bytes + Chunk(id, Bytes(length, 7));
    return bytes;
  };
  const Bytes cases[] = {
      Form("BITM", run("JUNK", 20000, 0) + Chunk("INFO", Bytes(8, 1))),  // across pieces
      run("AAAA", 3, 4) + run("BBBB", 3, 4) + run("CCCC", 2, 6) + Chunk("ODD ", Bytes(3, 1)) +
          run("EVEN", 3, 4) + Form("PAL ", run("CMAP", 3, 6)) + run("TAIL", 2, 6),
      run("JUNK", 5, 4) + Form("EMPT", {}) + run("JUNK", 2, 4),  // a FORM of the run's length
      run("JUNK", 100, 2) + ChunkWithLength("NEG ", 0xFFFFFFF0u, {}) + run("JUNK", 3, 2),
      run("JUNK", 100, 0) + Bytes{0, 'N', 'U', 'L', 0, 0, 0, 0} + run("JUNK", 3, 0),
      run("JUNK", 9000, 6) + Text("JU"),                  // the file ends inside a header
      run("JUNK", 8191, 0) + Chunk("LAST", Bytes(2, 0)),  // (a piece's last whole header)
  };
  for (const Bytes& content : cases) {
    SCOPED_TRACE(content.size());
    const std::vector<ChunkInfo> expected = TextbookWalk(content);
    std::vector<ChunkInfo> walked;
    support::MemoryBytes bytes(content);
    IffWalk(bytes, [&](const ChunkInfo& info) {
      walked.push_back(info);
      return true;
    });
    std::vector<ChunkInfo> stepped;
    const std::int32_t handle = OpenBytes(content);
    for (ChunkInfo info; IffNextChunk(handle, info);) stepped.push_back(info);
    IffClose(handle);
    for (const std::vector<ChunkInfo>* walk : {&walked, &stepped}) {
      ASSERT_EQ(walk->size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const ChunkInfo& a = (*walk)[i];
        const ChunkInfo& b = expected[i];
        ASSERT_TRUE(SameId(a.ID, b.ID) && a.Offset == b.Offset && a.Size == b.Size &&
                    a.HeaderSize == b.HeaderSize)
            << "entry " << i << ": " << ChunkIdText(a.ID) << " at " << a.Offset << ", expected "
            << ChunkIdText(b.ID) << " at " << b.Offset;
      }
    }
  }
}

TEST_F(IffReaderTest, MissingFileIsNoticedByTheFirstStep) {
  const std::int32_t handle = IffOpen(Dir / "absent.mat");
  ChunkInfo info;
  EXPECT_EQ(InOutCodeOf([&] { IffNextChunk(handle, info); }), 2);
  // A slot that never had a name bound to it cannot be walked.
  EXPECT_EQ(InOutCodeOf([&] { IffNextChunk(MaxIffFiles, info); }), 102);
}

TEST_F(IffReaderTest, ThirtyTwoHandlesAndTheLowestFreeSlotIsReused) {
  for (std::int32_t expected = 1; expected <= MaxIffFiles; ++expected) {
    EXPECT_EQ(IffOpen("name" + std::to_string(expected)), expected);
  }
  EXPECT_EQ(Message([] { IffOpen("extra.mat"); }),
            "EIffReader_NoFreeFileHandles: EIffReader_NoFreeFileHandles: No free file handles! "
            "Cannot open file extra.mat");
  IffClose(5);
  IffClose(5);  // releasing a free slot is harmless
  EXPECT_EQ(IffOpen("again"), 5);
}

TEST_F(IffReaderTest, HandlesOutsideTheTableAreRangeErrors) {
  ChunkInfo info;
  for (const std::int32_t handle : {0, -1, MaxIffFiles + 1}) {
    EXPECT_THROW(IffClose(handle), ERangeError);
    EXPECT_THROW(IffRewind(handle), ERangeError);
    EXPECT_THROW(IffNextChunk(handle, info), ERangeError);
    EXPECT_THROW(IffFindChunk(handle, info, MakeChunkId("BITM")), ERangeError);
  }
}

TEST_F(IffReaderTest, ReadBlockHoldsCountWithinTheBuffer) {
  Dir.Write("block", Text("0123456789ABCDEFGHIJ"));
  std::array<char, 8> guarded{};  // the first four are the buffer, the rest must stay untouched
  std::span<char> buffer(guarded.data(), 4);
  const struct {
    std::int32_t Position;
    std::int32_t Count;
    std::int32_t Read;
    const char* Held;
  } cases[] = {
      {2, 3, 3, "234"}, {0, 100, 4, "0123"}, {18, 4, 2, "IJ"}, {50, 4, 0, ""}, {0, -5, 0, ""}};
  for (const auto& c : cases) {
    guarded.fill('\0');
    EXPECT_EQ(IffReadBlock(Dir / "block", c.Position, buffer, c.Count), c.Read) << c.Position;
    EXPECT_EQ(std::string(guarded.data()), c.Held) << c.Position;
  }
}

// Many chunks of many sizes, so that entry headers fall across the pieces in
// which a walk reads its file, and chunks longer than a piece are skipped.
TEST_F(IffReaderTest, AWalkOverManyChunksReportsEachInOrder) {
  Bytes content;
  std::vector<std::pair<std::int32_t, std::int32_t>> expected;  // offset, size
  for (std::uint32_t i = 0; i < 4000; ++i) {
    const std::uint32_t length = i % 500 == 7 ? 70'001 : (i * 7) % 61;
    expected.emplace_back(static_cast<std::int32_t>(content.size()),
                          static_cast<std::int32_t>(length + length % 2));
    content = content + Chunk(std::to_string(1000 + i % 1000), Bytes(length, 0x41));
  }
  const std::int32_t handle = OpenBytes(content + Text("ABCD") + Bytes{0, 0});
  ChunkInfo info;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(IffNextChunk(handle, info)) << i;
    ASSERT_EQ(ChunkIdText(info.ID), std::to_string(1000 + i % 1000)) << i;
    ASSERT_EQ(info.Offset, expected[i].first) << i;
    ASSERT_EQ(info.Size, expected[i].second) << i;
  }
  EXPECT_THROW(IffNextChunk(handle, info), EIffReader_ErrorInChunk);
}

// The file is opened by the first step and held until the walk ends or the
// slot is released: taking the file away after the first step does not
// disturb the walk, and after its end the next step looks for it again.
TEST_F(IffReaderTest, AWalkOpensItsFileOnceAndGivesItBackAtItsEnd) {
  Bytes content;
  for (int i = 0; i < 5000; ++i) content = content + Chunk("JUNK", {});
  std::int32_t handle = OpenBytes(content);
  ChunkInfo info;
  ASSERT_TRUE(IffNextChunk(handle, info));
  std::filesystem::remove(Dir / "f.iff");
  int steps = 1;
  while (IffNextChunk(handle, info)) ++steps;
  EXPECT_EQ(steps, 5000);
  EXPECT_EQ(info.Offset, 8 * 4999);
  IffRewind(handle);
  EXPECT_EQ(InOutCodeOf([&] { IffNextChunk(handle, info); }), 2);

  handle = OpenBytes(content);
  ASSERT_TRUE(IffNextChunk(handle, info));
  IffClose(handle);
  std::filesystem::remove(Dir / "f.iff");
  EXPECT_EQ(InOutCodeOf([&] { IffNextChunk(handle, info); }), 2);
}

}  // namespace
}  // namespace iffreader
