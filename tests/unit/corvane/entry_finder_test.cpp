// One walk for several lookups finds what separate lookups from the start of
// the file find, and meets an error only where such a lookup would.
#include "corvane/entry_finder.h"

#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/iff_fixtures.h"
#include "support/temp_dir.h"

namespace corvane {
namespace {

using namespace testing_support::iff_fixtures;
using iffreader::ChunkIdText;
using iffreader::MakeChunkId;
using testing_support::TempDir;

const ChunkId Bitm = MakeChunkId("BITM");
const ChunkId Pal = MakeChunkId("PAL ");
const ChunkId Pxls = MakeChunkId("PXLS");
const ChunkId Info = MakeChunkId("INFO");

// A lookup on its own: a walk from the start of the file for one entry.
bool LookUpAlone(const std::string& file, const ChunkId& id, ChunkInfo& info) {
  const std::int32_t handle = IffOpen(file);
  IffRewind(handle);
  const bool found = IffFindChunk(handle, info, id);
  IffClose(handle);
  return found;
}

class EntryFinderTest : public ::testing::Test {
 protected:
  void SetUp() override { IffInit(); }
  TempDir Dir;
};

TEST_F(EntryFinderTest, FindsTheFirstEntryOfEachIdentifierInAnyOrder) {
  const struct {
    const char* Shape;
    Bytes Content;
  } cases[] = {
      {"usual", Form("BITM", Chunk("INFO", Bytes(8, 1)) + Form("PAL ", Chunk("CMAP", Bytes(6, 2))) +
                                 Chunk("PXLS", Bytes(3, 3)))},
      {"reversed", Chunk("PXLS", Bytes(2, 3)) + Chunk("INFO", Bytes(8, 1)) + Chunk("PAL ", {}) +
                       Chunk("NAME", Text("wood")) + Form("BITM", {})},
      {"twice", Form("BITM", Chunk("PXLS", {1}) + Chunk("PXLS", {2, 2}) + Chunk("PAL ", {}) +
                                 Chunk("PAL ", {}) + Chunk("INFO", Bytes(8, 0)))},
      {"PAL last", Form("BITM", Chunk("INFO", Bytes(8, 1)) + Chunk("PAL ", {}))},
      {"walk ends at NUL", Form("BITM", Chunk("PAL ", {})) + Bytes(4, 0) + Chunk("PXLS", {1})},
      {"negative length",
       Form("BITM", Chunk("PAL ", {}) + ChunkWithLength("BAD ", 0xFFFFFFFEu, {}) +
                        Chunk("INFO", Bytes(8, 1)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shape);
    Dir.Write("f.iff", c.Content);
    const std::string file = Dir / "f.iff";
    EntryFinder finder(file, {Bitm, Pal, Pxls, Info}, Pal);
    for (const ChunkId& id : {Pxls, Bitm, Info, Pal}) {
      ChunkInfo together;
      ChunkInfo alone;
      const bool found = finder.Find(id, together);
      ASSERT_EQ(found, LookUpAlone(file, id, alone)) << ChunkIdText(id);
      if (found) {
        EXPECT_EQ(together.Offset, alone.Offset);
        EXPECT_EQ(together.Size, alone.Size);
      }
    }
    ChunkInfo following;
    ChunkInfo expected;
    const std::int32_t handle = IffOpen(file);
    IffRewind(handle);
    const bool hasNext = IffFindChunk(handle, expected, Pal) && IffNextChunk(handle, expected);
    IffClose(handle);
    ASSERT_EQ(finder.FindFollowing(following), hasNext);
    if (hasNext) {
      EXPECT_EQ(following.Offset, expected.Offset);
    }
  }
}

TEST_F(EntryFinderTest, WalksOnlyAsFarAsTheEntryAskedFor) {
  // A chunk length cut short behind PAL: finding PAL and the entry after it
  // is no error, finding what lies behind the broken chunk is.
  Dir.Write("f.iff",
            Form("BITM", Chunk("PAL ", {}) + Chunk("CMAP", Bytes(3, 1))) + Text("ABCD") + Bytes{0});
  EntryFinder finder(Dir / "f.iff", {Bitm, Pal, Pxls}, Pal);
  ChunkInfo info;
  EXPECT_TRUE(finder.Find(Bitm, info));
  EXPECT_TRUE(finder.FindFollowing(info));
  EXPECT_EQ(ChunkIdText(info.ID), "CMAP");
  EXPECT_THROW(finder.Find(Pxls, info), EIffReader_ErrorInChunk);
}

}  // namespace
}  // namespace corvane
