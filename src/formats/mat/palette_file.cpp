/*
 * Reads palette triplets from a CMAP entry and writes a palette file around them. ReadPaletteFile
 * walks to the entry and leaves the bounded read to ReadTriplets, which reports a short file
 * through CutShort instead of failing.
 */
#include "formats/mat/palette_file.h"

#include <algorithm>

#include "formats/mat/iff_bytes.h"
#include "iffreader/mat_layout.h"
#include "support/checked_math.h"

namespace formats {

using iffreader::ChunkInfo;
using support::ByteSource;
using support::CheckedAdd;

PaletteTriplets ReadTriplets(ByteSource& file, const ChunkInfo& entry) {
  PaletteTriplets triplets;
  // A negative size counts as 0, and a partial last triplet is dropped: 8 becomes 6.
  const std::int32_t wanted = std::max(entry.Size, 0) / 3 * 3;
  triplets.Entries = static_cast<std::size_t>(wanted / 3);
  if (wanted == 0) return triplets;
  // No more than the entries a MAT file's indices reach, and no more room
  // than the file can fill: a length field may claim anything.
  const std::int64_t inFile = file.Length() - (std::int64_t{entry.Offset} + 8);
  const std::int64_t read = std::min<std::int64_t>(wanted, 3 * MostReadEntries);
  triplets.Bytes.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(inFile, 0, read)));
  const std::int32_t got = file.ReadAt(CheckedAdd(entry.Offset, 8), triplets.Bytes.data(),
                                       static_cast<std::int32_t>(triplets.Bytes.size()));
  // The second test catches a file that ends beyond the part read: of 900 claimed bytes with 800
  // present, all 768 wanted are read, yet the entry is cut short.
  triplets.CutShort = got < read || inFile < wanted;
  triplets.Bytes.resize(static_cast<std::size_t>(got / 3 * 3));
  return triplets;
}

Result<PaletteTriplets> ReadPaletteFile(ByteSource& file, const std::string& name) {
  std::optional<ChunkInfo> cmap;
  iffreader::IffWalk(file, [&](const ChunkInfo& entry) {
    // Once cmap is set the callback returns false, which ends the walk at the first CMAP.
    if (iffreader::SameId(entry.ID, iffreader::mat_layout::Cmap)) cmap = entry;
    return !cmap;
  });
  if (!cmap) {
    return Problem{ProblemCode::PaletteFileWithoutCmap,
                   "palette file " + name + " has no CMAP entry"};
  }
  return ReadTriplets(file, *cmap);
}

std::vector<unsigned char> EncodePaletteFile(std::span<const unsigned char> triplets) {
  IffBytes file;
  file.Bytes.reserve(20 + IffPadded(triplets.size()));
  file.Id("FORM");
  // The type, the CMAP header and the padded data: 256 entries give 4 + 8 + 768 = 780.
  file.Length(4 + 8 + IffPadded(triplets.size()));
  file.Id("PAL ");
  file.Id("CMAP");
  file.Length(triplets.size());
  file.Data(triplets);
  // A member is not moved from on return by itself, so without std::move the buffer would be
  // copied.
  return std::move(file.Bytes);
}

}  // namespace formats
