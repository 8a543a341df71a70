#include "formats/colour/palette_lookup.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace formats {

namespace {

// The lookups given back, for the next mapping to borrow.
struct Shelf {
  std::mutex Lock;
  std::vector<std::unique_ptr<PaletteLookup>> Lookups;
};

Shelf& TheShelf() {
  static Shelf shelf;
  return shelf;
}

}  // namespace

void PaletteLookup::GiveBack::operator()(PaletteLookup* lookup) const {
  std::unique_ptr<PaletteLookup> kept(lookup);
  Shelf& shelf = TheShelf();
  const std::lock_guard<std::mutex> hold(shelf.Lock);
  shelf.Lookups.push_back(std::move(kept));
}

PaletteLookup::Lent PaletteLookup::Borrow(std::span<const unsigned char> palette,
                                          const EntrySet& reserved) {
  const std::span<const unsigned char> used =
      palette.first(3 * std::min<std::size_t>(palette.size() / 3, 256));
  EntrySet within = reserved & FirstEntries(used.size() / 3);
  if (within.count() == used.size() / 3) within.reset();
  std::unique_ptr<PaletteLookup> lookup;
  {
    Shelf& shelf = TheShelf();
    const std::lock_guard<std::mutex> hold(shelf.Lock);
    auto& lookups = shelf.Lookups;
    const auto same = std::find_if(lookups.begin(), lookups.end(), [&](const auto& kept) {
      return kept->Reserved_ == within &&
             std::equal(used.begin(), used.end(), kept->Palette_.begin(), kept->Palette_.end());
    });
    if (same != lookups.end()) {
      lookup = std::move(*same);
      lookups.erase(same);
      return Lent(lookup.release());
    }
    if (!lookups.empty()) {
      lookup = std::move(lookups.back());
      lookups.pop_back();
    }
  }
  if (!lookup) lookup = std::make_unique<PaletteLookup>();
  lookup->Make(used, within);
  return Lent(lookup.release());
}

void PaletteLookup::Make(std::span<const unsigned char> palette, const EntrySet& reserved) {
  Palette_.assign(palette.begin(), palette.end());
  Reserved_ = reserved;
  Lowest_ = {};
  Repeated_ = {};
  Wide_ = {};
  WideCandidates_.clear();
  Middles_.clear();
  MiddleCandidates_.clear();
  Cells_.clear();
  if (Chunks_.empty()) {
    Chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(CellColours << ChunkBits));
    for (std::size_t entry = 0; entry < 256; ++entry) {
      std::fill_n(AnswersOf(static_cast<std::uint32_t>(entry)), CellColours,
                  static_cast<unsigned char>(entry));
    }
  }
  static_assert((std::size_t{1} << ChunkBits) == 256, "a chunk of one entry each");
  CellsMade_ = 1u << ChunkBits;
  Free_.clear();
  for (std::size_t i = 0; i < Entries(); ++i) {
    if (!Reserved_[i]) Free_.push_back(static_cast<unsigned char>(i));
  }
  for (std::size_t i = Entries(); i-- > 0;) {
    Lowest& slot = Lowest_[SlotAt(ColourOf(i))];
    if (slot.Key != 0) Repeated_[i] = Repeated_[slot.Index] = true;
    slot = {ColourOf(i) + 1, static_cast<unsigned char>(i)};
    Labs_[i] = LabOf(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  }
}

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// Of `entries` (in index order), those that can be nearest to a point of
// `box`, appended to `into` in that order. Against the entry nearest to the
// middle of the box, another is as near at a point only where their
// difference of squared distances, a linear function of the point, is not
// above 0; it is least at a corner of the box.
void Sift(const LabBox& box, std::span<const unsigned char> entries,
          const std::array<Lab, 256>& labs, std::vector<unsigned char>& into) {
  const Lab middle{(box.Low.L + box.High.L) / 2, (box.Low.A + box.High.A) / 2,
                   (box.Low.B + box.High.B) / 2};
  const Lab* best = &labs[entries[0]];
  for (const unsigned char entry : entries) {
    if (SquaredDifference(middle, labs[entry]) < SquaredDifference(middle, *best)) {
      best = &labs[entry];
    }
  }
  const auto length = [](const Lab& lab) { return lab.L * lab.L + lab.A * lab.A + lab.B * lab.B; };
  const auto least = [](double low, double high, double along) {
    return std::min(low * along, high * along);
  };
  // A margin for the rounding of these sums: one entry too many is only
  // looked at.
  constexpr double slack = 1e-7;
  for (const unsigned char entry : entries) {
    const Lab& other = labs[entry];
    const double lowest = least(box.Low.L, box.High.L, best->L - other.L) +
                          least(box.Low.A, box.High.A, best->A - other.A) +
                          least(box.Low.B, box.High.B, best->B - other.B);
    if (2 * lowest + length(other) - length(*best) <= slack) into.push_back(entry);
  }
}

