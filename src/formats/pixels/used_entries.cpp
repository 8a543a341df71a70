/*
 * Collects the set of byte values that occur among pixels. The reading form feeds each piece to
 * the in-memory form and merges the sets, stopping once all 256 are present.
 */
#include "formats/pixels/used_entries.h"

#include <algorithm>
#include <array>
#include <vector>

namespace formats {

EntrySet UsedEntries(std::span<const unsigned char> pixels) {
  // Marked in plain flags, a store a pixel, four a step, then gathered.
  std::array<bool, 256> seen{};
  const unsigned char* at = pixels.data();
  const unsigned char* const end = at + pixels.size();
  for (; end - at >= 4; at += 4) {
    seen[at[0]] = true;
    seen[at[1]] = true;
    seen[at[2]] = true;
    seen[at[3]] = true;
  }
  // The last 0 to 3 pixels, too few for a step of four.
  for (; at != end; ++at) seen[*at] = true;
  EntrySet used;
  for (std::size_t entry = 0; entry < seen.size(); ++entry) {
    if (seen[entry]) used.set(entry);
  }
  return used;
}

EntrySet UsedEntries(support::ByteSource& bytes, std::int64_t position, std::int64_t count) {
  constexpr std::int32_t pieceSize = 1 << 20;
  // A negative count is raised to 0 here, since as an unsigned size it would be enormous.
  std::vector<unsigned char> piece(static_cast<std::size_t>(
      std::min<std::int64_t>(std::max<std::int64_t>(count, 0), pieceSize)));
  EntrySet used;
  while (count > 0 && !used.all()) {
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(count, pieceSize));
    const std::int32_t got = bytes.ReadAt(position, piece.data(), wanted);
    // A failed read ends the loop quietly: the set then holds what was met before it.
    if (got <= 0) break;
    used |= UsedEntries(std::span(piece).first(static_cast<std::size_t>(got)));
    position += got;
    count -= got;
  }
  return used;
}

}  // namespace formats
