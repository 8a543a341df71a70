/*
 * Gathers what can be learned of one MAT file into a FileReport, filled step by step: description,
 * its problems, palette, and the palette's own problem. When a step raises, the parts filled so
 * far stay in the report and the failure is added to its problems. PaletteText then words the
 * palette part for display.
 */
#include "matkit/file_report.h"

#include <algorithm>

#include "matkit/error_text.h"
#include "support/checked_file.h"
#include "support/errors.h"

namespace matkit {

namespace {

constexpr std::int32_t PieceSize = 65'536;

// The highest index the image's pixels use, read in pieces: the memory taken
// is the same whatever the image's size.
unsigned char HighestIndexIn(support::CheckedFile& source, const formats::MatDescription& mat) {
  // An image of 100,000 pixels takes two reads, 65,536 bytes and then 34,464. If the file ends
  // early, the answer covers the bytes that were there.
  std::vector<unsigned char> piece(PieceSize);
  unsigned char highest = 0;
  std::int64_t left = formats::PixelsNeeded(*mat.Width, *mat.Height);
  for (std::int32_t at = mat.Pixels->Offset + 8; left > 0;) {
    const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(left, PieceSize));
    const std::int32_t got = source.ReadAt(at, piece.data(), wanted);
    if (got <= 0) break;
    highest =
        std::max(highest, formats::HighestIndex({piece.data(), static_cast<std::size_t>(got)}));
    at += got;
    left -= got;
  }
  return highest;
}

// What stands in the way of showing the pixels with the palette read.
std::optional<formats::Problem> PaletteProblem(support::CheckedFile& source,
                                               const formats::MatDescription& mat,
                                               const MatPalette& palette) {
  // The order matters: a palette that could not be read is reported as such, not as empty, and the
  // pixels are scanned last, once the description is known to be readable, because the scan
  // dereferences the image's size and its pixel entry.
  if (palette.Fault) return palette.Fault;
  const std::size_t entries = palette.Triplets.Bytes.size() / 3;
  if (entries == 0)
    return formats::Problem{formats::ProblemCode::PaletteEmpty, "the palette has no entries"};
  if (!mat.Readable) return std::nullopt;
  return formats::IndexBeyondPalette(HighestIndexIn(source, mat), entries);
}

}  // namespace

FileReport DescribeFile(const std::string& path) {
  FileReport report{path, {}, {}, {}};
  try {
    support::CheckedFile source(path);
    source.Open();
    report.Mat = formats::DescribeMat(source);
    report.Problems = report.Mat->Problems;
    if (report.Mat->PaletteData) {
      report.Palette = ReadMatPalette(source, *report.Mat);
      if (auto problem = PaletteProblem(source, *report.Mat, *report.Palette)) {
        report.Problems.push_back(std::move(*problem));
      }
    }
  } catch (const support::Exception& error) {
    // A file the system would not read, or (rarely) one whose walk fails on
    // a checked limit.
    const auto* io = dynamic_cast<const support::EInOutError*>(&error);
    // An I/O error carries a system code, which ErrorText puts into words; another support
    // exception has just its own message and counts as damage. Since a problem is added here, a
    // report without Mat has at least one.
    report.Problems.push_back(
        {io ? formats::ProblemCode::IoError : formats::ProblemCode::Damaged,
         "cannot be read: " + (io ? ErrorText(io->Code()) : error.Message())});
  }
  return report;
}

std::string PaletteText(const FileReport& report) {
  const MatPalette& palette = *report.Palette;
  // The palette holds three bytes a colour, so 768 bytes read as "256 colours".
  const std::string colours = std::to_string(palette.Triplets.Bytes.size() / 3) + " colours";
  if (!palette.Name) return "internal, " + colours;
  if (!palette.Search.Found.Ok()) return palette.Search.Found.Error().Text;
  return "\"" + *palette.Name + "\" in " + *palette.Search.Found + ", " + colours;
}

}  // namespace matkit
