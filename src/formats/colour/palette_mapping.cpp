#include "formats/colour/palette_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "formats/colour/colour_space.h"
#include "formats/colour/double_pair.h"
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
// (`Indexed`: whether the picture is, known for the whole mapping.)
template <bool Indexed>
Pixel PixelAt(const Picture& picture, std::size_t i, bool ownIndices) {
  if constexpr (!Indexed) {
    const unsigned char* at = picture.Colours.data() + 4 * i;
    return {at[0], at[1], at[2], at[3], -1};
  }
  const unsigned char index = picture.Indices[i];
  const unsigned char* at = picture.Palette.data() + 3 * std::size_t{index};
  const unsigned char alpha =
      index < picture.PaletteAlpha.size() ? picture.PaletteAlpha[index] : 255;
  return {at[0], at[1], at[2], alpha, ownIndices ? index : -1};
}

std::uint32_t ColourOf(const Pixel& pixel) {
  return PackedColour(pixel.Red, pixel.Green, pixel.Blue);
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

// The largest difference of the pixels moved from their own colours,
// squared: its root, taken once, is the root of the largest. Each pixel's
// difference is measured exactly only where it may be the largest yet (the
// largest does not depend on the order the pixels come in).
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

  double Root() {
    MeasurePending();
    return Root_;
  }

 private:
  // Measured a batch at a time: each difference is long to make, and those
  // of a batch do not wait on each other. (A pixel is passed over only
  // against the largest measured before its batch: a few more are
  // measured, the largest is the same.)
  void Measure(std::uint32_t colour, unsigned char index) {
    Pending_[PendingCount_++] = {colour, index};
    if (PendingCount_ == Pending_.size()) MeasurePending();
  }
  void MeasurePending() {
    const double largest = Lookup_.LargestSquaredDifference({Pending_.data(), PendingCount_});
    PendingCount_ = 0;
    if (largest <= Squared_) return;
    Squared_ = largest;
    Root_ = std::sqrt(largest);
  }

  const PaletteLookup& Lookup_;
  double Squared_ = 0;
  double Root_ = 0;
  std::uint32_t MeasuredColour_ = 0x1000000;  // the last, of none
  std::array<PaletteLookup::ColourAndEntry, 8> Pending_{};
  std::size_t PendingCount_ = 0;
};

// Levels of red, green and blue, or their differences, in two pairs (the
// second pair's other level stays 0): each level's sums are the same as
// made one level at a time, two made at once.
struct Levels {
  DoublePair RedGreen;
  DoublePair Blue;

  static Levels Of(const unsigned char* levels) {
    const auto level = [&](std::size_t c) { return static_cast<double>(levels[c]); };
    return {DoublePair{level(0), level(1)}, DoublePair{level(2), 0}};
  }
  friend Levels operator+(const Levels& one, const Levels& other) {
    return {one.RedGreen + other.RedGreen, one.Blue + other.Blue};
  }
  friend Levels operator-(const Levels& one, const Levels& other) {
    return {one.RedGreen - other.RedGreen, one.Blue - other.Blue};
  }
  friend Levels operator*(const Levels& levels, double by) {
    return {levels.RedGreen * by, levels.Blue * by};
  }
};

// Each level kept within 0 to 255.
Levels Clamped(const Levels& levels) {
  const auto clamped = [](DoublePair pair) {
    const DoublePair none{};
    const DoublePair most{255, 255};
    pair = pair < none ? none : pair;
    return most < pair ? most : pair;
  };
  return {clamped(levels.RedGreen), clamped(levels.Blue)};
}

// The colour of dithered levels, each rounded.
std::uint32_t RoundedColour(const Levels& levels) {
  const DoublePair redGreen = levels.RedGreen + 0.5;
  return PackedColour(static_cast<unsigned char>(redGreen[0]),
                      static_cast<unsigned char>(redGreen[1]),
                      static_cast<unsigned char>(levels.Blue[0] + 0.5));
}

// What Floyd–Steinberg spreads of each pixel's difference (7/16 to the
// pixel after, 3/16, 5/16 and 1/16 to the three below), for the rows of a
// band dithered together, each two pixels behind the row above (a pixel's
// differences come from the row above up to the pixel after it): what
// reached each pixel from the row above, one row kept (a row takes a
// column's as the row above leaves it), and the sums each row's pixels so
// far leave, carried along. Each is summed in the same order as one
// difference spread at a time over the whole picture.
class Spread {
 public:
  static constexpr std::size_t BandRows = 8;

  explicit Spread(std::size_t columns) : Above_(columns) {}

