// Bytes that are read at any position, wherever they are: an open file
// (CheckedFile) or bytes in memory (MemoryBytes). The readers of the formats
// take them, so that a large file is read only where its entries lie and a
// test hands them the bytes it built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace support {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // How many bytes there are: a file may hold more than a length field of
  // its format can name.
  virtual std::int64_t Length() = 0;
  // Reads up to `count` bytes from `position` (not negative) and returns how
  // many arrived: fewer only where the bytes end. A file raises EInOutError.
  virtual std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) = 0;
};

class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const unsigned char> bytes) : Bytes_(bytes) {}
  std::int64_t Length() override;
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;

 private:
  std::span<const unsigned char> Bytes_;
};

// Another source read ahead in pieces: many small reads one after another
// (a PNG file's chunk headers) cost one read of the source a piece, which
// matters where each read of a file is a slow call of its own (Windows, and
// more so under Wine). Reads larger than a piece go straight through.
class ReadAheadBytes final : public ByteSource {
 public:
  explicit ReadAheadBytes(ByteSource& source) : Source_(source) {}
  // The source's length when first asked, or as a read from its start that
  // reached its end told it: its bytes are read as they were.
  std::int64_t Length() override;
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;

 private:
  static constexpr std::int32_t PieceSize = 65'536;
  ByteSource& Source_;
  // Left unset until read into: a file of a few KiB costs no clearing of
  // the whole piece.
  std::unique_ptr<unsigned char[]> Piece_;
  std::size_t PieceLength_ = 0;
  std::int64_t PieceAt_ = 0;  // where the piece's bytes begin in the source
  std::int64_t Length_ = -1;  // not yet asked
  bool ReadOnce_ = false;     // the piece holds what a read gave
};

}  // namespace support
