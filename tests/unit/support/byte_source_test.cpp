// Bytes read ahead in pieces: the same bytes as the source gives, at any
// position and length, in a few reads of the source however many small
// reads one after another ask for them.
#include "support/byte_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace support {
namespace {

class CountedBytes final : public ByteSource {
 public:
  explicit CountedBytes(std::span<const unsigned char> bytes) : Bytes_(bytes) {}
  std::int64_t Length() override {
    ++Lengths;
    return Bytes_.Length();
  }
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override {
    ++Reads;
    return Bytes_.ReadAt(position, buffer, count);
  }
  int Reads = 0;
  int Lengths = 0;

 private:
  MemoryBytes Bytes_;
};

std::vector<unsigned char> Numbered(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return bytes;
}

TEST(ReadAheadBytes, SmallReadsOneAfterAnotherCostAReadOfTheSourceAPiece) {
  const std::vector<unsigned char> bytes = Numbered(200'000);
  CountedBytes source(bytes);
  ReadAheadBytes ahead(source);
  for (std::int64_t at = 0; at < 200'000; at += 8) {
    unsigned char got[12] = {};
    const std::int32_t count = ahead.ReadAt(at, got, 12);
    ASSERT_EQ(count, std::min<std::int64_t>(12, 200'000 - at)) << at;
    for (std::int32_t i = 0; i < count; ++i) {
      ASSERT_EQ(got[i], bytes[static_cast<std::size_t>(at + i)]) << at + i;
    }
  }
  EXPECT_LE(source.Reads, 8);
}

TEST(ReadAheadBytes, AnyPositionAndLengthGiveTheSourcesBytes) {
  const std::vector<unsigned char> bytes = Numbered(150'000);
  MemoryBytes plain(bytes);
  CountedBytes source(bytes);
  ReadAheadBytes ahead(source);
  std::mt19937 random(7);
  for (int i = 0; i < 2'000; ++i) {
    const std::int64_t at = std::uniform_int_distribution<std::int64_t>(0, 151'000)(random);
    const std::int32_t count = std::uniform_int_distribution<std::int32_t>(0, 70'000)(random);
    std::vector<unsigned char> want(static_cast<std::size_t>(count));
    std::vector<unsigned char> got(static_cast<std::size_t>(count));
    const std::int32_t wanted = plain.ReadAt(at, want.data(), count);
    ASSERT_EQ(ahead.ReadAt(at, got.data(), count), wanted) << at << " " << count;
    want.resize(static_cast<std::size_t>(wanted));
    got.resize(static_cast<std::size_t>(wanted));
    ASSERT_EQ(got, want) << at << " " << count;
  }
}

// A file smaller than a piece is read once, however a reader walks it:
// its header, entries here and there, past its end and back, a read of a
// piece or more; its length is what that read told.
TEST(ReadAheadBytes, AFileSmallerThanAPieceIsReadOnce) {
  const std::vector<unsigned char> bytes = Numbered(5'000);
  CountedBytes source(bytes);
  ReadAheadBytes ahead(source);
  unsigned char got[64] = {};
  for (const std::int64_t at : {0, 12, 4'990, 5'000, 6'000, 20, 4'000}) {
    ASSERT_EQ(ahead.ReadAt(at, got, 64), std::clamp<std::int64_t>(5'000 - at, 0, 64)) << at;
    std::vector<unsigned char> piece(70'000);
    ASSERT_EQ(ahead.ReadAt(at, piece.data(), 70'000), std::max<std::int64_t>(5'000 - at, 0));
    if (at < 5'000) {
      EXPECT_EQ(got[0], bytes[static_cast<std::size_t>(at)]) << at;
    }
    EXPECT_EQ(ahead.Length(), 5'000);
  }
  EXPECT_EQ(source.Reads, 1);
  EXPECT_EQ(source.Lengths, 0) << "the read from its start told its length";
}

}  // namespace
}  // namespace support
