// An image as the readers decode it for import: indexed (a palette and an
// index a pixel) or in colour (red, green, blue and alpha a pixel). Its rows
// stand in the order the file holds them, as in a MAT file: a positive
// height has the bottom row first, a negative one the top row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/problem.h"

namespace formats {

struct Picture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<unsigned char> Palette;       // red, green, blue an entry; empty: in colour
  std::vector<unsigned char> PaletteAlpha;  // an entry's opacity where the file gives it
  std::vector<unsigned char> Indices;       // indexed: one a pixel
  std::vector<unsigned char> Colours;       // in colour: red, green, blue, alpha a pixel
  unsigned char Highest = 0;                // indexed: the highest index a pixel has
  // Where the file holds its rows exactly as Indices would: 8 bits a pixel,
  // no compression, nothing between the rows. With PixelReading::LeavePlainRows
  // Indices is then left empty (where that position is below 2^31), for the
  // caller to copy the rows from there.
  std::optional<std::int64_t> PlainRowsAt;
  // What a file that matkit exported records of its texture: whether its
  // row order is the MAT file's (a PNG file's "MAT rows" text; a BMP file's
  // height, which export writes as the MAT file has it), and the palette
  // file the MAT file names, its NAME's bytes.
  bool RowOrderRecorded = false;
  std::optional<std::string> RecordedPaletteName;
  bool RecordsSheet = false;      // a PNG file's "MAT sheet" text: a sheet of many textures
  std::string Kind;               // "a 24-bit BMP file", "an RGB PNG file"
  std::vector<Problem> Warnings;  // noted, and the image read all the same

  bool Indexed() const { return !Palette.empty(); }
  std::size_t Entries() const { return Palette.size() / 3; }
};

enum class PixelReading { Read, LeavePlainRows };

// Rows of `rowSize` bytes in the reverse order.
void ReverseRows(std::vector<unsigned char>& pixels, std::size_t rowSize);

// The picture's rows in the reverse order, its height as it was.
void ReverseRows(Picture& picture);

}  // namespace formats
