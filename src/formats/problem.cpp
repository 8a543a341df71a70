#include "formats/problem.h"

#include <iterator>

namespace formats {

namespace {

constexpr ProblemCodeEntry Table[] = {
    {ProblemCode::NotMat, "not-mat"},
    {ProblemCode::NotBmp, "not-bmp"},
    {ProblemCode::NotImage, "not-image"},
    {ProblemCode::BmpUnsupported, "bmp-unsupported"},
    {ProblemCode::Damaged, "damaged"},
    {ProblemCode::BmpDamaged, "bmp-damaged"},
    {ProblemCode::PngDamaged, "png-damaged"},
    {ProblemCode::CutShort, "cut-short"},
    {ProblemCode::InfoMissing, "info-missing"},
    {ProblemCode::InfoCutShort, "info-cut-short"},
    {ProblemCode::SizeInvalid, "size-invalid"},
    {ProblemCode::ImageTooLarge, "image-too-large"},
    {ProblemCode::PixelsMissing, "pixels-missing"},
    {ProblemCode::PixelsInvalid, "pixels-invalid"},
    {ProblemCode::PixelsTooFew, "pixels-too-few"},
    {ProblemCode::PixelsExtra, "pixels-extra"},
    {ProblemCode::IndexBeyondPalette, "index-beyond-palette"},
    {ProblemCode::PaletteMissing, "palette-missing"},
    {ProblemCode::PaletteEmpty, "palette-empty"},
    {ProblemCode::PaletteCutShort, "palette-cut-short"},
    {ProblemCode::PaletteTruncated, "palette-truncated"},
    {ProblemCode::PaletteTooLarge, "palette-too-large"},
    {ProblemCode::PaletteNameInvalid, "palette-name-invalid"},
    {ProblemCode::PaletteNotFound, "palette-not-found"},
    {ProblemCode::PaletteFileWithoutCmap, "palette-file-without-cmap"},
    {ProblemCode::PaletteMismatch, "palette-mismatch"},
    {ProblemCode::PaletteNeeded, "palette-needed"},
    {ProblemCode::PaletteUseInvalid, "palette-use-invalid"},
    {ProblemCode::RecordsDisagree, "records-disagree"},
    {ProblemCode::IoError, "io-error"},
    {ProblemCode::OutOfMemory, "out-of-memory"},
};

}  // namespace

std::span<const ProblemCodeEntry> ProblemCodes() { return Table; }

std::string_view ProblemCodeName(ProblemCode code) {
  // Codes from FirstOwnCode on fall past the table's end and get the empty name.
  const auto index = static_cast<std::size_t>(code);
  return index < std::size(Table) ? Table[index].Name : std::string_view();
}

}  // namespace formats
