#include "formats/colour/palette_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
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

// A dithered level (within 0 to 255) rounded.
unsigned char Level(double value) { return static_cast<unsigned char>(value + 0.5); }

// The largest difference of the pixels moved from their own colours,
// squared: its root, taken once, is the root of the largest. Each pixel's
// difference is measured exactly only where it may be the largest yet.
class LargestDifference {
 public:
  explicit LargestDifference(const PaletteLookup& lookup) : Lookup_(lookup) {}

  // A pixel of `colour` moved to the entry nearest to it.
  void Nearest(std::uint32_t colour, const formats::Nearest& nearest) {
    if (nearest.Farthest <= Root_ || colour == MeasuredColour_) return;
    MeasuredColour_ = colour;
    Measure(colour, nearest.Index);
  }

  // A dithered pixel of `colour` moved to `index`, where `own` is the entry
  // nearest to its colour: it is no farther than `own` and from there to
  // `index`, so most need no measuring.
  void Moved(std::uint32_t colour, const formats::Nearest& own, unsigned char index) {
    if (index == own.Index) return Nearest(colour, own);
    // A margin for the rounding of the sums.
    const double reach = Root_ * (1 - 1e-9) - own.Farthest;
    if (reach > 0 && Lookup_.SquaredDifferenceBetween(own.Index, index) < reach * reach) return;
    Measure(colour, index);
  }

  double Root() const { return Root_; }

 private:
  void Measure(std::uint32_t colour, std::size_t index) {
    const double squared = Lookup_.SquaredDifferenceTo(colour, index);
    if (squared <= Squared_) return;
    Squared_ = squared;
    Root_ = std::sqrt(squared);
  }

  const PaletteLookup& Lookup_;
  double Squared_ = 0;
  double Root_ = 0;
  std::uint32_t MeasuredColour_ = 0x1000000;  // the last, of none
};

// The differences of Floyd–Steinberg yet to spread: this row's and the next
// one's, a pixel of margin on either side.
class Spread {
 public:
  explicit Spread(std::size_t columns) : Here_(columns + 2), Below_(columns + 2) {}

  void NextRow() {
    std::swap(Here_, Below_);
    std::fill(Below_.begin(), Below_.end(), std::array<double, 3>{});
  }
  // The colour wanted at column `x`: the pixel's own with what reached it,
  // each level kept within 0 to 255.
  std::array<double, 3> Wanted(std::size_t x, const Pixel& pixel) const {
    const std::array<double, 3>& reached = Here_[x + 1];
    return {std::clamp(pixel.Red + reached[0], 0.0, 255.0),
            std::clamp(pixel.Green + reached[1], 0.0, 255.0),
            std::clamp(pixel.Blue + reached[2], 0.0, 255.0)};
  }
  // What `entry` at column `x` lacks of `wanted`, spread to the pixels after.
  void Spill(std::size_t x, const std::array<double, 3>& wanted, const unsigned char* entry) {
    for (std::size_t c = 0; c < 3; ++c) {
      const double error = wanted[c] - entry[c];
      Here_[x + 2][c] += error * (7.0 / 16);
      Below_[x][c] += error * (3.0 / 16);
      Below_[x + 1][c] += error * (5.0 / 16);
      Below_[x + 2][c] += error * (1.0 / 16);
    }
  }

 private:
  std::vector<std::array<double, 3>> Here_;
  std::vector<std::array<double, 3>> Below_;
};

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
  LargestDifference largest(lookup);
  std::optional<Spread> spread;
  if (options.Dither) spread.emplace(columns);
  for (std::size_t i = 0, x = 0; i < count; ++i, ++x) {
    if (x == columns) {
      x = 0;
      if (spread) spread->NextRow();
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
    ++mapping.Moved;
    const Nearest own = lookup.NearestTo(colour);
    Nearest nearest = own;
    std::array<double, 3> wanted{};
    if (spread) {
      wanted = spread->Wanted(x, pixel);
      nearest =
          lookup.NearestTo(PackedColour(Level(wanted[0]), Level(wanted[1]), Level(wanted[2])));
      largest.Moved(colour, own, nearest.Index);
    } else {
      largest.Nearest(colour, own);
    }
    // Of entries of the nearest colour, the one the picture or the hint gave
    // (never a reserved one: the pixel's colour is not its own).
    mapping.Indices[i] = nearest.Index;
    if (lookup.Repeated(nearest.Index)) {
      const unsigned char kept = *lookup.Exact(lookup.ColourOf(nearest.Index), pixel.Index, hint);
      if (!options.Reserved[kept]) mapping.Indices[i] = kept;
    }
    if (spread) spread->Spill(x, wanted, lookup.EntryOf(nearest.Index));
  }
  mapping.LargestDifference = largest.Root();
  return mapping;
}

}  // namespace formats
