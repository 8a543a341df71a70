// matkit import of a sheet (sheet_making.h): each texture of its layout cut
// from the sheet's image and imported over the MAT file it came from, as
// import takes one editor's image of it. The image is read once, by the
// first texture that needs it, for all of them.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "formats/pixels/picture.h"
#include "matkit/jobs/import_image.h"
#include "matkit/jobs/sheet_layout.h"

namespace matkit {

struct FoundSheet {
  std::string Image;  // the sheet's PNG file
  SheetLayout Layout;
};

// The sheet `file` is, if it is one (never for a file of another name): a
// sidecar, or a PNG file with its sidecar beside it or (where it was `named`
// on the command line) with its layout recorded; the layout the PNG file
// records is taken before its sidecar's. Why a sheet's layout cannot be
// used, where it cannot.
formats::Result<std::optional<FoundSheet>> FindSheet(const std::string& file, bool named);

// The folder the layout's texture paths stand below: its root, read from
// the sheet's folder.
std::string TexturesFolder(const FoundSheet& sheet);

class SheetSource {
 public:
  SheetSource(std::string path, SheetLayout layout)
      : Path_(std::move(path)), Layout_(std::move(layout)) {}

  const std::string& Path() const { return Path_; }
  const SheetLayout& Layout() const { return Layout_; }

  // The picture of the layout's place `place`, its top row first; or why
  // the sheet gives none.
  formats::Result<formats::Picture> Piece(std::size_t place);
  // How many pixels outside every place are not of the layout's gap (0
  // where it has no gap); once the image is read.
  std::size_t StrayGapPixels();

 private:
  void Read();

  std::string Path_;
  SheetLayout Layout_;
  std::once_flag Once_;
  formats::Result<formats::Picture> Image_{formats::Picture{}};
  std::size_t Stray_ = 0;
};

// The texture at `request.Target`, which must be a MAT file of the place's
// size, imported from its place on the sheet; the texture is named in a
// refusal's text. The first place's line warns of gaps painted over.
ConversionResult ImportSheetPiece(const ImportRequest& request, SheetSource& sheet,
                                  std::size_t place);

}  // namespace matkit
