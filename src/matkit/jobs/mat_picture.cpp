#include "matkit/jobs/mat_picture.h"

#include <algorithm>

#include "formats/file_kind.h"
#include "formats/mat/mat_description.h"
#include "formats/pixels/highest_index.h"
#include "matkit/jobs/faults_as_problems.h"
#include "support/checked_file.h"

namespace matkit {

namespace {

formats::Result<MatPicture> Read(const std::string& path, const PalettePlaces& places) {
  support::CheckedFile file(path);
  file.Open();
  if (auto other = formats::WrongKind(file, {formats::FileKind::Mat})) return *other;
  const formats::MatDescription mat = formats::DescribeMat(file);
  if (!mat.Readable) return mat.Problems.front();
  PaletteSource palette = PaletteOfMat(file.Name(), file, mat, places);
  if (palette.Fault) return *palette.Fault;
  MatPicture read;
  formats::Picture& picture = read.Picture;
  picture.Warnings = mat.Warnings;
  picture.Warnings.insert(picture.Warnings.end(), palette.Warnings.begin(), palette.Warnings.end());
  picture.Width = *mat.Width;
  picture.Height = *mat.Height;
  picture.Kind = "a MAT file";
  picture.Indices.resize(static_cast<std::size_t>(formats::PixelsNeeded(*mat.Width, *mat.Height)));
  file.Seek(mat.Pixels->Offset + 8);
  file.ReadExact(picture.Indices.data(), static_cast<std::int32_t>(picture.Indices.size()));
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
  return read;
}

}  // namespace

formats::Result<MatPicture> ReadMatPicture(const std::string& path, const PalettePlaces& places) {
  return WithFaultsAsProblems([&] { return Read(path, places); });
}

}  // namespace matkit
