/*
 * Answers reads at any position, from a span in memory or from one 64 KiB piece held of another
 * source. ReadAheadBytes::ReadAt serves what the piece covers and otherwise refills it from the
 * asked position, so small reads going forward share one read of the source. A piece filled short
 * marks the source's end, and Length relies on that too.
 */
#include "support/byte_source.h"

#include <algorithm>
#include <cstring>

namespace support {

std::int64_t MemoryBytes::Length() { return static_cast<std::int64_t>(Bytes_.size()); }

// A negative position reads from the start; one at or past the end gives 0 bytes.
std::int32_t MemoryBytes::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  const auto at = static_cast<std::size_t>(std::max<std::int64_t>(position, 0));
  if (at >= Bytes_.size() || count <= 0) return 0;
  const std::size_t got = std::min(Bytes_.size() - at, static_cast<std::size_t>(count));
  std::memcpy(buffer, Bytes_.data() + at, got);
  return static_cast<std::int32_t>(got);
}

std::int64_t ReadAheadBytes::Length() {
  if (Length_ < 0) {
    // A short piece from position 0 is the whole source: if it holds 24 bytes, the length is 24
    // and the source is not asked.
    const bool whole =
        ReadOnce_ && PieceAt_ == 0 && PieceLength_ < static_cast<std::size_t>(PieceSize);
    Length_ = whole ? static_cast<std::int64_t>(PieceLength_) : Source_.Length();
  }
  return Length_;
}

std::int32_t ReadAheadBytes::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  const std::int64_t end = PieceAt_ + static_cast<std::int64_t>(PieceLength_);
  // A piece the source filled only in part holds all there is from PieceAt_.
  const bool toTheEnd = ReadOnce_ && PieceLength_ < static_cast<std::size_t>(PieceSize);
  // With a full piece at 0, a read of 8 bytes at 65,532 would end at 65,540, past 65,536: the next
  // piece then starts at 65,532.
  const bool held = position >= PieceAt_ && (toTheEnd || position + count <= end);
  if (!Piece_) Piece_ = std::make_unique_for_overwrite<unsigned char[]>(PieceSize);
  if (!held && count >= PieceSize) {
    // Straight through; bytes that reach the end are kept as the piece.
    const std::int32_t got = Source_.ReadAt(position, buffer, count);
    if (got >= 0 && got < PieceSize) {
      std::memcpy(Piece_.get(), buffer, static_cast<std::size_t>(got));
      PieceLength_ = static_cast<std::size_t>(got);
      PieceAt_ = position;
      ReadOnce_ = true;
    }
    return got;
  }
  if (!held) {
    ReadOnce_ = true;
    const std::int32_t got = Source_.ReadAt(position, Piece_.get(), PieceSize);
    PieceLength_ = static_cast<std::size_t>(std::max(got, 0));
    PieceAt_ = position;
  }
  const auto from = static_cast<std::size_t>(position - PieceAt_);
  // A position past the end of a short piece counts as held and gives 0 here.
  const std::size_t got =
      from >= PieceLength_ ? 0 : std::min(PieceLength_ - from, static_cast<std::size_t>(count));
  if (got > 0) std::memcpy(buffer, Piece_.get() + from, got);
  return static_cast<std::int32_t>(got);
}

}  // namespace support
