/*
 * Exports a MAT file to BMP in memory first: it describes the source, fetches its palette, reads
 * the pixels, and only then hands the complete encoded bytes to the target. Expected refusals
 * return early as results, while exceptions raised on the way are turned into results by the
 * wrapper at the end.
 */
#include "convert/export_mat.h"

#include "convert/mat_description.h"
#include "convert/palette_file.h"
#include "convert/standard_bmp.h"
#include "convert/whole_target.h"
#include "support/checked_file.h"

namespace corvane {

namespace {

ConversionResult Export(const ExportRequest& request, ExportedMat* exported) {
  const WholeTarget target(request.Target, request.Force);
  if (auto refusal = target.Refusal()) return *refusal;
  CheckedFile source(request.Source);
  source.Open();
  MatDescription mat = DescribeMat(source);
  if (!mat.Readable) return Failure(mat.Problems.front());
  // This comparison takes the opened source, so it cannot move up beside the first refusal test.
  if (auto same = target.SameAs(source)) return *same;
  MatPalette matPalette = ReadMatPalette(source, mat);
  if (!matPalette.Problem.empty()) return Failure(matPalette.Problem);
  PaletteTriplets& palette = matPalette.Triplets;
  const std::size_t entries = palette.Bytes.size() / 3;
  if (entries == 0) return Failure("the palette has no entries");
  if (entries > MaxBmpPaletteEntries) {
    mat.Warnings.push_back("palette of " + std::to_string(entries) + " entries: the first " +
                           std::to_string(MaxBmpPaletteEntries) + " written, " +
                           std::to_string(entries - MaxBmpPaletteEntries) + " dropped");
    palette.Bytes.resize(3 * MaxBmpPaletteEntries);
  }

  // Width, Height and Pixels are dereferenced unchecked here, which rests on the Readable test
  // above.
  const std::int64_t needed = PixelsNeeded(*mat.Width, *mat.Height);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(needed));
  // The eight bytes skipped are the entry's ID and length.
  source.Seek(mat.Pixels->Offset + 8);
  source.ReadExact(pixels.data(), static_cast<std::int32_t>(needed));
  source.Close();

  ConversionResult result =
      target.Write(EncodeStandardBmp(*mat.Width, *mat.Height, palette.Bytes, pixels, request.Flip));
  // The warnings go to the result before mat is moved into *exported, so callers find them in the
  // result and not in the exported description.
  result.Warnings = std::move(mat.Warnings);
  if (exported && result.Result == ConversionResult::Outcome::Converted) {
    *exported = {std::move(mat), std::move(matPalette)};
  }
  return result;
}

}  // namespace

ConversionResult ExportMat(const ExportRequest& request, ExportedMat* exported) {
  return WithFaultsAsResults([&] { return Export(request, exported); });
}

}  // namespace corvane
