// matkit's import: one BMP or PNG file (image_reader.h) into a MAT file in
// the canonical layout (mat_writer.h), written whole or not at all
// (whole_target.h), on the palette the request chooses:
//
//   Automatic   the palette of the MAT file it replaces, where one is there
//               (Onto that file); else the image's own (Own)
//   Own         the image's own palette, its indices as they are
//   Named       the palette file NAME.pal, found where export looks for it
//               from the target; the MAT file names it
//   FromFile    the palette of a MAT file (its name, where it names one),
//               a palette file or an indexed image
//   Onto        the palette of a MAT file, as FromFile; where the image has
//               its size, its row order and each pixel's index too, kept
//               where the image has that pixel's colour there
//   Colours     the colours given, and the row order given where one is
//
// On any palette but the image's own, the pixels are mapped onto it
// (palette_mapping.h). A MAT file replaced is compared with the new one: the
// result says how many pixels changed and any new size, and a file that
// would get the same bytes is left as it is. Export and import with the image's own palette, or
// back onto the exported MAT file's, are exact inverses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/colour/palette_mapping.h"
#include "formats/pixels/picture.h"
#include "matkit/jobs/conversion_result.h"

namespace matkit {

struct PaletteChoice {
  enum class From { Automatic, Own, Named, FromFile, Onto, Colours };
  From Source = From::Automatic;
  // The name (Named), the file (FromFile, Onto), or the name the texture
  // writes with the colours (Colours; none where empty).
  std::string Argument;
  std::vector<unsigned char> Triplets{};  // Colours
  std::optional<std::int32_t> Height{};   // Colours: a height of the row order wanted
};

// The row order of a new texture: as its image records it (a BMP file's
// height, a PNG file's "MAT rows" text), else bottom-up; or as asked.
enum class RowOrder { AsRecorded, BottomUp, TopDown };

struct ImportRequest : ConversionRequest {
  PaletteChoice Palette;
  formats::MappingOptions Mapping;  // its Reserved taken from Reserve, below
  bool Exact = false;               // refuse an image with colours the palette lacks
  bool SameSize = false;            // refuse to replace a MAT file by one of another size
  RowOrder Rows = RowOrder::AsRecorded;
  // The entries reserved, else those of the palette file's sidecar; its
  // key colour stands where Mapping gives none.
  std::optional<formats::EntrySet> Reserve{};
  // What the refusal of Exact says of the option that asked for it.
  std::string ExactRefusal = "--exact refuses them";
  // What the refusal of SameSize says of what asked for it.
  std::string SizeRefusal = "--same-size refuses it";
  // Where given, the MAT file's bytes go here and no file is written (a
  // library's save into a stream it holds); Target is then read only as
  // the MAT file replaced, where it names one.
  std::vector<unsigned char>* Encoded = nullptr;
};

// Never raises for a fault of the files: every one is a result.
ConversionResult ImportImage(const ImportRequest& request);

// The same for a picture in memory (request.Source is not read): an
// editor's image written as import writes a file's.
ConversionResult ImportPicture(const ImportRequest& request, formats::Picture picture);

// Why `name` cannot stand in a "NAME" entry, if it cannot.
std::optional<std::string> PaletteNameProblem(const std::string& name);

// The longest base name the classic converter finds a palette file for: it
// keeps 16 characters of "NAME.pal".
inline constexpr std::size_t ClassicPaletteNameLength = 12;

}  // namespace matkit
