// What a game makes of some entries of a palette file, kept beside it in
// a small JSON file of its name and ".json" (base.pal.json for base.pal):
//
//   {"reserve": "224-255", "transparent": 255}
//
// "reserve": the entries a mapping keeps for their own colours (glowing,
// see-through ones): import, remap and the plug-ins never move another
// colour onto them; "transparent": the key colour's entry, which import
// gives pixels of alpha below half and PNG export writes see-through. Both
// may be left out; other members are passed over (a "comment" for one).
#pragma once

#include <optional>
#include <string>

#include "formats/pixels/entry_ranges.h"
#include "formats/problem.h"
#include "platform/files.h"

namespace matkit {

struct PaletteUse {
  formats::EntrySet Reserved;
  std::optional<unsigned char> Transparent;
};

// The sidecar's name for a palette file.
std::string PaletteUseFile(const std::string& paletteFile);

// The use the sidecar of `paletteFile` records: none where there is no
// sidecar; why not where it is no such record. `stamp`, where given,
// receives the sidecar's stamp before it was read (none where it is
// missing).
formats::Result<PaletteUse> ReadPaletteUse(const std::string& paletteFile,
                                           std::optional<platform::FileStamp>* stamp = nullptr);

// Why `use` cannot be had on a palette of `entries` entries (a key colour
// beyond them: index-beyond-palette; every entry reserved:
// palette-use-invalid), if it cannot.
std::optional<formats::Problem> PaletteUseProblem(const PaletteUse& use, std::size_t entries);

}  // namespace matkit
