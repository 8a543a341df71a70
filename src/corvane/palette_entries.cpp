#include "corvane/palette_entries.h"

#include <array>

#include "support/checked_math.h"

namespace corvane {

namespace {

// Triplets moved per piece: memory stays the same whatever the palette's size.
constexpr std::int32_t TripletsPerPiece = 16'384;

}  // namespace

void WritePaletteEntries(CheckedFile& from, const ChunkInfo& entry, CheckedFile& target) {
  from.Seek(CheckedAdd(entry.Offset, 8));
  std::array<unsigned char, 3 * TripletsPerPiece> triplets;
  std::array<unsigned char, 4 * TripletsPerPiece> entries;
  for (std::int32_t remaining = entry.Size / 3; remaining > 0;) {
    const std::int32_t wanted = std::min(remaining, TripletsPerPiece);
    const std::int32_t whole = from.ReadUpTo(triplets.data(), 3 * wanted) / 3;
    for (std::size_t i = 0; i < static_cast<std::size_t>(whole); ++i) {
      entries[4 * i] = triplets[3 * i + 2];
      entries[4 * i + 1] = triplets[3 * i + 1];
      entries[4 * i + 2] = triplets[3 * i];
      entries[4 * i + 3] = 0;
    }
    // The entries before a triplet cut short are written, as one by one.
    target.WriteRecords(entries.data(), 4 * whole, 4);
    if (whole < wanted) throw EInOutError(CodeReadBeyondEnd);
    remaining -= whole;
  }
}

}  // namespace corvane