  // The colour wanted at column `x` of the band's row `row`: the pixel's own
  // with what reached it, each level kept within 0 to 255.
  Levels Wanted(std::size_t row, std::size_t x, const Pixel& pixel) const {
    const unsigned char own[3] = {pixel.Red, pixel.Green, pixel.Blue};
    return Clamped(Levels::Of(own) + (Above_[x] + Carried_[row].Left * (7.0 / 16)));
  }
  // What the pixel at column `x` of row `row` lacks of what it wanted
  // (nothing, for one not dithered), spread to the pixels after it; after a
  // row's last pixel, what reached the pixel below it is whole.
  void Spill(std::size_t row, std::size_t x, const Levels& difference) {
    Carried& carried = Carried_[row];
    if (x > 0) Above_[x - 1] = carried.BelowLeft + difference * (3.0 / 16);
    carried.BelowLeft = carried.Below + difference * (5.0 / 16);
    carried.Below = difference * (1.0 / 16);
    carried.Left = difference;
    if (x + 1 == Above_.size()) {
      Above_.back() = carried.BelowLeft;
      carried = Carried{};
    }
  }

 private:
  struct Carried {
    Levels Left{};       // the difference of the pixel before
    Levels BelowLeft{};  // to the pixel below the one before, so far
    Levels Below{};      // to the pixel below this one, so far
  };
  std::vector<Levels> Above_;
  std::array<Carried, BandRows> Carried_{};
};

// One picture's pixels put on a palette's entries (`Indexed`: the
// picture's pixels are indices, else colours).
template <bool Indexed>
class Mapper {
 public:
  Mapper(const Picture& picture, PaletteLookup& lookup, std::span<const unsigned char> hints,
         const MappingOptions& options)
      : Picture_(picture),
        Lookup_(lookup),
        Hints_(hints),
        Options_(options),
        OwnIndices_(Indexed && Aligned(picture, lookup, lookup.Entries())),
        Largest_(lookup) {
    Mapping_.Indices.resize(Indexed ? picture.Indices.size() : picture.Colours.size() / 4);
  }

  // Each pixel onto the entry nearest to its colour.
  void MapPlainly() {
    const std::size_t count = Mapping_.Indices.size();
    for (std::size_t i = 0; i < count; ++i) {
      Prefetch(i + PrefetchAhead, count);
      const Pixel pixel = PixelAt<Indexed>(Picture_, i, OwnIndices_);
      if (Settled(i, pixel)) continue;
      const Nearest nearest = Lookup_.NearestTo(ColourOf(pixel));
      Largest_.Nearest(ColourOf(pixel), nearest);
      Put(i, pixel, nearest.Index);
    }
  }

  // Each pixel onto the entry nearest to its colour with the differences
  // of the pixels before it that reached it, band by band: first what each
  // pixel's own colour decides (and its nearest entry, for the largest
  // difference), then the band's rows dithered together (a pixel waits on
  // the one before it, the rows do not wait on each other: the processor
  // works on several while one waits on memory), then the largest difference
  // of its pixels moved.
  void Dither() {
    const auto columns = static_cast<std::size_t>(Picture_.Width);
    const std::size_t count = Mapping_.Indices.size();
    const std::size_t band = Spread::BandRows * columns;
    Spread spread(columns);
    // The entry each pixel of the band was put on, or OwnColour where its
    // own colour decided it; and the entry nearest to its own colour.
    constexpr std::uint16_t OwnColour = 256;
    std::vector<std::uint16_t> put(band);
    std::vector<Nearest> own(band);
    std::array<Levels, 256> entries;
    for (std::size_t i = 0; i < Lookup_.Entries(); ++i) entries[i] = Levels::Of(Lookup_.EntryOf(i));
    for (std::size_t start = 0; start < count; start += band) {
      const std::size_t pixels = std::min(band, count - start);
      for (std::size_t j = 0; j < pixels; ++j) {
        Prefetch(start + j + PrefetchAhead, count);
        const Pixel pixel = PixelAt<Indexed>(Picture_, start + j, OwnIndices_);
        if (Settled(start + j, pixel)) {
          put[j] = OwnColour;
        } else {
          put[j] = 0;
          own[j] = Lookup_.NearestTo(ColourOf(pixel));
        }
      }
      const std::size_t rows = pixels / columns;
      for (std::size_t step = 0; step < columns + 2 * (rows - 1); ++step) {
        // The rows at this step (those whose column is within the picture):
        // their wanted colours first, then their lookups one after another,
        // which the processor then waits on together, then their spread.
        const std::size_t first = step < columns ? 0 : (step - columns) / 2 + 1;
        const std::size_t last = std::min(rows, step / 2 + 1);
        std::array<Levels, Spread::BandRows> wanted;
        std::array<std::uint32_t, Spread::BandRows> colours;
        for (std::size_t row = first; row < last; ++row) {
          const std::size_t j = row * columns + step - 2 * row;
          if (put[j] == OwnColour) continue;
          wanted[row] = spread.Wanted(row, step - 2 * row,
                                      PixelAt<Indexed>(Picture_, start + j, OwnIndices_));
          colours[row] = RoundedColour(wanted[row]);
        }
        for (std::size_t row = first; row < last; ++row) {
          const std::size_t j = row * columns + step - 2 * row;
          if (put[j] != OwnColour) put[j] = Lookup_.NearestTo(colours[row]).Index;
        }
        for (std::size_t row = first; row < last; ++row) {
          const std::size_t x = step - 2 * row;
          const std::size_t j = row * columns + x;
          if (put[j] == OwnColour) {
            spread.Spill(row, x, Levels{});
            continue;
          }
          const auto nearest = static_cast<unsigned char>(put[j]);
          Put(start + j, PixelAt<Indexed>(Picture_, start + j, OwnIndices_), nearest);
          spread.Spill(row, x, wanted[row] - entries[nearest]);
        }
      }
      for (std::size_t j = 0; j < pixels; ++j) {
        if (put[j] == OwnColour) continue;
        Largest_.Moved(ColourOf(PixelAt<Indexed>(Picture_, start + j, OwnIndices_)), own[j],
                       static_cast<unsigned char>(put[j]));
      }
    }
  }

