/*
 * Builds a whole MAT file in one growing buffer, leaving room for each length and filling it in
 * once the data behind it is there. Lengths are remembered as positions, not pointers, because the
 * buffer may move as it grows. Inner entries must be closed before the FORM around them, so that
 * their pad bytes count in its length.
 */
#include "formats/mat_writer.h"

#include <algorithm>
#include <cstdlib>

#include "support/byte_order.h"

namespace formats {

using support::PutBigEndian32;
using support::PutLittleEndian;

namespace {

class MatBytes {
 public:
  // An id literal has 5 chars with its NUL; only the first 4 are stored.
  void Id(const char (&id)[5]) { Bytes.insert(Bytes.end(), id, id + 4); }

  // Room for a length field, filled in by CloseLength or CloseChunk; its
  // position.
  std::size_t OpenLength() {
    Bytes.resize(Bytes.size() + 4);
    return Bytes.size() - 4;
  }

  void CloseLength(std::size_t at) {
    // Counts what follows the field: with at = 4 and 20 bytes in the buffer, the length is 12.
    PutBigEndian32(Bytes, at, static_cast<std::uint32_t>(Bytes.size() - at - 4));
  }

  void CloseChunk(std::size_t at) {
    CloseLength(at);
    // The 4 length bytes in this difference do not change whether it is odd. The pad byte comes
    // after CloseLength, so the chunk's own length leaves it out.
    if ((Bytes.size() - at) % 2 == 1) Bytes.push_back(0);
  }

  std::vector<unsigned char> Bytes;
};

}  // namespace

std::vector<unsigned char> EncodeMat(const MatContent& content, bool flip) {
  const auto columns = static_cast<std::size_t>(content.Width);
  // Widened before abs, as the lowest 32-bit height has no positive counterpart in 32 bits.
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{content.Height}));
  MatBytes mat;
  mat.Bytes.reserve(64 + content.Palette.size() + content.PaletteName.size() + columns * rows);
  mat.Id("FORM");
  const std::size_t bitm = mat.OpenLength();
  mat.Id("BITM");

  mat.Id("INFO");
  const std::size_t info = mat.OpenLength();
  mat.Bytes.resize(mat.Bytes.size() + 8);
  // info is the position of the length field, so the width starts 4 bytes after it and the height
  // 8.
  PutLittleEndian(mat.Bytes, info + 4, static_cast<std::uint32_t>(content.Width), 4);
  PutLittleEndian(mat.Bytes, info + 8, static_cast<std::uint32_t>(content.Height), 4);
  mat.CloseChunk(info);

  mat.Id("FORM");
  const std::size_t pal = mat.OpenLength();
  mat.Id("PAL ");
  std::size_t entry = 0;
  if (content.PaletteName.empty()) {
    mat.Id("CMAP");
    entry = mat.OpenLength();
    mat.Bytes.insert(mat.Bytes.end(), content.Palette.begin(), content.Palette.end());
  } else {
    mat.Id("NAME");
    entry = mat.OpenLength();
    mat.Bytes.insert(mat.Bytes.end(), content.PaletteName.begin(), content.PaletteName.end());
    // Added before the entry is closed, so the NUL counts in the NAME length.
    mat.Bytes.push_back(0);
  }
  mat.CloseChunk(entry);
  mat.CloseLength(pal);

  mat.Id("PXLS");
  const std::size_t pxls = mat.OpenLength();
  for (std::size_t row = 0; row < rows; ++row) {
    const auto from = content.Pixels.begin() +
                      static_cast<std::ptrdiff_t>((flip ? rows - 1 - row : row) * columns);
    mat.Bytes.insert(mat.Bytes.end(), from, from + static_cast<std::ptrdiff_t>(columns));
  }
  mat.CloseChunk(pxls);
  mat.CloseLength(bitm);
  return mat.Bytes;
}

}  // namespace formats
