// Palettes in IFF files: the red, green, blue triplets of a palette entry
// ("CMAP", in a MAT file or in a palette file of its own), and the palette
// file, an IFF file whose first "CMAP" entry is the palette.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/problem.h"
#include "iffreader/iffreader.h"
#include "support/byte_source.h"

namespace formats {

// The entries read of a palette entry: a MAT file's indices reach 256.
inline constexpr std::size_t MostReadEntries = 256;

struct PaletteTriplets {
  std::vector<unsigned char> Bytes;  // red, green, blue for each entry read
  std::size_t Entries = 0;           // the entries the entry holds: Size div 3
  bool CutShort = false;             // the file ends before Size div 3 triplets
};

// The first MostReadEntries of the Size div 3 triplets of the entry's data:
// the memory taken is the same whatever the entry claims.
PaletteTriplets ReadTriplets(support::ByteSource& bytes, const iffreader::ChunkInfo& entry);

// The triplets of a palette file's first CMAP entry (CutShort where the
// file ends inside it), or why there are none; `name` is the file's, for
// the message.
Result<PaletteTriplets> ReadPaletteFile(support::ByteSource& bytes, const std::string& name);

// The palette file of `triplets`, which the classic converter reads:
//   "FORM" length "PAL "
//     "CMAP" 3 x n  red, green, blue for each entry
std::vector<unsigned char> EncodePaletteFile(std::span<const unsigned char> triplets);

}  // namespace formats
