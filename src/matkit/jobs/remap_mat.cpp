#include "matkit/jobs/remap_mat.h"

#include "matkit/jobs/faults_as_problems.h"
#include "matkit/jobs/mat_picture.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

namespace {

ConversionResult Remap(const RemapRequest& request) {
  formats::Result<MatPicture> read = ReadMatPicture(request.Source, request.Palettes);
  if (!read.Ok()) return Failure(read.Error());
  formats::Picture& picture = read->Picture;
  picture.RowOrderRecorded = true;  // the texture's own order stays
  ImportRequest import{
      request, request.Palette,      request.Mapping, request.Exact || request.Share,
      false,   RowOrder::AsRecorded, request.Reserve};
  // A texture --share cannot move onto the palette says so.
  if (request.Share) import.ExactRefusal = "--share moves none";
  // Colours carried are looked for from the texture read (a NAME written,
  // from the texture written, which must find it), with their sidecar.
  if (request.OwnPalette && request.Palette.Source == PaletteChoice::From::Named) {
    formats::Result<PaletteSource> named =
        PaletteNamed(request.Source, request.Palette.Argument, request.Palettes);
    if (!named.Ok()) return Failure(named.Error());
    import.Palette = {PaletteChoice::From::Colours, {}, named->Triplets, {}};
    if (!import.Reserve) import.Reserve = named->Use.Reserved;
    if (!import.Mapping.TransparentIndex) import.Mapping.TransparentIndex = named->Use.Transparent;
  }
  return ImportPicture(import, std::move(picture));
}

}  // namespace

ConversionResult RemapMat(const RemapRequest& request) {
  return WithFaultsAsResults([&] { return Remap(request); });
}

}  // namespace matkit
