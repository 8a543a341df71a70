/*
 * Scans stored pixel bytes for their largest value and turns a value beyond the palette into a
 * message that names a pixel. The two functions pair up: the cheap comparison with the highest
 * index decides whether the search for a place is made at all.
 */
#include "formats/pixels/highest_index.h"

#include <algorithm>
#include <string>
#include <vector>

namespace formats {

using support::ByteSource;

unsigned char HighestIndex(ByteSource& bytes, std::int64_t position, std::int64_t count) {
  constexpr std::int32_t pieceSize = 1 << 20;
  std::vector<unsigned char> piece(
      static_cast<std::size_t>(std::min<std::int64_t>(count, pieceSize)));
  unsigned char highest = 0;
  // Nothing is higher than 255: the rest need not be read.
  while (count > 0 && highest < 255) {
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(count, pieceSize));
    const std::int32_t got = bytes.ReadAt(position, piece.data(), wanted);
    // A failed or early-ended read stops the scan without a report: the result covers only the
    // bytes read so far.
    if (got <= 0) break;
    highest = std::max(highest, *std::max_element(piece.begin(), piece.begin() + got));
    position += got;
    count -= got;
  }
  return highest;
}

std::optional<Problem> PixelBeyondPalette(std::span<const unsigned char> indices,
                                          std::size_t columns, unsigned char highest,
                                          std::size_t entries) {
  if (highest < entries) return std::nullopt;
  // `highest` has to come from these same indices, so that the search stops at a pixel. With 5
  // columns, offset 7 is told as pixel 3 of row 2.
  const auto beyond = std::find_if(indices.begin(), indices.end(),
                                   [&](unsigned char index) { return index >= entries; });
  const auto at = static_cast<std::size_t>(beyond - indices.begin());
  return Problem{ProblemCode::IndexBeyondPalette,
                 "pixel " + std::to_string(at % columns + 1) + " of row " +
                     std::to_string(at / columns + 1) + " is index " + std::to_string(*beyond) +
                     ", beyond the palette's " + std::to_string(entries) + " entries"};
}

}  // namespace formats
