#include "formats/pixels/used_entries.h"

#include <algorithm>
#include <array>
#include <vector>

namespace formats {

EntrySet UsedEntries(support::ByteSource& bytes, std::int64_t position, std::int64_t count) {
  constexpr std::int32_t pieceSize = 1 << 20;
  std::vector<unsigned char> piece(static_cast<std::size_t>(
      std::min<std::int64_t>(std::max<std::int64_t>(count, 0), pieceSize)));
  EntrySet used;
  while (count > 0 && !used.all()) {
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(count, pieceSize));
    const std::int32_t got = bytes.ReadAt(position, piece.data(), wanted);
    if (got <= 0) break;
    // Marked in plain flags, a store a pixel, then gathered.
    std::array<bool, 256> seen{};
    for (std::int32_t i = 0; i < got; ++i) seen[piece[static_cast<std::size_t>(i)]] = true;
    for (std::size_t entry = 0; entry < seen.size(); ++entry) {
      if (seen[entry]) used.set(entry);
    }
    position += got;
    count -= got;
  }
  return used;
}

}  // namespace formats
