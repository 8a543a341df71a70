// What a MAT file holds, told in full: every entry of its walk, the image's
// size, where its pixels and its palette lie, and each problem found. For
// matkit, which reports on a file instead of stopping at its first fault.
//
// The layout read (see iffreader.h for the walk):
//   "BITM"  marks a MAT file
//   "INFO"  data bytes 0..3 width, 4..7 height, little-endian, signed
//   "PAL "  the entry after it holds the palette: "CMAP" red, green, blue
//           triplets, or "NAME" the base name of a palette file, NUL-ended
//           when it does not fill the entry
//   "PXLS"  the pixel bytes, one palette index each, rows one after another
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/problem.h"
#include "iffreader/iffreader.h"
#include "support/byte_source.h"

namespace formats {

// The entries a description lists: a file of millions of empty entries is
// described in the memory of a small one.
inline constexpr std::size_t MaxListedEntries = 1000;

struct MatDescription {
  std::int64_t FileSize = 0;
  std::vector<iffreader::ChunkInfo> Entries;  // the first MaxListedEntries, in walk order
  std::int64_t EntryCount = 0;                // every entry the walk met
  bool IsMat = false;                         // a "BITM" entry was found
  bool Readable = false;                      // no problem stands in the way of a conversion

  std::optional<std::int32_t> Width;
  std::optional<std::int32_t> Height;
  std::optional<iffreader::ChunkInfo> Pixels;       // the first "PXLS" entry
  std::int32_t PixelBytes = 0;                      // its length field, when not negative
  std::optional<iffreader::ChunkInfo> PaletteData;  // the entry after the first "PAL "
  std::optional<std::string> PaletteName;           // the "NAME" text, when the palette is a file

  std::vector<Problem> Problems;  // each one stops a conversion
  std::vector<Problem> Warnings;  // noted, and the conversion goes on
};

// Describes the bytes of a MAT file: raises only when they cannot be read.
MatDescription DescribeMat(support::ByteSource& file);

// Width x |height|: the pixel bytes an image of that size needs.
std::int64_t PixelsNeeded(std::int32_t width, std::int32_t height);

// A pixel whose index lies beyond a palette of `entries` entries, if the
// highest index is one.
std::optional<Problem> IndexBeyondPalette(unsigned char highest, std::size_t entries);

}  // namespace formats
