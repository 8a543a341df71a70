// Palettes as editors keep them, read and written, each format in a file of
// its own beside this one (the MAT palette file in formats/mat); here the
// format is told by its content:
//
//   format      file                                   told by
//   ----------  -------------------------------------  --------------------------
//   Mat         the MAT palette file (FORM PAL CMAP),  "FORM" ... "PAL " at its start
//               which corvane reads (.pal)
//   Gimp        GIMP's palette (.gpl): "GIMP Palette", "GIMP Palette" on its first line
//               Name:, Columns:, "# comments", then
//               "R G B name" a line
//   Jasc        Paint Shop Pro's and Aseprite's (.pal): "JASC-PAL" on its first line
//               "JASC-PAL", "0100", the count, then
//               "R G B" a line
//   Act         Photoshop's colour table (.act): 256    768 or 772 bytes, the name
//               triplets, and, in 772 bytes, the        ".act", and no other kind
//               entries used (2 bytes, big-endian) and
//               the transparent index (FFFF: none)
//   Swatches    an indexed PNG (.png), each entry a     a PNG file; a BMP file too
//               square of 16 x 16 pixels, 16 a row,
//               in the order of the indices
//
// An indexed BMP or PNG file's palette is read as a palette too. A palette
// holds 1 to 256 entries: one of more is refused with its count.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/mat/mat_writer.h"
#include "formats/problem.h"
#include "support/byte_source.h"

namespace formats {

enum class PaletteFormat { Mat, Gimp, Jasc, Act, Swatches };

inline constexpr std::size_t MostPaletteEntries = 256;

// The file's extension: ".pal", ".gpl", ".pal", ".act", ".png".
std::string PaletteExtension(PaletteFormat format);

// The file of `triplets` (1 to 256 entries) in `format`; `name` is the
// palette's, which a GIMP palette carries.
Result<std::vector<unsigned char>> EncodePalette(PaletteFormat format,
                                                 std::span<const unsigned char> triplets,
                                                 const std::string& name);

// What an image records of the texture it was exported from, by name:
// {"rows", "bottom-up"}, {"palette", NAME}.
using ImageRecords = std::vector<std::pair<std::string, std::string>>;

struct DecodedPalette {
  std::vector<unsigned char> Triplets;
  std::string Kind;        // "a GIMP palette", "an indexed PNG file (8 bits)"
  ImageRecords Records{};  // an image's
};

// The palette of a palette file of any of the formats, or of an indexed
// image, told by its content (and for ACT, whose content tells nothing, by
// `name`, the file's, which messages name too). A file of no palette at all
// (neither of these, an image in colour, a file of another kind) is
// PaletteMissing. An image of more than `maxPixels` pixels is refused, as
// import refuses it.
Result<DecodedPalette> DecodePalette(support::ByteSource& bytes, const std::string& name,
                                     std::size_t maxPixels = MaxMatPixels);

}  // namespace formats
