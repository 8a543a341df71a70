// The palette an import writes onto, chosen once from its request (the
// choices in import_image.h), with what comes with it: a MAT file's row
// order and pixels, the reason told on --verbose, the warnings, and the
// reserved entries and key colour of its file's sidecar; and the MAT file
// the import replaces, as far as it is compared with the new one. The
// import itself only maps and writes pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/pixels/picture.h"
#include "formats/problem.h"
#include "matkit/jobs/import_image.h"
#include "matkit/jobs/palette_use.h"
#include "matkit/jobs/whole_target.h"

namespace matkit {

// Rows are written, and a MAT file replaced is compared whole, in pieces
// of about this many bytes.
inline constexpr std::size_t ImportPieceSize = 1 << 20;

// The palette the new MAT file gets, and what comes with it.
struct TargetPalette {
  bool Own = false;                     // the image's own: no mapping
  std::vector<unsigned char> Triplets;  // at most 256 entries
  std::string Name;                     // not empty: the MAT file names this palette file
  std::string Shown;                    // for --verbose
  // Onto a MAT file: its row order, and its pixels where the image has its size.
  std::optional<std::int32_t> Height;
  std::int32_t Width = 0;
  std::vector<unsigned char> Pixels;
  std::vector<unsigned char> FileBytes;  // the MAT file's, where small
  std::vector<Problem> Warnings;
  PaletteUse Use;                   // its file's reserved entries and key colour
  std::optional<std::string> Away;  // the palette file, where found away from the target
  std::string PaletteFile;          // the palette file (not a MAT file) it is read from
};

// The MAT file a conversion replaces, as far as it is compared with the new one.
struct Replaced {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<unsigned char> Pixels;  // in its own row order
  std::vector<unsigned char> Bytes;   // the whole file, where small
};

// The palette the request chooses, before the image is read.
formats::Result<TargetPalette> ChoosePalette(const ImportRequest& request,
                                             const WholeTarget& target);

// A new texture from an image that records the palette file its texture
// named (an export's copy) names that palette file too.
formats::Result<TargetPalette> RecordedPalette(const ImportRequest& request,
                                               const std::string& name);

// The image's own palette, where the choice is Own.
void TakeOwnPalette(TargetPalette& palette, const formats::Picture& picture);

// The MAT file at the target, where one is there to be replaced and can be
// read: the one the palette came from, else read here. Nothing to compare
// with otherwise.
std::optional<Replaced> ReplacedTexture(const ImportRequest& request, const WholeTarget& target,
                                        TargetPalette& palette);

// What a new texture's line says of its palette: "new, on NAME (FILE)", or
// "new, its own N colours", and where a palette file the lookup from the
// texture finds holds those very colours, that file and the option that
// names it.
std::string NewTextureNote(const ImportRequest& request, const TargetPalette& palette);

}  // namespace matkit
