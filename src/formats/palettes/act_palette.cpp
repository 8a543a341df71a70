#include "formats/palettes/act_palette.h"

#include <algorithm>

namespace formats {

std::vector<unsigned char> EncodeActPalette(std::span<const unsigned char> triplets) {
  std::vector<unsigned char> table(triplets.begin(), triplets.end());
  table.resize(ActTableSize, 0);
  const std::size_t entries = triplets.size() / 3;
  if (entries < 256) {
    table.insert(table.end(), {static_cast<unsigned char>(entries >> 8),
                               static_cast<unsigned char>(entries), 0xFF, 0xFF});
  }
  return table;
}

std::vector<unsigned char> ReadActPalette(support::ByteSource& bytes) {
  std::vector<unsigned char> table(static_cast<std::size_t>(bytes.Length()));
  bytes.ReadAt(0, table.data(), static_cast<std::int32_t>(table.size()));
  std::size_t entries = 256;
  if (table.size() == ActWithCountSize) {
    entries = std::size_t{table[ActTableSize]} << 8 | table[ActTableSize + 1];
    entries = std::clamp<std::size_t>(entries, 1, 256);
  }
  table.resize(3 * entries);
  return table;
}

}  // namespace formats
