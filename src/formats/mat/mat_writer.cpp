/*
 * Lays a MAT file out front to back, with the lengths worked out before their data is written, so
 * that nothing is patched afterwards. EncodeMatHead ends right after the PXLS length; EncodeMat
 * calls it, then appends the rows and the odd pad byte. Both take the pixel count from width and
 * |height|, which keeps head and body in step.
 */
#include "formats/mat/mat_writer.h"

#include <algorithm>
#include <cstdlib>

#include "formats/mat/iff_bytes.h"
#include "support/byte_order.h"

namespace formats {

using support::PutLittleEndian;

namespace {

std::size_t RowCount(const MatContent& content) {
  // Widened to 64 bits first, since the absolute value of the lowest 32-bit height does not fit in
  // 32 bits.
  return static_cast<std::size_t>(std::abs(std::int64_t{content.Height}));
}

}  // namespace

std::size_t MatPixelBytes(const MatContent& content) {
  return static_cast<std::size_t>(content.Width) * RowCount(content);
}

std::vector<unsigned char> EncodeMatHead(const MatContent& content) {
  std::vector<unsigned char> name(content.PaletteName.begin(), content.PaletteName.end());
  if (!content.PaletteName.empty()) name.push_back(0);
  // The span may view name, which therefore has to outlive the Data call below.
  const std::span<const unsigned char> palette =
      content.PaletteName.empty() ? content.Palette : std::span<const unsigned char>(name);
  const std::size_t paletteForm = 4 + 8 + IffPadded(palette.size());
  const std::size_t pixels = MatPixelBytes(content);

  IffBytes mat;
  mat.Bytes.reserve(64 + palette.size());
  mat.Id("FORM");
  // For 3 x 3 pixels and a 6-byte palette, paletteForm is 18 and this is 4 + 16 + 26 + 8 + 10 =
  // 64. The pad byte after the 9 pixels counts here but not in the PXLS length.
  mat.Length(4 + (8 + 8) + (8 + paletteForm) + 8 + IffPadded(pixels));
  mat.Id("BITM");
  mat.Id("INFO");
  mat.Length(8);
  unsigned char size[8];
  PutLittleEndian(size, 0, static_cast<std::uint32_t>(content.Width), 4);
  PutLittleEndian(size, 4, static_cast<std::uint32_t>(content.Height), 4);
  mat.Data(size);
  mat.Id("FORM");
  mat.Length(paletteForm);
  mat.Id("PAL ");
  if (content.PaletteName.empty()) {
    mat.Id("CMAP");
  } else {
    mat.Id("NAME");
  }
  mat.Length(palette.size());
  mat.Data(palette);
  mat.Id("PXLS");
  mat.Length(pixels);
  return mat.Bytes;
}

std::vector<unsigned char> EncodeMat(const MatContent& content, bool flip) {
  std::vector<unsigned char> bytes = EncodeMatHead(content);
  const auto columns = static_cast<std::size_t>(content.Width);
  const std::size_t rows = RowCount(content);
  bytes.reserve(bytes.size() + IffPadded(columns * rows));
  for (std::size_t row = 0; row < rows; ++row) {
    // With flip and 3 rows, row 0 copies source row 2.
    const auto from = content.Pixels.begin() +
                      static_cast<std::ptrdiff_t>((flip ? rows - 1 - row : row) * columns);
    bytes.insert(bytes.end(), from, from + static_cast<std::ptrdiff_t>(columns));
  }
  if (columns * rows % 2 == 1) bytes.push_back(0);
  return bytes;
}

}  // namespace formats