// Bounds of every colour of the cube of `side` levels a side (16 or 8) that
// holds `colour`, with a margin for the rounding of the curve: they only
// grow.
LabBox CubeBounds(std::uint32_t colour, unsigned side) {
  const std::array<unsigned char, 3> levels = LevelsOf(colour);
  unsigned char low[3];
  unsigned char high[3];
  for (std::size_t c = 0; c < 3; ++c) {
    low[c] = static_cast<unsigned char>(levels[c] & ~(side - 1));
    high[c] = static_cast<unsigned char>(low[c] + side - 1);
  }
  LabBox box = LabBoxOf(low, high);
  constexpr double margin = 1e-9;
  box.Low = {box.Low.L - margin, box.Low.A - margin, box.Low.B - margin};
  box.High = {box.High.L + margin, box.High.A + margin, box.High.B + margin};
  return box;
}

}  // namespace

void PaletteLookup::MakeWide(Wide& wide, std::uint32_t colour) {
  wide.Start = static_cast<std::uint32_t>(WideCandidates_.size());
  Sift(CubeBounds(colour, 16), Free_, Labs_, WideCandidates_);
  wide.Count = static_cast<std::uint32_t>(WideCandidates_.size()) - wide.Start;
  wide.Cells = static_cast<std::uint32_t>(Cells_.size()) + 1;
  Cells_.resize(Cells_.size() + CellsAWide);
  Middles_.resize(Middles_.size() + 8);
}

PaletteLookup::Middle& PaletteLookup::MiddleMade(const Wide& wide, std::uint32_t colour) {
  Middle& middle = Middles_[(wide.Cells - 1) / CellsAWide * 8 + MiddleOf(colour)];
  if (middle.Count != 0) return middle;
  middle.Start = static_cast<std::uint32_t>(MiddleCandidates_.size());
  Sift(CubeBounds(colour, 8), {WideCandidates_.data() + wide.Start, wide.Count}, Labs_,
       MiddleCandidates_);
  middle.Count = static_cast<std::uint32_t>(MiddleCandidates_.size()) - middle.Start;
  return middle;
}

Nearest PaletteLookup::MakeCell(std::uint32_t colour) {
  Wide& wide = Wide_[WideOf(colour)];
  if (wide.Cells == 0) MakeWide(wide, colour);
  // The Lab of each colour of the cell, and their bounds.
  // The colours of the cell in the order of their last bits, red's first.
  const std::array<unsigned char, 3> first = LevelsOf(colour & ~std::uint32_t{CellColours - 1});
  static_assert(CellColours == 64, "a cell of four levels a side");
  const std::array<Lab, CellColours> labs = LabsOfCube(first);
  LabBox box{{Infinity, Infinity, Infinity}, {-Infinity, -Infinity, -Infinity}};
  for (const Lab& lab : labs) {
    box.Low = {std::min(box.Low.L, lab.L), std::min(box.Low.A, lab.A), std::min(box.Low.B, lab.B)};
    box.High = {std::max(box.High.L, lab.L), std::max(box.High.A, lab.A),
                std::max(box.High.B, lab.B)};
  }
  Candidates_.clear();
  const Middle& middle = MiddleMade(wide, colour);
  Sift(box, {MiddleCandidates_.data() + middle.Start, middle.Count}, Labs_, Candidates_);
  std::array<unsigned char, CellColours> answers;
  double farthest = 0;
  for (std::size_t i = 0; i < CellColours; ++i) {
    double best = Infinity;
    unsigned char index = 0;
    // In index order: the first of equally near ones is kept.
    for (const unsigned char candidate : Candidates_) {
      const double difference = SquaredDifference(labs[i], Labs_[candidate]);
      if (difference < best) {
        best = difference;
        index = candidate;
      }
    }
    answers[i] = index;
    farthest = std::max(farthest, best);
  }
  // Rounded up: a bound.
  const auto rounded = static_cast<float>(std::sqrt(farthest));
  Cell& cell = Cells_[wide.Cells - 1 + CellOf(colour)];
  cell.Farthest = std::nextafter(rounded, std::numeric_limits<float>::infinity());
  if (std::all_of(answers.begin(), answers.end(),
                  [&](unsigned char answer) { return answer == answers[0]; })) {
    cell.Answers = std::uint32_t{answers[0]} + 1;
  } else {
    const std::uint32_t number = CellsMade_++;
    if (number >> ChunkBits == Chunks_.size()) {
      Chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(CellColours << ChunkBits));
    }
    std::copy(answers.begin(), answers.end(), AnswersOf(number));
    cell.Answers = number + 1;
  }
  return {answers[ColourInCell(colour)], cell.Farthest};
}

double PaletteLookup::LargestSquaredDifference(std::span<const ColourAndEntry> colours) const {
  double largest = 0;
  for (std::size_t i = 0; i < colours.size(); i += 2) {
    // An odd last colour is taken twice.
    const ColourAndEntry& one = colours[i];
    const ColourAndEntry& other = colours[std::min(i + 1, colours.size() - 1)];
    const std::array<Lab, 2> labs = LabsOfTwo(LevelsOf(one.Colour), LevelsOf(other.Colour));
    largest = std::max({largest, SquaredDifference(labs[0], Labs_[one.Index]),
                        SquaredDifference(labs[1], Labs_[other.Index])});
  }
  return largest;
}

}  // namespace formats
