#include "formats/colour/palette_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "formats/colour/colour_space.h"
#include "formats/colour/palette_lookup.h"

namespace formats {

namespace {

constexpr unsigned char HalfOpaque = 128;
// The pixels ahead whose nearest colour is asked for early.
constexpr std::size_t PrefetchAhead = 8;

// A pixel as the mapping sees it: its colour, its opacity and the index the
// picture gave it (-1 in a picture in colour).
struct Pixel {
  unsigned char Red, Green, Blue, Alpha;
  int Index;
};

// `ownIndices`: the picture's indices mean the palette's (Aligned).
Pixel PixelAt(const Picture& picture, std::size_t i, bool ownIndices) {
  if (!picture.Indexed()) {
    const unsigned char* at = picture.Colours.data() + 4 * i;
    return {at[0], at[1], at[2], at[3], -1};
  }
  const unsigned char index = picture.Indices[i];
  const unsigned char* at = picture.Palette.data() + 3 * std::size_t{index};
  const unsigned char alpha =
      index < picture.PaletteAlpha.size() ? picture.PaletteAlpha[index] : 255;
  return {at[0], at[1], at[2], alpha, ownIndices ? index : -1};
}

// Whether every entry the picture's pixels use is the palette's entry of the
// same index: only then do its indices say which of equal colours is meant.
bool Aligned(const Picture& picture, const PaletteLookup& lookup, std::size_t entries) {
  std::array<bool, 256> used{};
  for (const unsigned char index : picture.Indices) used[index] = true;
  for (std::size_t index = 0; index < used.size(); ++index) {
    if (!used[index]) continue;
    const unsigned char* at = picture.Palette.data() + 3 * index;
    if (index >= entries || lookup.ColourOf(index) != PackedColour(at[0], at[1], at[2]))
      return false;
  }
  return true;
}

unsigned char Clamped(double value) {
  return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
}

}  // namespace

Mapping MapOntoPalette(const Picture& picture, std::span<const unsigned char> palette,
                       std::span<const unsigned char> hints, const MappingOptions& options) {
  const PaletteLookup::Lent lent = PaletteLookup::Borrow(palette, options.Reserved);
  PaletteLookup& lookup = *lent;
  const bool ownIndices = picture.Indexed() && Aligned(picture, lookup, lookup.Entries());
  const auto columns = static_cast<std::size_t>(picture.Width);
  const std::size_t count = picture.Indexed() ? picture.Indices.size() : picture.Colours.size() / 4;
  Mapping mapping;
  mapping.Indices.resize(count);
  // The differences yet to spread: this row's and the next one's, a pixel
  // of margin on either side.
  std::vector<std::array<double, 3>> here(options.Dither ? columns + 2 : 0);
  std::vector<std::array<double, 3>> below(here.size());
  // The largest difference squared: its root, taken once, is the root of
  // the largest.
  double largestSquared = 0;
  float largestRounded = -1;  // of the pixels mapped so far, and the colour that has it
  std::uint32_t largestColour = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t x = i % columns;
    if (options.Dither && x == 0 && i > 0) {
      std::swap(here, below);
      std::fill(below.begin(), below.end(), std::array<double, 3>{});
    }
    if (!picture.Indexed() && i + PrefetchAhead < count) {
      const unsigned char* ahead = picture.Colours.data() + 4 * (i + PrefetchAhead);
      lookup.Prefetch(PackedColour(ahead[0], ahead[1], ahead[2]));
    }
    const Pixel pixel = PixelAt(picture, i, ownIndices);
    if (pixel.Alpha < HalfOpaque) {
      if (options.TransparentIndex) {
        mapping.Indices[i] = *options.TransparentIndex;
        ++mapping.Transparent;
        continue;
      }
      ++mapping.UnmarkedTransparent;
    }
    const std::uint32_t colour = PackedColour(pixel.Red, pixel.Green, pixel.Blue);
    const int hint = i < hints.size() ? hints[i] : -1;
    if (const auto exact = lookup.Exact(colour, pixel.Index, hint)) {
      mapping.Indices[i] = *exact;
      if (options.Reserved[*exact]) ++mapping.ReservedKept;
      continue;
    }
    std::array<double, 3> wanted{static_cast<double>(pixel.Red), static_cast<double>(pixel.Green),
                                 static_cast<double>(pixel.Blue)};
    if (options.Dither) {
      for (std::size_t c = 0; c < 3; ++c) wanted[c] += here[x + 1][c];
    }
    const Nearest nearest = lookup.NearestTo(
        options.Dither ? PackedColour(Clamped(wanted[0]), Clamped(wanted[1]), Clamped(wanted[2]))
                       : colour);
    // Of entries of the nearest colour, the one the picture or the hint gave
    // (never a reserved one: the pixel's colour is not its own).
    mapping.Indices[i] = nearest.Index;
    if (lookup.Repeated(nearest.Index)) {
      const unsigned char kept = *lookup.Exact(lookup.ColourOf(nearest.Index), pixel.Index, hint);
      if (!options.Reserved[kept]) mapping.Indices[i] = kept;
    }
    const unsigned char* entry = lookup.EntryOf(nearest.Index);
    ++mapping.Moved;
    // The search told the rounded difference of the pixel's own colour: only
    // one that reaches the largest rounded one yet is measured exactly. A
    // dithered pixel searched for another colour.
    if (options.Dither || nearest.Difference > largestRounded ||
        (nearest.Difference == largestRounded && colour != largestColour)) {
      largestRounded = nearest.Difference;
      largestColour = colour;
      largestSquared = std::max(largestSquared, lookup.SquaredDifferenceTo(colour, nearest.Index));
    }
    if (!options.Dither) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      const double error = std::clamp(wanted[c], 0.0, 255.0) - entry[c];
      here[x + 2][c] += error * 7 / 16;
      below[x][c] += error * 3 / 16;
      below[x + 1][c] += error * 5 / 16;
      below[x + 2][c] += error * 1 / 16;
    }
  }
  mapping.LargestDifference = std::sqrt(largestSquared);
  return mapping;
}

}  // namespace formats
