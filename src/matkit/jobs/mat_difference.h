// What differs between two MAT files at the level of the texture: its size,
// its row order, its palette's name and colours, and its pixels' indices
// (compared picture to picture, top row first, whatever order each file
// stores its rows in). A palette swap that keeps every index is a palette
// change and no pixel change.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/pixels/entry_ranges.h"
#include "formats/problem.h"
#include "matkit/jobs/mat_picture.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

struct MatDifference {
  std::array<std::int32_t, 2> SizeA{}, SizeB{};  // width, rows
  bool SizeChanged = false;
  bool RowsChanged = false;  // one stores its top row first, the other its bottom row
  bool TopDownA = false;     // A stores its top row first
  std::optional<std::string> NameA, NameB;  // the palettes' NAMEs, where they name files
  std::string FileA, FileB;                 // the palette files those NAMEs found
  formats::EntrySet EntriesChanged;  // of the palettes' colours, entries added or dropped too
  std::size_t EntriesA = 0, EntriesB = 0;
  std::size_t PixelsChanged = 0;             // where the sizes are the same
  std::array<std::int32_t, 4> ChangedBox{};  // x0, y0, x1, y1 (inclusive), top row 0
  bool Same() const {
    return !SizeChanged && !RowsChanged && NameA == NameB && EntriesChanged.none() &&
           PixelsChanged == 0;
  }
  // Whether all that differs is the palette file both name.
  bool OnlyPaletteFile() const {
    return NameA && NameA == NameB && !SizeChanged && !RowsChanged && PixelsChanged == 0 &&
           EntriesChanged.any();
  }
};

// The two files compared; why not where either cannot be read (`side`
// says which: 'a' or 'b').
struct Comparison {
  std::optional<MatDifference> Difference;
  std::optional<formats::Problem> Problem;
  char Side = 0;
};
// The pictures compared, for a caller that shows them; none where the
// files were told the same without reading them, or one cannot be read.
struct ComparedPictures {
  std::optional<MatPicture> A, B;
};
Comparison CompareMats(const std::string& a, const std::string& b, const PalettePlaces& places,
                       ComparedPictures* pictures = nullptr);

// The index at (x, y) of a picture, its top row 0 (the row's others follow it).
const unsigned char& IndexAt(const formats::Picture& picture, std::int32_t x, std::int32_t y);

}  // namespace matkit
