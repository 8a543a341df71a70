/*
 * Converts between bare triplets and the fixed-size colour table. The count is written only when
 * fewer than 256 entries are used, and the reader tells by the size alone whether there is one.
 * ReadActPalette relies on its caller having checked the size with IsActPalette.
 */
#include "formats/palettes/act_palette.h"

#include "platform/wildcard_match.h"

namespace formats {

std::vector<unsigned char> EncodeActPalette(std::span<const unsigned char> triplets) {
  std::vector<unsigned char> table(triplets.begin(), triplets.end());
  table.resize(ActTableSize, 0);
  const std::size_t entries = triplets.size() / 3;
  if (entries < 256) {
    // For 200 entries the four bytes are 00 C8 FF FF, which makes the file 772 bytes long.
    table.insert(table.end(), {static_cast<unsigned char>(entries >> 8),
                               static_cast<unsigned char>(entries), 0xFF, 0xFF});
  }
  return table;
}

bool IsActPalette(const std::string& name, std::int64_t length) {
  if (length != ActTableSize && length != ActWithCountSize) return false;
  // For a shorter name, size() - 4 below would wrap around and substr would throw.
  if (name.size() < 4) return false;
  return platform::FoldedCase(name.substr(name.size() - 4)) == ".act";
}

Result<std::vector<unsigned char>> ReadActPalette(support::ByteSource& bytes) {
  std::vector<unsigned char> table(static_cast<std::size_t>(bytes.Length()));
  bytes.ReadAt(0, table.data(), static_cast<std::int32_t>(table.size()));
  std::size_t entries = 256;
  if (table.size() == ActWithCountSize) {
    // Bytes 00 10 give 16 entries, 01 00 gives 256.
    entries = std::size_t{table[ActTableSize]} << 8 | table[ActTableSize + 1];
    if (entries == 0 || entries > 256) {
      return Problem{
          ProblemCode::PaletteFileWithoutCmap,
          "a colour table that says it uses " + std::to_string(entries) + " of its 256 entries"};
    }
  }
  // Drops the unused entries along with the count and the transparent index: 16 entries leave 48
  // bytes.
  table.resize(3 * entries);
  return table;
}

}  // namespace formats
