#include "formats/mat/mat_writer.h"

#include <algorithm>
#include <cstdlib>

#include "support/byte_order.h"

namespace formats {

using support::PutBigEndian32;
using support::PutLittleEndian;

namespace {

std::size_t Padded(std::size_t length) { return length + length % 2; }

class MatBytes {
 public:
  void Id(const char (&id)[5]) { Bytes.insert(Bytes.end(), id, id + 4); }

  void Length(std::size_t length) {
    Bytes.resize(Bytes.size() + 4);
    PutBigEndian32(Bytes, Bytes.size() - 4, static_cast<std::uint32_t>(length));
  }

  void Data(std::span<const unsigned char> data) {
    Bytes.insert(Bytes.end(), data.begin(), data.end());
    if (data.size() % 2 == 1) Bytes.push_back(0);
  }

  std::vector<unsigned char> Bytes;
};

std::size_t RowCount(const MatContent& content) {
  return static_cast<std::size_t>(std::abs(std::int64_t{content.Height}));
}

}  // namespace

std::size_t MatPixelBytes(const MatContent& content) {
  return static_cast<std::size_t>(content.Width) * RowCount(content);
}

std::vector<unsigned char> EncodeMatHead(const MatContent& content) {
  std::vector<unsigned char> name(content.PaletteName.begin(), content.PaletteName.end());
  if (!content.PaletteName.empty()) name.push_back(0);
  const std::span<const unsigned char> palette =
      content.PaletteName.empty() ? content.Palette : std::span<const unsigned char>(name);
  const std::size_t paletteForm = 4 + 8 + Padded(palette.size());
  const std::size_t pixels = MatPixelBytes(content);

  MatBytes mat;
  mat.Bytes.reserve(64 + palette.size());
  mat.Id("FORM");
  mat.Length(4 + (8 + 8) + (8 + paletteForm) + 8 + Padded(pixels));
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
  bytes.reserve(bytes.size() + Padded(columns * rows));
  for (std::size_t row = 0; row < rows; ++row) {
    const auto from = content.Pixels.begin() +
                      static_cast<std::ptrdiff_t>((flip ? rows - 1 - row : row) * columns);
    bytes.insert(bytes.end(), from, from + static_cast<std::ptrdiff_t>(columns));
  }
  if (columns * rows % 2 == 1) bytes.push_back(0);
  return bytes;
}

std::vector<unsigned char> EncodePaletteFile(std::span<const unsigned char> triplets) {
  MatBytes file;
  file.Bytes.reserve(20 + Padded(triplets.size()));
  file.Id("FORM");
  file.Length(4 + 8 + Padded(triplets.size()));
  file.Id("PAL ");
  file.Id("CMAP");
  file.Length(triplets.size());
  file.Data(triplets);
  return std::move(file.Bytes);
}

}  // namespace formats
