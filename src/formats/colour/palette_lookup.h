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
#include "formats/pixels/entry_ranges.h"

namespace formats {

// Red, green and blue in one number, as the lookup takes them: the top four
// bits of each, then the next two of each, then the last two of each, so
// that the lookup reads its cells off the number (a lookup a pixel, or two,
// or three). Made from a table of each level's bits in their places.
struct ColourBits {
  std::array<std::array<std::uint32_t, 256>, 3> Of{};  // red, green, blue
  constexpr ColourBits() {
    for (std::uint32_t level = 0; level < 256; ++level) {
      for (std::uint32_t channel = 0; channel < 3; ++channel) {
        const std::uint32_t place = 2 - channel;  // blue lowest
        Of[channel][level] = (level >> 4) << (12 + 4 * place) |
                             (level >> 2 & 3) << (6 + 2 * place) | (level & 3) << (2 * place);
      }
    }
  }
};
inline constexpr ColourBits TheColourBits;

inline std::uint32_t PackedColour(unsigned char red, unsigned char green, unsigned char blue) {
  return TheColourBits.Of[0][red] | TheColourBits.Of[1][green] | TheColourBits.Of[2][blue];
}

// The levels of a packed colour, red, green and blue.
inline std::array<unsigned char, 3> LevelsOf(std::uint32_t colour) {
  std::array<unsigned char, 3> levels;
  for (std::uint32_t channel = 0; channel < 3; ++channel) {
    const std::uint32_t place = 2 - channel;
    levels[channel] = static_cast<unsigned char>((colour >> (12 + 4 * place) & 15) << 4 |
                                                 (colour >> (6 + 2 * place) & 3) << 2 |
                                                 (colour >> (2 * place) & 3));
  }
  return levels;
}

// The nearest entry of a colour, with a bound of its difference: no colour
// of the few around it that the lookup answers together is farther from
// its own nearest entry.
struct Nearest {
  unsigned char Index = 0;
  float Farthest = 0;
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
    if (const std::uint32_t cells = Wide_[WideOf(colour)].Cells; cells != 0) {
      const Cell& cell = Cells_[cells - 1 + CellOf(colour)];
      if (cell.Answers != 0)
        return {AnswersOf(cell.Answers - 1)[ColourInCell(colour)], cell.Farthest};
    }
    return MakeCell(colour);
  }
  // Asks the processor for the answers NearestTo(colour) reads, for a colour
  // a few pixels ahead: the cells of a photograph lie beyond its cache. (The
  // cell itself, 8 bytes of 512 its wide cell holds, is mostly at hand.)
  void Prefetch(std::uint32_t colour) const {
    if (const std::uint32_t cells = Wide_[WideOf(colour)].Cells; cells != 0) {
      const Cell& cell = Cells_[cells - 1 + CellOf(colour)];
      if (cell.Answers != 0) __builtin_prefetch(AnswersOf(cell.Answers - 1) + ColourInCell(colour));
    }
  }

  // A colour and an entry.
  struct ColourAndEntry {
    std::uint32_t Colour;
    unsigned char Index;
  };
  // The largest difference of colours from their entries, exactly, squared
  // (0 of none): made two at a time.
  double LargestSquaredDifference(std::span<const ColourAndEntry> colours) const;
  // The difference of two entries, squared.
  double SquaredDifferenceBetween(std::size_t one, std::size_t other) const {
    return SquaredDifference(Labs_[one], Labs_[other]);
  }

