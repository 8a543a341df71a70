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

// Of two palettes' colours, the entries that differ, where one holds
// `heldA` and the other `heldB` entries (added or dropped ones too).
formats::EntrySet ChangedEntries(const std::vector<unsigned char>& one, std::size_t heldA,
                                 const std::vector<unsigned char>& other, std::size_t heldB) {
  formats::EntrySet changed;
  if (heldA == heldB && one == other) return changed;  // most palettes of a pack
  const std::size_t entries = std::min<std::size_t>(std::max(heldA, heldB), 256);
  for (std::size_t entry = 0; entry < entries; ++entry) {
    changed[entry] = entry >= heldA || entry >= heldB ||
                     !std::equal(one.begin() + static_cast<std::ptrdiff_t>(3 * entry),
                                 one.begin() + static_cast<std::ptrdiff_t>(3 * entry + 3),
                                 other.begin() + static_cast<std::ptrdiff_t>(3 * entry));
  }
  return changed;
}

// Two files of the same bytes are the same texture, told without reading
// them as pictures (a pack compared with its copy is mostly such files),
// but for the palette files their NAME finds: each side's may differ, and
// each is compared (a run reads it once). None where the full comparison
// must say more: where the bytes are no readable texture.
std::optional<Comparison> SameBytes(const std::string& a, const std::string& b,
                                    const std::vector<unsigned char>& both,
                                    const PalettePlaces& places) {
  support::MemoryBytes bytes(both);
  const formats::MatDescription mat = formats::DescribeMat(bytes);
  if (!mat.Readable || (!mat.PaletteName && (!mat.PaletteData || mat.PaletteData->Size < 0))) {
    return std::nullopt;
  }
  MatDifference same;
  const std::int32_t rows = static_cast<std::int32_t>(std::abs(std::int64_t{*mat.Height}));
  same.SizeA = same.SizeB = {*mat.Width, rows};
  same.TopDownA = *mat.Height < 0;
  if (!mat.PaletteName) {
    same.EntriesA = same.EntriesB =
        std::min<std::size_t>(static_cast<std::size_t>(mat.PaletteData->Size) / 3, 256);
    return Comparison{same, {}, 0};
  }
  const PaletteSource one = PaletteOfMat(a, bytes, mat, places);
  if (one.Fault) return Comparison{{}, one.Fault, 'a'};
  const PaletteSource other = PaletteOfMat(b, bytes, mat, places);
  if (other.Fault) return Comparison{{}, other.Fault, 'b'};
  same.NameA = one.Name;
  same.NameB = other.Name;
  same.FileA = one.File;
  same.FileB = other.File;
  same.EntriesA = one.Entries();
  same.EntriesB = other.Entries();
  same.EntriesChanged = ChangedEntries(one.Triplets, same.EntriesA, other.Triplets, same.EntriesB);
  return Comparison{same, {}, 0};
}

// A side's picture, from the bytes read already where they were.
formats::Result<MatPicture> PictureOf(const std::string& path,
                                      const std::optional<std::vector<unsigned char>>& read,
                                      const PalettePlaces& places) {
  if (!read) return ReadMatPicture(path, places);
  support::MemoryBytes bytes(*read);
  return ReadMatPicture(path, bytes, places);
}

}  // namespace

const unsigned char& IndexAt(const formats::Picture& picture, std::int32_t x, std::int32_t y) {
  const std::int32_t row = picture.Height > 0 ? RowsOf(picture) - 1 - y : y;
  return picture.Indices[static_cast<std::size_t>(row) * static_cast<std::size_t>(picture.Width) +
                         static_cast<std::size_t>(x)];
}

Comparison CompareMats(const std::string& a, const std::string& b, const PalettePlaces& places,
                       ComparedPictures* pictures) {
  // Each file is read once: compared byte for byte, then as a picture.
  const std::optional<std::vector<unsigned char>> bytesA = SmallFile(a);
  const std::optional<std::vector<unsigned char>> bytesB = bytesA ? SmallFile(b) : std::nullopt;
  // A page shows the pictures of those that differ.
  if (bytesA && bytesB && *bytesA == *bytesB) {
    if (std::optional<Comparison> same = SameBytes(a, b, *bytesA, places)) {
      if (!pictures || same->Problem || same->Difference->Same()) return std::move(*same);
    }
  }
  formats::Result<MatPicture> readA = PictureOf(a, bytesA, places);
  if (!readA.Ok()) return {{}, readA.Error(), 'a'};
  formats::Result<MatPicture> readB = PictureOf(b, bytesB, places);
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
  difference.EntriesChanged =
      ChangedEntries(one.Palette, difference.EntriesA, other.Palette, difference.EntriesB);
  if (!difference.SizeChanged) {
    std::array<std::int32_t, 4>& box = difference.ChangedBox;
    const auto width = static_cast<std::size_t>(one.Width);
    for (std::int32_t y = 0; y < RowsOf(one); ++y) {
      // Most rows of a pack's textures are the same: compared whole first.
      if (std::equal(&IndexAt(one, 0, y), &IndexAt(one, 0, y) + width, &IndexAt(other, 0, y))) {
        continue;
      }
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
