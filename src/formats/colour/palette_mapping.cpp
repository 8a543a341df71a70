#include "formats/colour/palette_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "formats/colour/colour_space.h"

namespace formats {

namespace {

constexpr unsigned char HalfOpaque = 128;

std::uint32_t Packed(unsigned char red, unsigned char green, unsigned char blue) {
  return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

struct Nearest {
  unsigned char Index = 0;
  double Difference = 0;
};

// The nearest entry of each colour asked for, kept for the thread's next
// pictures on the same palette (a run maps a pack onto one palette): a fixed
// number of slots, so that a photograph of millions of distinct colours
// takes no more memory than a flat edit.
class NearestCache {
 public:
  struct Slot {
    std::uint32_t Key = 0;  // the colour + 1; 0: nothing remembered
    Nearest Value;
  };

  // The cache for `palette`, emptied where it was another palette's.
  static NearestCache& For(std::span<const unsigned char> palette) {
    thread_local NearestCache cache;
    if (!std::equal(palette.begin(), palette.end(), cache.Palette_.begin(), cache.Palette_.end())) {
      cache.Palette_.assign(palette.begin(), palette.end());
      std::fill(cache.Slots_.begin(), cache.Slots_.end(), Slot{});
    }
    if (cache.Slots_.empty()) cache.Slots_.resize(Slots);
    return cache;
  }

  Slot& SlotOf(std::uint32_t colour) { return Slots_[(colour * 2654435761u) >> (32 - Bits)]; }

 private:
  static constexpr unsigned Bits = 16;
  static constexpr std::size_t Slots = std::size_t{1} << Bits;
  std::vector<unsigned char> Palette_;
  std::vector<Slot> Slots_;
};

// The palette's entries, looked up by colour.
class PaletteLookup {
 public:
  explicit PaletteLookup(std::span<const unsigned char> palette)
      : Palette_(palette), Entries_(std::min<std::size_t>(palette.size() / 3, 256)) {
    for (std::size_t i = Entries_; i-- > 0;) {
      Slot& slot = Lowest_[SlotAt(ColourOf(i))];
      if (slot.Key != 0) Repeated_[i] = Repeated_[slot.Index] = true;
      slot = {ColourOf(i) + 1, static_cast<unsigned char>(i)};
      ByLightness_[i] = {LabOf(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]),
                         static_cast<unsigned char>(i)};
    }
    std::sort(ByLightness_.begin(), ByLightness_.begin() + static_cast<std::ptrdiff_t>(Entries_),
              [](const Entry& one, const Entry& other) { return one.Colour.L < other.Colour.L; });
  }

  std::uint32_t ColourOf(std::size_t index) const {
    return Packed(Palette_[3 * index], Palette_[3 * index + 1], Palette_[3 * index + 2]);
  }
  const unsigned char* EntryOf(std::size_t index) const { return Palette_.data() + 3 * index; }
  // Whether another entry has the colour of entry `index`.
  bool Repeated(std::size_t index) const { return Repeated_[index]; }

  // The entry for an exact colour: `first` or `second` where they hold it
  // (a negative one is none), else the lowest that does; none where no entry does.
  std::optional<unsigned char> Exact(std::uint32_t colour, int first, int second) const {
    const Slot& found = Lowest_[SlotAt(colour)];
    if (found.Key != colour + 1) return std::nullopt;
    for (const int preferred : {first, second}) {
      if (preferred >= 0 && static_cast<std::size_t>(preferred) < Entries_ &&
          ColourOf(static_cast<std::size_t>(preferred)) == colour) {
        return static_cast<unsigned char>(preferred);
      }
    }
    return found.Index;
  }

  // The entry nearest to `colour`, the lowest index of equally near ones.
  Nearest NearestTo(std::uint32_t colour) {
    if (!Cache_) Cache_ = &NearestCache::For(Palette_.first(3 * Entries_));
    NearestCache::Slot& slot = Cache_->SlotOf(colour);
    if (slot.Key == colour + 1) return slot.Value;
    const Lab lab =
        LabOf(static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
              static_cast<unsigned char>(colour));
    // Outwards from the entries of the colour's lightness: an entry whose
    // lightness alone is farther than the best found cannot be nearer.
    const auto end = ByLightness_.begin() + static_cast<std::ptrdiff_t>(Entries_);
    const auto from =
        std::lower_bound(ByLightness_.begin(), end, lab.L,
                         [](const Entry& entry, double l) { return entry.Colour.L < l; });
    double best = std::numeric_limits<double>::infinity();
    unsigned char index = 0;
    const auto consider = [&](const Entry& entry) {
      const double lightness = (entry.Colour.L - lab.L) * (entry.Colour.L - lab.L);
      if (lightness > best) return false;
      const double difference = SquaredDifference(lab, entry.Colour);
      if (difference < best || (difference == best && entry.Index < index)) {
        best = difference;
        index = entry.Index;
      }
      return true;
    };
    for (auto up = from; up != end && consider(*up); ++up) {
    }
    for (auto down = from; down != ByLightness_.begin() && consider(*(down - 1)); --down) {
    }
    slot = {colour + 1, {index, std::sqrt(best)}};
    return slot.Value;
  }

 private:
  struct Entry {
    Lab Colour;
    unsigned char Index = 0;
  };

  std::span<const unsigned char> Palette_;
  std::size_t Entries_;
  // The lowest entry of each colour, in a table of open addressing twice as
  // large as the most entries: a lookup a pixel takes a probe or two.
  struct Slot {
    std::uint32_t Key = 0;  // the colour + 1; 0: empty
    unsigned char Index = 0;
  };
  static constexpr std::size_t LowestSlots = 512;
  std::array<Slot, LowestSlots> Lowest_{};
  std::array<bool, 256> Repeated_{};

  // Where `colour` is in Lowest_, or the empty slot where it would go.
  std::size_t SlotAt(std::uint32_t colour) const {
    std::size_t at = (colour * 2654435761u) >> 23;
    while (Lowest_[at].Key != 0 && Lowest_[at].Key != colour + 1) at = (at + 1) % LowestSlots;
    return at;
  }
  std::array<Entry, 256> ByLightness_{};
  NearestCache* Cache_ = nullptr;  // taken on the first colour the palette lacks
};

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
    if (index >= entries || lookup.ColourOf(index) != Packed(at[0], at[1], at[2])) return false;
  }
  return true;
}