  Mapping Result() && {
    Mapping_.LargestDifference = Largest_.Root();
    return std::move(Mapping_);
  }

 private:
  // Asks early for the nearest colour of pixel `i`, where it is before `end`
  // (the colours of a photograph lie beyond the processor's cache).
  void Prefetch(std::size_t i, std::size_t end) const {
    if (Indexed || i >= end) return;
    const unsigned char* at = Picture_.Colours.data() + 4 * i;
    Lookup_.Prefetch(PackedColour(at[0], at[1], at[2]));
  }

  // Gives pixel `i` its entry where its own colour decides it (transparent
  // with a TransparentIndex, or a colour an entry holds) and says whether it
  // did; else counts it moved.
  bool Settled(std::size_t i, const Pixel& pixel) {
    if (pixel.Alpha < HalfOpaque) {
      if (Options_.TransparentIndex) {
        Mapping_.Indices[i] = *Options_.TransparentIndex;
        ++Mapping_.Transparent;
        return true;
      }
      ++Mapping_.UnmarkedTransparent;
    }
    if (const auto exact = Lookup_.Exact(ColourOf(pixel), pixel.Index, Hint(i))) {
      Mapping_.Indices[i] = *exact;
      if (Options_.Reserved[*exact]) ++Mapping_.ReservedKept;
      return true;
    }
    ++Mapping_.Moved;
    return false;
  }

  // Puts pixel `i` on `nearest`: of entries of that colour, the one the
  // picture or the hint gave (never a reserved one: the pixel's colour is
  // not its own).
  void Put(std::size_t i, const Pixel& pixel, unsigned char nearest) {
    Mapping_.Indices[i] = nearest;
    if (!Lookup_.Repeated(nearest)) return;
    const unsigned char kept = *Lookup_.Exact(Lookup_.ColourOf(nearest), pixel.Index, Hint(i));
    if (!Options_.Reserved[kept]) Mapping_.Indices[i] = kept;
  }

  int Hint(std::size_t i) const { return i < Hints_.size() ? Hints_[i] : -1; }

  const Picture& Picture_;
  PaletteLookup& Lookup_;
  std::span<const unsigned char> Hints_;
  const MappingOptions& Options_;
  bool OwnIndices_;
  LargestDifference Largest_;
  Mapping Mapping_;
};

template <bool Indexed>
Mapping MapPicture(const Picture& picture, PaletteLookup& lookup,
                   std::span<const unsigned char> hints, const MappingOptions& options) {
  Mapper<Indexed> mapper(picture, lookup, hints, options);
  if (options.Dither) {
    mapper.Dither();
  } else {
    mapper.MapPlainly();
  }
  return std::move(mapper).Result();
}

}  // namespace

Mapping MapOntoPalette(const Picture& picture, std::span<const unsigned char> palette,
                       std::span<const unsigned char> hints, const MappingOptions& options) {
  const PaletteLookup::Lent lent = PaletteLookup::Borrow(palette, options.Reserved);
  return picture.Indexed() ? MapPicture<true>(picture, *lent, hints, options)
                           : MapPicture<false>(picture, *lent, hints, options);
}

}  // namespace formats
