#include "matkit/jobs/mat_picture.h"

#include <algorithm>

#include "formats/file_kind.h"
#include "formats/mat/mat_description.h"
#include "formats/pixels/highest_index.h"
#include "matkit/jobs/faults_as_problems.h"
#include "support/checked_file.h"
#include "support/errors.h"

namespace matkit {

namespace {

formats::Result<MatPicture> Read(const std::string& path, support::ByteSource& bytes,
                                 const PalettePlaces& places) {
  if (auto other = formats::WrongKind(bytes, {formats::FileKind::Mat})) return *other;
  const formats::MatDescription mat = formats::DescribeMat(bytes);
  if (!mat.Readable) return mat.Problems.front();
  PaletteSource palette = PaletteOfMat(path, bytes, mat, places);
  if (palette.Fault) return *palette.Fault;
  MatPicture read;
  formats::Picture& picture = read.Picture;
  picture.Warnings = mat.Warnings;
  picture.Warnings.insert(picture.Warnings.end(), palette.Warnings.begin(), palette.Warnings.end());
  picture.Width = *mat.Width;
  picture.Height = *mat.Height;
  picture.Kind = "a MAT file";
  picture.Indices.resize(static_cast<std::size_t>(formats::PixelsNeeded(*mat.Width, *mat.Height)));
  const auto count = static_cast<std::int32_t>(picture.Indices.size());
  // The description found the pixels within the bytes.
  read.PixelsAt = std::int64_t{mat.Pixels->Offset} + 8;
  if (bytes.ReadAt(read.PixelsAt, picture.Indices.data(), count) != count) {
    throw support::EInOutError(support::CodeReadBeyondEnd);
  }
  picture.Highest = *std::max_element(picture.Indices.begin(), picture.Indices.end());
  std::optional<formats::Problem> beyond = IndexBeyond(palette, picture.Highest);
  picture.Palette = std::move(palette.Triplets);
  read.HeldEntries = picture.Entries();
  if (beyond) {
    beyond->Text += ": " + BlackEntriesText(picture.Entries(), picture.Highest) + " made black";
    picture.Warnings.push_back(std::move(*beyond));
    picture.Palette.resize(3 * (std::size_t{picture.Highest} + 1), 0);
  }
  if (palette.Name) {
    read.PaletteName = *palette.Name;
    read.PaletteFile = palette.File;
  }
  read.Transparent = palette.Use.Transparent;
  return read;
}

}  // namespace

formats::Result<MatPicture> ReadMatPicture(const std::string& path, const PalettePlaces& places) {
  return WithFaultsAsProblems([&]() -> formats::Result<MatPicture> {
    support::CheckedFile file(path);
    file.Open();
    return Read(file.Name(), file, places);
  });
}

formats::Result<MatPicture> ReadMatPicture(const std::string& path, support::ByteSource& bytes,
                                           const PalettePlaces& places) {
  return WithFaultsAsProblems([&] { return Read(path, bytes, places); });
}

}  // namespace matkit
