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
  Cells_.clear();
  Candidates_.clear();
  std::fill(Found_.begin(), Found_.end(), Found{});
  for (std::size_t i = Entries(); i-- > 0;) {
    Lowest& slot = Lowest_[SlotAt(ColourOf(i))];
    if (slot.Key != 0) Repeated_[i] = Repeated_[slot.Index] = true;
    slot = {ColourOf(i) + 1, static_cast<unsigned char>(i)};
    Labs_[i] = LabOf(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
  }
}

namespace {

// The cells: Cuts a side over a box that holds the Lab of every sRGB colour
// (L* 0 to 100, a* -86.2 to 98.3, b* -107.9 to 94.5), with a margin.
constexpr std::size_t Cuts = 24;
constexpr std::array<double, 3> Low{-1.0, -90.0, -110.0};
constexpr std::array<double, 3> High{101.0, 100.0, 100.0};

double Side(std::size_t axis) { return (High[axis] - Low[axis]) / Cuts; }

std::size_t CutOf(double value, std::size_t axis) {
  const double at = (value - Low[axis]) / Side(axis);
  return at <= 0 ? 0 : std::min(Cuts - 1, static_cast<std::size_t>(at));
}

std::size_t CellOf(const Lab& lab) {
  return (CutOf(lab.L, 0) * Cuts + CutOf(lab.A, 1)) * Cuts + CutOf(lab.B, 2);
}

}  // namespace

PaletteLookup::Cell PaletteLookup::MakeCell(std::size_t cell) {
  const std::size_t entries = Entries();
  const std::array<std::size_t, 3> cut{cell / (Cuts * Cuts), cell / Cuts % Cuts, cell % Cuts};
  std::array<double, 256> nearest{};                       // squared, to each entry from the cell
  double bound = std::numeric_limits<double>::infinity();  // the least farthest
  for (std::size_t i = 0; i < entries; ++i) {
    if (Reserved_[i]) continue;
    const std::array<double, 3> entry{Labs_[i].L, Labs_[i].A, Labs_[i].B};
    double near = 0;
    double far = 0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const double from = Low[axis] + static_cast<double>(cut[axis]) * Side(axis);
      const double to = from + Side(axis);
      const double outside = std::max({from - entry[axis], 0.0, entry[axis] - to});
      const double across = std::max(entry[axis] - from, to - entry[axis]);
      near += outside * outside;
      far += across * across;
    }
    nearest[i] = near;
    bound = std::min(bound, far);
  }
  // A margin for the rounding of these sums: one entry too many is only
  // looked at.
  bound = bound * (1 + 1e-9) + 1e-9;
  const auto start = static_cast<std::uint32_t>(Candidates_.size());
  for (std::size_t i = 0; i < entries; ++i) {
    if (!Reserved_[i] && nearest[i] <= bound) Candidates_.push_back(static_cast<unsigned char>(i));
  }
  return Cells_[cell] = {start, static_cast<std::uint32_t>(Candidates_.size()) - start};
}

Nearest PaletteLookup::Search(std::uint32_t colour) {
  if (Found_.empty()) Found_.resize(std::size_t{1} << FoundBits);
  Found& slot = Found_[FoundSlot(colour)];
  if (Cells_.empty()) Cells_.resize(Cuts * Cuts * Cuts);
  const Lab lab =
      LabOf(static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
            static_cast<unsigned char>(colour));
  const std::size_t at = CellOf(lab);
  const Cell cell = Cells_[at].Count != 0 ? Cells_[at] : MakeCell(at);
  double best = std::numeric_limits<double>::infinity();
  unsigned char index = 0;
  // In index order: the first of equally near ones is kept.
  for (std::uint32_t i = cell.Start; i < cell.Start + cell.Count; ++i) {
    const unsigned char candidate = Candidates_[i];
    const double difference = SquaredDifference(lab, Labs_[candidate]);
    if (difference < best) {
      best = difference;
      index = candidate;
    }
  }
  slot = {colour << 8 | index, static_cast<float>(std::sqrt(best))};
  return {index, slot.Difference};
}

double PaletteLookup::SquaredDifferenceTo(std::uint32_t colour, std::size_t index) const {
  return SquaredDifference(
      LabOf(static_cast<unsigned char>(colour >> 16), static_cast<unsigned char>(colour >> 8),
            static_cast<unsigned char>(colour)),
      Labs_[index]);
}

}  // namespace formats
