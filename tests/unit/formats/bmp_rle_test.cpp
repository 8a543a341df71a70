#include "formats/bmp/bmp_rle.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

using Bytes = std::vector<unsigned char>;

struct Decoded {
  std::optional<Problem> Fault;
  Bytes Indices;
};

// A 4 x 3 image (rows of 8 pixels with their padding in RLE4, 4 in RLE8),
// every pixel 9 before the codes run.
Decoded Decode(const Bytes& data, bool fourBits) {
  Decoded decoded{std::nullopt, Bytes(12, 9)};
  support::MemoryBytes bytes(data);
  decoded.Fault =
      DecodeRle(bytes, 0, data.size(), fourBits, 4, fourBits ? 8 : 4, 3, decoded.Indices);
  return decoded;
}

TEST(BmpRle, CodesSetThePixelsTheyName) {
  const struct {
    const char* Codes;
    bool FourBits;
    Bytes Data;
    Bytes Indices;
  } cases[] = {
      {"runs and rows",
       false,
       {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 4, 5, 0, 1},
       {1, 1, 1, 1, 2, 2, 3, 3, 5, 5, 5, 5}},
      {"an absolute run padded to even",
       false,
       {0, 3, 7, 8, 6, 0, 1, 4, 0, 0, 4, 2, 0, 1},
       {7, 8, 6, 4, 2, 2, 2, 2, 9, 9, 9, 9}},
      {"a move right and down",
       false,
       {1, 1, 0, 2, 2, 1, 1, 3, 0, 1},
       {1, 9, 9, 9, 9, 9, 9, 3, 9, 9, 9, 9}},
      {"nibbles in turn",
       true,
       {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1},
       {1, 2, 1, 2, 3, 4, 5, 9, 9, 9, 9, 9}},
      {"a row coded into its padding",
       true,
       {8, 0x66, 0, 0, 1, 0x70, 0, 1},
       {6, 6, 6, 6, 7, 9, 9, 9, 9, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(c.Data, c.FourBits);
    EXPECT_FALSE(decoded.Fault) << c.Codes << ": " << decoded.Fault->Text;
    EXPECT_EQ(decoded.Indices, c.Indices) << c.Codes;
  }
}

TEST(BmpRle, CodesThatLeaveTheImageOrTheDataAreFaults) {
  const struct {
    const char* Fault;
    Bytes Data;
    ProblemCode Code;
  } cases[] = {
      {"no end-of-image code", {4, 1}, ProblemCode::CutShort},
      {"data cut inside a move", {0, 2, 1}, ProblemCode::CutShort},
      {"data cut inside an absolute run", {0, 4, 1, 2, 3}, ProblemCode::CutShort},
      {"an absolute run without its pad byte", {0, 3, 1, 2, 3}, ProblemCode::CutShort},
      {"a run past the end of the row", {5, 1, 0, 1}, ProblemCode::BmpDamaged},
      {"a move past the last row", {0, 2, 0, 4, 0, 1}, ProblemCode::BmpDamaged},
      {"a move past the row's end", {0, 2, 5, 0, 0, 1}, ProblemCode::BmpDamaged},
      {"more rows than the height", {0, 0, 0, 0, 0, 0, 1, 1, 0, 1}, ProblemCode::BmpDamaged},
      {"an end of row past the last row", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, ProblemCode::BmpDamaged},
  };
  for (const auto& c : cases) {
    const Decoded decoded = Decode(c.Data, false);
    ASSERT_TRUE(decoded.Fault) << c.Fault;
    EXPECT_EQ(decoded.Fault->Code, c.Code) << c.Fault << ": " << decoded.Fault->Text;
  }
  // The move to the start of the row after the last one stays inside: a
  // code after it is the fault. So does the end of the last row.
  EXPECT_FALSE(Decode({0, 2, 0, 3, 0, 1}, false).Fault);
  EXPECT_FALSE(Decode({0, 0, 0, 0, 0, 0, 0, 1}, false).Fault);
}

// Data that runs on without end (moves that go nowhere, as a file padded
// with them would hold) is stopped after what the image can take, not read
// to its end.
TEST(BmpRle, DataThatRunsOnIsStoppedByTheImage) {
  Bytes moves;
  for (int i = 0; i < 100'000; ++i) moves.insert(moves.end(), {0, 2, 0, 0});
  const Decoded decoded = Decode(moves, false);
  ASSERT_TRUE(decoded.Fault);
  EXPECT_EQ(decoded.Fault->Text, "RLE data runs on past all that an image of its size can hold");
}

}  // namespace
}  // namespace formats
