// Which palette a file uses, answered in one place for export, import,
// info, palette, the gallery and the GIMP plug-in: a MAT file's own colours
// or the palette file its NAME leads to, a palette file of any format, an
// indexed image. Palette files are cut to 256 entries here, and every text
// that names a palette is made here.
//
// The palette files that a MAT file's "NAME" entry leads to, as matkit
// looks for them, whatever command asks and however the MAT file's path is
// spelled: in the folders --palette-dir names first; then beside the MAT
// file (its folder, then its pal subfolder); then the pal subfolder of each
// folder above it (a pack's shared palettes: walls/brick/x.mat finds
// walls/pal/granite.pal) within the working folder; then the working
// folder and its pal, the classic places; then the pal subfolder of each
// folder above those. The climb ends at the root, or below the first
// folder that others may write or another user owns (/tmp, a shared
// folder: anyone's palettes, not the pack's) or that MATKIT_CEILING lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/mat/mat_description.h"
#include "formats/mat/palette_file.h"
#include "formats/palettes/palette_formats.h"
#include "formats/problem.h"
#include "matkit/jobs/palette_use.h"
#include "support/checked_file.h"

namespace matkit {

// A name that may be looked up as NAME.pal: not empty, without a separator,
// ':' or a wildcard, and no device name.
bool IsBareFileName(const std::string& name);

// Where palette files are looked for before the MAT file's own folders.
struct PalettePlaces {
  std::vector<std::string> Folders;  // --palette-dir: searched before all others
  // A palette file read is taken again without looking at it, for a run that
  // only reads and is over in a moment (diff); else only while it and its
  // sidecar are as they were when read.
  bool ReadOnce = false;
};

struct PaletteFileSearch {
  std::vector<std::string> LookedIn;  // the folders looked in, as messages show them
  formats::Result<std::string> Found{std::string()};  // the file found, or why there is none
  bool Beside = false;  // found in the MAT file's own folder or its pal
};

// NAME.pal in the places above: a name spelled exactly as on disk first,
// then in any letter case. The whole name counts; one that is not a bare
// file name is never looked up.
PaletteFileSearch FindPaletteFile(const std::string& matPath, const std::string& name,
                                  const PalettePlaces& places);

// Which palette a file gives: the one answer every front end asks for.
struct PaletteSource {
  enum class From { MatColours, MatName, PaletteFile };
  From Origin = From::MatColours;
  std::vector<unsigned char> Triplets;     // at most 256 entries; as far as read, with a Fault
  std::size_t HeldEntries = 0;             // the entries the file holds, before the cut to 256
  std::optional<std::string> Name;         // a MAT file's NAME: its palette is a file
  std::string File;                        // the file the colours are read from, where found
  std::string Kind;                        // "a GIMP palette", "the internal palette of a MAT file"
  PaletteFileSearch Search;                // for a NAME: where its file was looked for
  formats::ImageRecords Records;           // an image's, of the texture exported
  PaletteUse Use;                          // a palette file's, from its sidecar
  std::vector<formats::Problem> Warnings;  // the entries beyond 256 dropped
  std::optional<formats::Problem> Fault;   // why there is no whole palette

  std::size_t Entries() const { return Triplets.size() / 3; }
};

// The palette of a described MAT file that has a palette entry: its own
// colours, read from `bytes` (the MAT file named `file`, or a read ahead of
// it), or the palette file its NAME finds. Where it cannot be had whole, or
// has no entries, Fault says why.
PaletteSource PaletteOfMat(const std::string& file, support::ByteSource& bytes,
                           const formats::MatDescription& mat, const PalettePlaces& places);

// The palette file the MAT file at `path` names, where it names one that
// is found; nothing for a MAT file with its own colours or one unreadable.
std::optional<std::string> PaletteFileOf(const std::string& path, const PalettePlaces& places);

// Why `path` is no file to take a palette from (a device's name, a folder),
// if it is none.
std::optional<formats::Problem> NoPaletteFileThere(const std::string& path);

// The palette of a file of any kind that holds one: a MAT file (as above, a
// Fault is its problem), a palette file of any format palette_formats.h
// reads, an indexed image. Never raises for a fault of the files.
formats::Result<PaletteSource> PaletteOfFile(const std::string& path, const PalettePlaces& places);

// The same for a palette file read already (DescribePalette).
PaletteSource PaletteOfPaletteFile(formats::DecodedPalette decoded, const std::string& path);

// NAME.pal, found from the MAT file `matPath` (which need not exist yet).
formats::Result<PaletteSource> PaletteNamed(const std::string& matPath, const std::string& name,
                                            const PalettePlaces& places);

// Why the palette lacks an entry for the pixel index `highest`, if it does;
// for a palette file a NAME found, naming that file: the one found first may
// not be the one the texture was made on.
std::optional<formats::Problem> IndexBeyond(const PaletteSource& palette, unsigned char highest);
// The entries added for it, from the palette's `entries` up to `highest`:
// "entry 16", "entries 16 to 31".
std::string BlackEntriesText(std::size_t entries, unsigned char highest);

// The palette file a NAME found away from its MAT file, outside the MAT
// file's own folder and its pal (in a folder above, the working folder, or
// one --palette-dir names): the file's line names it, so that no palette
// from elsewhere decides a texture's colours unsaid.
std::optional<std::string> FoundAway(const PaletteSource& palette);

// The palette as a conversion's --verbose line shows it: "FILE, N colours"
// for a palette file a NAME found, else "internal, N colours"; a palette
// taken from another file (`fromAnotherFile`) says which.
std::string UsedText(const PaletteSource& palette, bool fromAnotherFile = false);

// A palette file's path with its name as the disk spells it, whatever the
// NAME's spelling that found it (on Windows the lookup gives the name as it
// was looked for); and a key equal for two paths of one file.
std::string SpelledOnDisk(const std::string& file);
std::string PaletteFileKey(const std::string& file);

// The palette as info tells it: "internal, N colours", "\"NAME\" in FILE, N
// colours", or why its file was not found; a palette file: "a GIMP palette,
// N entries".
std::string DescribedText(const PaletteSource& palette);

}  // namespace matkit