unsigned char Clamped(double value) {
  return static_cast<unsigned char>(std::lround(std::clamp(value, 0.0, 255.0)));
}

}  // namespace

Mapping MapOntoPalette(const Picture& picture, std::span<const unsigned char> palette,
                       std::span<const unsigned char> hints, const MappingOptions& options) {
  PaletteLookup lookup(palette);
  const bool ownIndices = picture.Indexed() && Aligned(picture, lookup, palette.size() / 3);
  const auto columns = static_cast<std::size_t>(picture.Width);
  const std::size_t count = picture.Indexed() ? picture.Indices.size() : picture.Colours.size() / 4;
  Mapping mapping;
  mapping.Indices.resize(count);
  // The differences yet to spread: this row's and the next one's, a pixel
  // of margin on either side.
  std::vector<std::array<double, 3>> here(options.Dither ? columns + 2 : 0);
  std::vector<std::array<double, 3>> below(here.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t x = i % columns;
    if (options.Dither && x == 0 && i > 0) {
      std::swap(here, below);
      std::fill(below.begin(), below.end(), std::array<double, 3>{});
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
    const std::uint32_t colour = Packed(pixel.Red, pixel.Green, pixel.Blue);
    const int hint = i < hints.size() ? hints[i] : -1;
    if (const auto exact = lookup.Exact(colour, pixel.Index, hint)) {
      mapping.Indices[i] = *exact;
      continue;
    }
    std::array<double, 3> wanted{static_cast<double>(pixel.Red), static_cast<double>(pixel.Green),
                                 static_cast<double>(pixel.Blue)};
    if (options.Dither) {
      for (std::size_t c = 0; c < 3; ++c) wanted[c] += here[x + 1][c];
    }
    const Nearest nearest = lookup.NearestTo(
        options.Dither ? Packed(Clamped(wanted[0]), Clamped(wanted[1]), Clamped(wanted[2]))
                       : colour);
    // Of entries of the nearest colour, the one the picture or the hint gave.
    mapping.Indices[i] = lookup.Repeated(nearest.Index)
                             ? *lookup.Exact(lookup.ColourOf(nearest.Index), pixel.Index, hint)
                             : nearest.Index;
    const unsigned char* entry = lookup.EntryOf(nearest.Index);
    ++mapping.Moved;
    // The search told the difference of the pixel's own colour; a dithered
    // one searched for another.
    const double difference = options.Dither ? Difference(LabOf(pixel.Red, pixel.Green, pixel.Blue),
                                                          LabOf(entry[0], entry[1], entry[2]))
                                             : nearest.Difference;
    mapping.LargestDifference = std::max(mapping.LargestDifference, difference);
    if (!options.Dither) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      const double error = std::clamp(wanted[c], 0.0, 255.0) - entry[c];
      here[x + 2][c] += error * 7 / 16;
      below[x][c] += error * 3 / 16;
      below[x + 1][c] += error * 5 / 16;
      below[x + 2][c] += error * 1 / 16;
    }
  }
  return mapping;
}

}  // namespace formats
