/*
 * Copies Size / 3 palette triplets to the target as four-byte BMP entries, so 10 20 30 becomes 30
 * 20 10 0.
 */
#include "convert/palette_entries.h"

#include <utility>

#include "support/checked_math.h"

namespace corvane {

void WritePaletteEntries(CheckedFile& from, const ChunkInfo& entry, CheckedFile& target) {
  from.Seek(CheckedAdd(entry.Offset, 8));
  unsigned char paletteEntry[4];
  paletteEntry[3] = 0;
  for (std::int32_t remaining = entry.Size / 3; remaining > 0; --remaining) {
    from.ReadExact(paletteEntry, 3);
    std::swap(paletteEntry[0], paletteEntry[2]);
    target.Write(paletteEntry, 4);
  }
}

}  // namespace corvane
