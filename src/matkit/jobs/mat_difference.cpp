#include "matkit/jobs/mat_difference.h"

#include <algorithm>
#include <cstdlib>

#include "formats/mat/mat_description.h"
#include "matkit/jobs/mat_picture.h"
#include "support/byte_source.h"
#include "support/checked_file.h"

namespace matkit {

namespace {

std::int32_t RowsOf(const formats::Picture& picture) {
  return static_cast<std::int32_t>(std::abs(std::int64_t{picture.Height}));
}

// Files compared byte for byte first only up to this size.
constexpr std::int64_t MostComparedWhole = 1 << 20;

// The bytes of a small file; none for a larger one or one that cannot be
// read (the full comparison then says why).
std::optional<std::vector<unsigned char>> SmallFile(const std::string& path) {
  try {
    return support::ReadSmallFile(path, MostComparedWhole);
  } catch (const support::Exception&) {
    return std::nullopt;
  }
}

// Two files of the same bytes holding their own palette are the same
// texture: told without reading either as a picture (a pack compared with
// its copy is mostly such files). One that names a palette file is not:
// the file each side finds may differ.
std::optional<MatDifference> SameOwnTexture(const std::string& a, const std::string& b) {
  const std::optional<std::vector<unsigned char>> one = SmallFile(a);
  if (!one) return std::nullopt;
  const std::optional<std::vector<unsigned char>> other = SmallFile(b);
  if (!other || *one != *other) return std::nullopt;
  support::MemoryBytes bytes(*one);
  const formats::MatDescription mat = formats::DescribeMat(bytes);
  if (!mat.Readable || mat.PaletteName || !mat.PaletteData || mat.PaletteData->Size < 0) {
    return std::nullopt;
  }
  MatDifference same;
  const std::int32_t rows = static_cast<std::int32_t>(std::abs(std::int64_t{*mat.Height}));
  same.SizeA = same.SizeB = {*mat.Width, rows};
  same.TopDownA = *mat.Height < 0;
  same.EntriesA = same.EntriesB =
      std::min<std::size_t>(static_cast<std::size_t>(mat.PaletteData->Size) / 3, 256);
  return same;
}

}  // namespace

unsigned char IndexAt(const formats::Picture& picture, std::int32_t x, std::int32_t y) {
  const std::int32_t row = picture.Height > 0 ? RowsOf(picture) - 1 - y : y;
  return picture.Indices[static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.Width) +
                         static_cast<std::size_t>(x)];
}

Comparison CompareMats(const std::string& a, const std::string& b, const PalettePlaces& places,
                       ComparedPictures* pictures) {
  if (std::optional<MatDifference> same = SameOwnTexture(a, b)) return {same, {}, 0};
  formats::Result<MatPicture> readA = ReadMatPicture(a, places);
  if (!readA.Ok()) return {{}, readA.Error(), 'a'};
  formats::Result<MatPicture> readB = ReadMatPicture(b, places);
  if (!readB.Ok()) return {{}, readB.Error(), 'b'};
  const formats::Picture& one = readA->Picture;
  const formats::Picture& other = readB->Picture;
  MatDifference difference;
  difference.SizeA = {one.Width, RowsOf(one)};
  difference.SizeB = {other.Width, RowsOf(other)};
  difference.SizeChanged = difference.SizeA != difference.SizeB;
  difference.RowsChanged = (one.Height > 0) != (other.Height > 0);
  difference.TopDownA = one.Height < 0;
  difference.NameA = readA->PaletteName;
  difference.NameB = readB->PaletteName;
  difference.FileA = readA->PaletteFile;
  difference.FileB = readB->PaletteFile;
  // The palettes as the files hold them: the black entries a reader adds
  // for indices beyond one are no change of it.
  difference.EntriesA = readA->HeldEntries;
  difference.EntriesB = readB->HeldEntries;
  const std::size_t entries =
      std::min<std::size_t>(std::max(difference.EntriesA, difference.EntriesB), 256);
  for (std::size_t entry = 0; entry < entries; ++entry) {
    difference.EntriesChanged[entry] =
        entry >= difference.EntriesA || entry >= difference.EntriesB ||
        !std::equal(one.Palette.begin() + static_cast<std::ptrdiff_t>(3 * entry),
                    one.Palette.begin() + static_cast<std::ptrdiff_t>(3 * entry + 3),
                    other.Palette.begin() + static_cast<std::ptrdiff_t>(3 * entry));
  }
  if (!difference.SizeChanged) {
    std::array<std::int32_t, 4>& box = difference.ChangedBox;
    for (std::int32_t y = 0; y < RowsOf(one); ++y) {
      for (std::int32_t x = 0; x < one.Width; ++x) {
        if (IndexAt(one, x, y) == IndexAt(other, x, y)) continue;
        box = difference.PixelsChanged++ == 0
                  ? std::array<std::int32_t, 4>{x, y, x, y}
                  : std::array<std::int32_t, 4>{std::min(box[0], x), std::min(box[1], y),
                                                std::max(box[2], x), std::max(box[3], y)};
      }
    }
  }
  if (pictures) {
    pictures->A = std::move(*readA);
    pictures->B = std::move(*readB);
  }
  return {difference, {}, 0};
}

}  // namespace matkit
