// Palettes kept in a separate file. The MAT file's "NAME" entry holds the
// palette's base name (ended by NUL when shorter than 16 characters); the
// palette file is the base name followed by ".pal", looked for in the
// working directory and then in its subdirectory pal. It is an IFF file
// whose "CMAP" entry holds red, green, blue triplets.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "corvane/console.h"
#include "corvane/layers.h"
#include "iffreader/iffreader.h"

namespace corvane {

// A field of 16 characters: its text is its characters up to the first NUL,
// and storing a text keeps at most its first 16 characters.
class PaletteName {
 public:
  static constexpr std::size_t Capacity = 16;
  std::string Text() const;
  void Store(std::string_view text);
  std::array<char, Capacity>& Field() { return Field_; }

 private:
  std::array<char, Capacity> Field_{};
};

struct ExternalPalette {
  std::string Candidate;  // the palette file's name as messages show it
  std::string Path;       // where the file lies
  ChunkInfo Cmap;         // its "CMAP" entry
};

// Finds the palette file that the "NAME" entry of the source names, and its
// "CMAP" entry. False after writing its own line when there is none.
bool LocateExternalPalette(Console& console, const std::string& sourceName,
                           const ChunkInfo& nameEntry, ExternalPalette& found);

}  // namespace corvane
