// Which textures use which palette, and which entries none of them uses:
// the palettes of a pack as matkit palette --usage tells them, each palette
// file once and each distinct own palette once (by its colours).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/pixels/entry_ranges.h"
#include "matkit/jobs/file_report.h"

namespace matkit {

struct PaletteUsage {
  std::string File;                     // empty: textures' own colours; as the disk spells it
  std::optional<std::string> Name;      // the NAME the textures give it, the first spelling met
  std::vector<std::string> Spellings;   // each spelling of the NAME, in the order met
  std::vector<unsigned char> Triplets;  // at most 256 entries
  std::vector<std::string> Textures;    // in the order met
  formats::EntrySet Used;               // by any of them
};

// A NAME whose file is found nowhere.
struct MissingPalette {
  std::string Name;
  std::vector<std::string> Textures;
  std::string Reason;  // where it was looked for
};

// Files of one NAME (in any letter case) with different colours: textures
// of one name show other colours depending on their folder.
struct NameConflict {
  std::string Name;
  std::vector<std::string> Files;
};

struct PackUsage {
  std::vector<PaletteUsage> Palettes;
  std::vector<MissingPalette> Missing;
  std::vector<NameConflict> Conflicts;
  std::vector<FileReport> Broken;  // textures that cannot be read, or their palettes
};

// The usage of the textures described.
PackUsage UsageOf(const std::vector<FileReport>& textures);

// The entries of a palette that repeat an earlier one's colour, each group
// of entries of one colour in index order.
std::vector<std::vector<std::size_t>> RepeatedEntries(const std::vector<unsigned char>& triplets);

}  // namespace matkit