 private:
  void Make(std::span<const unsigned char> palette, const EntrySet& reserved);
  // sRGB cut into wide cells of 16 levels a side, each with the entries
  // that can be nearest to a colour of it, and each cut again into 64 cells
  // of 4 levels a side with the nearest entry of each of their 64 colours.
  // Either is made where a colour first falls in it (a picture meets few);
  // a cell's few entries are sifted from its wide cell's, and each of its
  // colours looks at those few. A lookup then takes a cell's answer.
  struct Wide {
    std::uint32_t Cells = 0;  // 1 + where its cells begin in Cells_; 0: not yet made
    std::uint32_t Start = 0;  // its entries in WideCandidates_
    std::uint32_t Count = 0;
  };
  // Between the two, each wide cell's eight of 8 levels a side: a cell's
  // entries are sifted from its middle cell's, a few of its wide cell's.
  struct Middle {
    std::uint32_t Start = 0;  // its entries in MiddleCandidates_
    std::uint32_t Count = 0;  // 0: not yet made
  };
  struct Cell {
    std::uint32_t Answers = 0;  // 1 + the number of its answers; 0: not yet made
    float Farthest = 0;         // the largest difference of a colour from its entry
  };
  static constexpr std::size_t WideCount = 4096;
  static constexpr std::size_t CellsAWide = 64;
  static constexpr std::size_t CellColours = 64;
  static std::size_t WideOf(std::uint32_t colour) { return colour >> 12; }
  // The middle cell's place in its wide cell: the higher of each level's
  // two bits that CellOf reads.
  static std::size_t MiddleOf(std::uint32_t colour) {
    return (colour >> 11 & 1) << 2 | (colour >> 9 & 1) << 1 | (colour >> 7 & 1);
  }
  static std::size_t CellOf(std::uint32_t colour) { return colour >> 6 & 63; }
  static std::size_t ColourInCell(std::uint32_t colour) { return colour & 63; }
  // NearestTo where the cell of `colour` is not yet made: makes it, and its
  // wide cell where that is not yet made.
  Nearest MakeCell(std::uint32_t colour);
  void MakeWide(Wide& wide, std::uint32_t colour);
  Middle& MiddleMade(const Wide& wide, std::uint32_t colour);

  // Where `colour` is in Lowest_, or the empty slot where it would go.
  std::size_t SlotAt(std::uint32_t colour) const {
    std::size_t at = (colour * 2654435761u) >> (32 - LowestBits);
    while (Lowest_[at].Key != 0 && Lowest_[at].Key != colour + 1) at = (at + 1) % LowestSlots;
    return at;
  }
  // The lowest entry of each colour, in a table of open addressing eight
  // times as large as the most entries: a lookup a pixel, of a colour the
  // palette lacks mostly, takes a probe or two.
  struct Lowest {
    std::uint32_t Key = 0;  // the colour + 1; 0: empty
    unsigned char Index = 0;
  };
  static constexpr unsigned LowestBits = 11;
  static constexpr std::size_t LowestSlots = std::size_t{1} << LowestBits;

  std::vector<unsigned char> Palette_;
  EntrySet Reserved_;  // of the entries the palette has; never all of them
  std::array<Lowest, LowestSlots> Lowest_{};
  std::array<bool, 256> Repeated_{};
  std::array<Lab, 256> Labs_{};      // by index
  std::vector<unsigned char> Free_;  // the entries not reserved
  std::array<Wide, WideCount> Wide_{};
  std::vector<unsigned char> WideCandidates_;
  std::vector<Middle> Middles_;  // eight a wide cell made, alike
  std::vector<unsigned char> MiddleCandidates_;
  std::vector<Cell> Cells_;  // CellsAWide a wide cell made
  // The answers of the cells made, CellColours a cell, in chunks of 256
  // cells: memory grows with the cells a run meets, and nothing is moved.
  // The first chunk holds answers of one entry each, entry k's k-th: a cell
  // whose colours all share one entry (a palette's entries lie far apart:
  // many do) takes those, with no answers of its own, and its lookups read
  // the few at hand, as the others'.
  static constexpr unsigned ChunkBits = 8;
  // (The answers are the lookup's cache, written as cells are made.)
  unsigned char* AnswersOf(std::uint32_t cell) const {
    return Chunks_[cell >> ChunkBits].get() + (cell & ((1u << ChunkBits) - 1)) * CellColours;
  }
  std::vector<std::unique_ptr<unsigned char[]>> Chunks_;
  std::uint32_t CellsMade_ = 0;
  std::vector<unsigned char> Candidates_;  // of the cell being made
};

}  // namespace formats
