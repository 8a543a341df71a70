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
  // The piece as it stands: each position from Start below Start + Whole
  // has its whole header in it.
  struct Held {
    const unsigned char* Bytes;
    std::int32_t Start;
    std::uint32_t Whole;
  };
  Held Piece() const { return {Piece_.get(), Start_, Whole_}; }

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
  // The last chunk's length field as it stands in the file, its length and
  // the step past its data. A chunk of the same field steps on by it: the
  // next header's place is then known without waiting for the read of this
  // one's length, and a run of many entries of one length goes at the pace
  // of the processor, not of its memory.
  std::uint32_t LastField = 0;
  std::int32_t LastSize = 0;
  std::int32_t LastStep = 4;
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
      std::uint32_t field;
      std::memcpy(&field, header + 4, sizeof field);
      headerSize = 8;
      if (__builtin_expect(field == walk.LastField, 1)) {
        size = walk.LastSize;
        pos = CheckedAdd(pos, walk.LastStep);
      } else {
        size = MadeEven(support::GetBigEndian32(header + 4));
        if (size < 0) {
          ended = true;
        } else {
          pos = CheckedAdd(CheckedAdd(pos, size), 4);
          if (size <= INT32_MAX - 4) {
            walk.LastField = field;
            walk.LastSize = size;
            walk.LastStep = size + 4;
          }
        }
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

// After a chunk: the chunks that follow it in the piece with the same length
// field, each handed to `visit`, in locals. A file of millions of entries of
// one length (a hostile one, mostly) is walked at the pace of the
// processor. Anything else (a FORM, the end, another length, a header
// beyond the piece, a position past the largest) is left to WalkStep. False
// where `visit` ended the walk.
template <class Visit>
inline bool WalkRun(const HeaderReader& headers, WalkPosition& walk, ChunkInfo& info,
                    Visit& visit) {
  if (walk.Ended || info.HeaderSize != 8) return true;
  const HeaderReader::Held piece = headers.Piece();
  const std::uint32_t field = walk.LastField;
  const std::int32_t size = walk.LastSize;
  const std::int32_t step = walk.LastStep + 4;  // from the header to the next
  std::uint32_t form;
  std::memcpy(&form, FormTag.data(), sizeof form);
  std::int32_t pos = walk.Cursor;
  bool going = true;
  for (;;) {
    const auto into = static_cast<std::uint32_t>(pos - piece.Start);
    if (into >= piece.Whole) break;
    const unsigned char* header = piece.Bytes + into;
    std::uint32_t id;
    std::uint32_t length;
    std::memcpy(&id, header, sizeof id);
    std::memcpy(&length, header + 4, sizeof length);
    std::int32_t next;
    if (header[0] == '\0' || id == form || length != field ||
        __builtin_add_overflow(pos, step, &next)) {
      break;
    }
    std::memcpy(info.ID.data(), header, 4);
    info.Offset = pos;
    info.Size = size;
    pos = next;
    if (!visit(static_cast<const ChunkInfo&>(info))) {
      going = false;
      break;
    }
  }
  walk.Cursor = pos;
  return going;
}

}  // namespace iffreader::walk
