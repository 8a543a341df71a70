// A palette's entries looked up by colour: the entry of an exact colour,
// and the nearest entry by CIELAB ΔE*76 (colour_space.h) of any other.
// Lookups are lent, one a mapping at a time, and kept when given back, with
// the nearest entries they found, for the next picture on the same palette:
// a run maps a pack onto one palette. (Lent, not kept by each thread: a
// thread's own object is torn down at its end, which MinGW's threads do not
// always survive.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "formats/colour/colour_space.h"
#include "formats/colour/entry_ranges.h"

namespace formats {

// Red, green and blue in one number, as the lookup takes them.
inline std::uint32_t PackedColour(unsigned char red, unsigned char green, unsigned char blue) {
  return std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

// The difference is rounded to a float, which keeps the order of
// differences in half the room.
struct Nearest {
  unsigned char Index = 0;
  float Difference = 0;
};

class PaletteLookup {
 public:
  struct GiveBack {
    void operator()(PaletteLookup* lookup) const;
  };
  using Lent = std::unique_ptr<PaletteLookup, GiveBack>;

  // A lookup of `palette` (1 to 256 entries; more are not looked at) whose
  // nearest entries are never `reserved` ones (where every entry is
  // reserved, none is): one given back that looked up the same where there
  // is one, else one made anew. There are never more than the mappings
  // that ran at once.
  static Lent Borrow(std::span<const unsigned char> palette, const EntrySet& reserved = {});

  std::size_t Entries() const { return Palette_.size() / 3; }
  std::uint32_t ColourOf(std::size_t index) const {
    return PackedColour(Palette_[3 * index], Palette_[3 * index + 1], Palette_[3 * index + 2]);
  }
  const unsigned char* EntryOf(std::size_t index) const { return Palette_.data() + 3 * index; }
  // Whether another entry has the colour of entry `index`.
  bool Repeated(std::size_t index) const { return Repeated_[index]; }

  // The entry for an exact colour: `first` or `second` where they hold it
  // (a negative one is none), else the lowest that does; none where no
  // entry does. Inline, as NearestTo's first look: a mapping asks both of
  // every pixel.
  std::optional<unsigned char> Exact(std::uint32_t colour, int first, int second) const {
    const Lowest& found = Lowest_[SlotAt(colour)];
    if (found.Key != colour + 1) return std::nullopt;
    for (const int preferred : {first, second}) {
      if (preferred >= 0 && static_cast<std::size_t>(preferred) < Entries() &&
          ColourOf(static_cast<std::size_t>(preferred)) == colour) {
        return static_cast<unsigned char>(preferred);
      }
    }
    return found.Index;
  }

  // The entry nearest to `colour`, the lowest index of equally near ones.
  Nearest NearestTo(std::uint32_t colour) {
    if (!Found_.empty()) {
      const Found& slot = Found_[FoundSlot(colour)];
      if (slot.Difference >= 0 && slot.ColourAndIndex >> 8 == colour) {
        return {static_cast<unsigned char>(slot.ColourAndIndex), slot.Difference};
      }
    }
    return Search(colour);
  }
  // Asks the processor for what NearestTo(colour) reads first, for a
  // colour a few pixels ahead: the slots of a large run lie beyond its cache.
  void Prefetch(std::uint32_t colour) const {
    if (!Found_.empty()) __builtin_prefetch(&Found_[FoundSlot(colour)]);
  }

  // The difference of `colour` from entry `index`, exactly, squared.
  double SquaredDifferenceTo(std::uint32_t colour, std::size_t index) const;

 private:
  void Make(std::span<const unsigned char> palette, const EntrySet& reserved);
  struct Cell {
    std::uint32_t Start = 0;  // into Candidates_
    std::uint32_t Count = 0;  // 0: not yet made (every cell has a candidate)
  };
  // The candidates of a cell of Lab space, made where first asked for.
  Cell MakeCell(std::size_t cell);
  static std::size_t FoundSlot(std::uint32_t colour) {
    return (colour * 2654435761u) >> (32 - FoundBits);
  }
  // Where `colour` is in Lowest_, or the empty slot where it would go.
  std::size_t SlotAt(std::uint32_t colour) const {
    std::size_t at = (colour * 2654435761u) >> 23;
    while (Lowest_[at].Key != 0 && Lowest_[at].Key != colour + 1) at = (at + 1) % LowestSlots;
    return at;
  }
  // NearestTo for a colour not found before, kept in its slot.
  Nearest Search(std::uint32_t colour);

  // The lowest entry of each colour, in a table of open addressing twice as
  // large as the most entries: a lookup a pixel takes a probe or two.
  struct Lowest {
    std::uint32_t Key = 0;  // the colour + 1; 0: empty
    unsigned char Index = 0;
  };
  // A colour's nearest entry found, in eight bytes, so that the slots of a
  // run stay in the processor's cache; a fixed number of them, so that a
  // photograph of millions of distinct colours takes no more memory than a
  // flat edit.
  struct Found {
    std::uint32_t ColourAndIndex = 0;
    float Difference = -1;  // below 0: nothing found
  };
  static constexpr std::size_t LowestSlots = 512;
  static constexpr unsigned FoundBits = 16;

  std::vector<unsigned char> Palette_;
  EntrySet Reserved_;  // of the entries the palette has; never all of them
  std::array<Lowest, LowestSlots> Lowest_{};
  std::array<bool, 256> Repeated_{};
  std::array<Lab, 256> Labs_{};  // by index
  // Lab space cut into cells, each with the entries that can be nearest to
  // a colour in it (every entry nearer to some point of the cell than the
  // farthest point of the cell is from the entry nearest to all of it), in
  // index order: a search looks at a few entries, not at all of them. A
  // cell is made where a colour first falls in it: a picture meets few.
  std::vector<Cell> Cells_;
  std::vector<unsigned char> Candidates_;
  std::vector<Found> Found_;
};

}  // namespace formats
