// Sets of palette entries written as ranges, "224-255" or "0,240-255": the
// entries a mapping keeps for colours that are exactly theirs.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "formats/problem.h"

namespace formats {

using EntrySet = std::bitset<256>;

// The entries `text` names: indices 0 to 255 and ranges A-B (A at most B),
// separated by commas; spaces around each are allowed. "none" is the empty
// set.
Result<EntrySet> ParseEntryRanges(std::string_view text);

// The first `count` entries (all 256 where count is more).
EntrySet FirstEntries(std::size_t count);

// The entries of a palette of `entries` entries that are not `used`.
inline EntrySet UnusedEntries(const EntrySet& used, std::size_t entries) {
  return FirstEntries(entries) & ~used;
}

// The highest entry of the set; 0 for the empty set.
unsigned char HighestEntry(const EntrySet& entries);

// The set as the shortest such text: "224-255", "0,240-255"; "none" for the
// empty set.
std::string EntryRangesText(const EntrySet& entries);
// The same after "entry" or "entries", as their number has it: "entry 3",
// "entries 3-5".
std::string EntriesText(const EntrySet& entries);

}  // namespace formats
