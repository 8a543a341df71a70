// One step of an IFF walk, inline: a walk of millions of entries spends its
// time here, and a step that is a call (or a callback that is one) costs
// more than the step itself. What iffreader.h's walks share; the rare paths
// (a new piece of the file, an error) are calls into iffreader.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "iffreader/chunk_info.h"
#include "support/byte_order.h"
#include "support/byte_source.h"
#include "support/checked_math.h"

namespace iffreader::walk {

// A walk reads its file in pieces of this size and takes the entry headers
// from the piece, instead of one read of the system per entry.
inline constexpr std::int32_t PieceSize = 65'536;
inline constexpr std::int32_t EntryHeaderSize = 12;

// The entry headers of one open file, read ahead. The piece is valid only
// while the file that filled it stays open: Forget it when the file closes.
class HeaderReader {
 public:
  void Forget() {
    Length_ = 0;
    Whole_ = 0;
    ReachesEnd_ = false;
  }

  // Up to twelve bytes at `position`, as one read of the file there would give
  // them; the piece is read anew when it does not hold them. `header` points
  // at them: into the piece, or into `tail` near the end of the file.
  std::int32_t HeaderAt(support::ByteSource& file, std::int32_t position,
                        unsigned char (&tail)[EntryHeaderSize], const unsigned char*& header) {
    // One comparison: a position before the piece wraps to a large number.
    const auto into = static_cast<std::uint32_t>(position - Start_);
    if (into < Whole_) {
      header = Piece_.get() + into;
      return EntryHeaderSize;
    }
    return HeaderNearEnd(file, position, tail, header);
  }

 private:
  std::int64_t PieceEnd() const { return std::int64_t{Start_} + Length_; }
  // HeaderAt where the piece does not hold all twelve bytes.
  std::int32_t HeaderNearEnd(support::ByteSource& file, std::int32_t position,
                             unsigned char (&tail)[EntryHeaderSize], const unsigned char*& header);

  std::unique_ptr<unsigned char[]> Piece_;
  std::int32_t Start_ = 0;
  std::int32_t Length_ = 0;
  std::uint32_t Whole_ = 0;  // the positions from Start_ on whose whole header the piece holds
  bool ReachesEnd_ = false;  // the piece holds everything up to the end of the file
};

// Where a walk stands in its file.
struct WalkPosition {
  std::int32_t Cursor = 0;
  bool Ended = false;  // a negative chunk length stopped the walk
};

// The errors of a step, raised out of line.
[[noreturn]] void ReadBeyondEnd();
[[noreturn]] void ErrorInForm(const ChunkId& id, std::int32_t offset);
[[noreturn]] void ErrorInChunk(const ChunkId& id, std::int32_t offset);

// Odd positive lengths are padded to even; a negative one stays as it is.
inline std::int32_t MadeEven(std::int32_t length) {
  return length > 0 && (length & 1) != 0 ? support::CheckedAdd(length, 1) : length;
}

inline ChunkId ToChunkId(const unsigned char* bytes) {
  ChunkId id;
  std::memcpy(id.data(), bytes, id.size());
  return id;
}

inline constexpr ChunkId FormTag = MakeChunkId("FORM");

// One step of a walk over an open file: the entry at the cursor into `info`,
// the cursor past its header (a FORM) or its data (a chunk). False at the
// end of the walk; `info` and the position are then left as IffNextChunk
// describes. An error leaves both as they were.
inline bool WalkStep(support::ByteSource& file, HeaderReader& headers, WalkPosition& walk,
                     ChunkInfo& info) {
  using support::CheckedAdd;
  if (walk.Ended) return false;
  std::int32_t pos = walk.Cursor;
  // The entry in locals, stored field by field at the end: a struct built
  // in pieces and copied whole makes the processor wait at every entry.
  ChunkId id{};
  std::int32_t size = 0;
  std::int32_t headerSize = info.HeaderSize;
  bool ended = false;

  // The whole entry header at once; what arrived decides as reading its
  // fields one after the other would.
  unsigned char tail[EntryHeaderSize];
  const unsigned char* header = nullptr;
  const std::int32_t got = headers.HeaderAt(file, pos, tail, header);
  if (got < 4) return false;
  bool result = true;
  const std::int32_t offset = pos;
  pos = CheckedAdd(pos, 4);

  if (SameId(ToChunkId(header), FormTag)) {
    if (got < 8) ReadBeyondEnd();
    size = MadeEven(support::GetBigEndian32(header + 4));
    std::memcpy(id.data(), header + 8, static_cast<std::size_t>(got - 8));
    if (got < 12) ErrorInForm(id, offset);
    headerSize = 12;
    pos = CheckedAdd(pos, 8);
  } else {
    id = ToChunkId(header);
    if (header[0] == '\0') {
      result = false;
    } else {
      if (got < 8) ErrorInChunk(id, offset);
      size = MadeEven(support::GetBigEndian32(header + 4));
      headerSize = 8;
      if (size < 0) {
        ended = true;
      } else {
        pos = CheckedAdd(CheckedAdd(pos, size), 4);
      }
    }
  }

  info.ID = id;
  info.Offset = offset;
  info.Size = size;
  info.HeaderSize = headerSize;
  walk.Cursor = pos;
  walk.Ended = ended;
  return result;
}

}  // namespace iffreader::walk
