/*
 * Builds a BMP file in memory from a MAT file and hands it to WholeTarget in one piece. The
 * target's refusal is asked for first, then come the source's description, its palette and its
 * pixels; a fault at one step returns before the next. Warnings gather on the description along
 * the way and move to the result after the write.
 */
#include "matkit/export_mat.h"

#include "formats/bmp_writer.h"
#include "matkit/whole_target.h"
#include "support/checked_file.h"

namespace matkit {

using formats::MatDescription;
using support::CheckedFile;

namespace {

ConversionResult Export(const ExportRequest& request, ExportedMat* exported) {
  const WholeTarget target(request.Target, request.Force);
  if (auto refusal = target.Refusal()) return *refusal;
  CheckedFile source(request.Source);
  source.Open();
  MatDescription mat = formats::DescribeMat(source);
  // An unreadable description must carry at least one problem, since the first becomes the reason.
  // Past this test Width, Height and Pixels are dereferenced without another check.
  if (!mat.Readable) return Failure(mat.Problems.front());
  if (auto same = target.SameAs(source)) return *same;
  MatPalette matPalette = ReadMatPalette(source, mat);
  if (matPalette.Fault) return Failure(*matPalette.Fault);
  formats::PaletteTriplets& palette = matPalette.Triplets;
  const std::size_t entries = palette.Bytes.size() / 3;
  if (entries == 0) return Failure({ProblemCode::PaletteEmpty, "the palette has no entries"});
  constexpr std::size_t most = formats::MaxBmpPaletteEntries;
  if (entries > most) {
    mat.Warnings.push_back({ProblemCode::PaletteTruncated,
                            "palette of " + std::to_string(entries) + " entries: the first " +
                                std::to_string(most) + " written, " +
                                std::to_string(entries - most) + " dropped"});
    // palette refers into matPalette, so the cut also shows in what the caller receives through
    // exported. The padding below goes into table, a copy, and does not.
    palette.Bytes.resize(3 * most);
  }

  const std::int64_t needed = formats::PixelsNeeded(*mat.Width, *mat.Height);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(needed));
  source.Seek(mat.Pixels->Offset + 8);
  source.ReadExact(pixels.data(), static_cast<std::int32_t>(needed));
  source.Close();

  // Every index a pixel uses has an entry, black where the palette has none,
  // so that every reader opens the file.
  std::vector<unsigned char> table = palette.Bytes;
  const unsigned char highest = formats::HighestIndex(pixels);
  if (auto beyond = formats::IndexBeyondPalette(highest, table.size() / 3)) {
    beyond->Text += ": entries " + std::to_string(table.size() / 3) + " to " +
                    std::to_string(highest) + " written black";
    mat.Warnings.push_back(std::move(*beyond));
    // With 16 entries and a highest index of 20 the table grows from 48 to 63 bytes, and entries
    // 16 to 20 are black.
    table.resize(3 * (std::size_t{highest} + 1), 0);
  }
  ConversionResult result = target.Write(
      formats::EncodeStandardBmp(*mat.Width, *mat.Height, table, pixels, request.Flip));
  result.Warnings = std::move(mat.Warnings);
  // exported may be null, and is left untouched unless the file was converted.
  if (exported && result.Result == ConversionResult::Outcome::Converted) {
    *exported = {std::move(mat), std::move(matPalette)};
  }
  return result;
}

}  // namespace

ConversionResult ExportMat(const ExportRequest& request, ExportedMat* exported) {
  return WithFaultsAsResults([&] { return Export(request, exported); });
}

}  // namespace matkit
