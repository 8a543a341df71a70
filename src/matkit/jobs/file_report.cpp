#include "matkit/jobs/file_report.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "formats/file_kind.h"
#include "formats/image_reader.h"
#include "formats/mat/mat_writer.h"
#include "formats/pixels/used_entries.h"
#include "matkit/jobs/device_names.h"
#include "matkit/jobs/error_text.h"
#include "support/checked_file.h"
#include "support/errors.h"

namespace matkit {

namespace {

// What stands in the way of the palette read: its fault, or a pixel whose
// index it lacks (where the pixels could be read).
std::optional<formats::Problem> PaletteProblem(const PaletteSource& palette,
                                               const std::optional<formats::EntrySet>& used) {
  if (palette.Fault) return palette.Fault;
  if (!used) return std::nullopt;
  return IndexBeyond(palette, formats::HighestEntry(*used));
}

}  // namespace

FileReport DescribeFile(const std::string& path, const PalettePlaces& places) {
  FileReport report{path, {}, {}, {}};
  if (auto device = NamesDevice(path)) {
    report.Problems.push_back(std::move(*device));
    return report;
  }
  try {
    support::CheckedFile source(path);
    source.Open();
    // A palette file, or a file of another kind named as what it is, not
    // walked as IFF.
    const formats::FileKind kind = formats::KindOf(source);
    if (kind == formats::FileKind::Bmp || kind == formats::FileKind::Png) {
      formats::Result<formats::Picture> image =
          formats::ReadImage(source, formats::MaxMatPixels, formats::PixelReading::LeavePlainRows);
      if (!image.Ok()) {
        report.Problems.push_back(image.Error());
        return report;
      }
      report.Image = ImageSummary{image->Kind, image->Width,
                                  static_cast<std::int32_t>(std::abs(std::int64_t{image->Height})),
                                  image->Indexed()};
    }
    if (kind != formats::FileKind::Mat) {
      formats::Result<formats::DecodedPalette> palette = formats::DecodePalette(source, path);
      if (palette.Ok()) {
        report.Palette = PaletteOfPaletteFile(std::move(*palette), path);
        return report;
      }
      // An image of no palette is described as such; a palette file that
      // cannot be read says why; a file that holds no palette at all is
      // named as what it is.
      if (report.Image) return report;
      if (palette.Error().Code != formats::ProblemCode::PaletteMissing) {
        report.Problems.push_back(palette.Error());
        return report;
      }
    }
    if (auto other = formats::WrongKind(source, {formats::FileKind::Mat})) {
      report.Problems.push_back(std::move(*other));
      return report;
    }
    report.Mat = formats::DescribeMat(source);
    report.Problems = report.Mat->Problems;
    const formats::MatDescription& mat = *report.Mat;
    if (mat.Readable) {
      report.Used = formats::UsedEntries(source, std::int64_t{mat.Pixels->Offset} + 8,
                                         formats::PixelsNeeded(*mat.Width, *mat.Height));
    }
    if (mat.PaletteData) {
      report.Palette = PaletteOfMat(source.Name(), source, mat, places);
      if (auto problem = PaletteProblem(*report.Palette, report.Used)) {
        report.Problems.push_back(std::move(*problem));
      }
    }
  } catch (const support::Exception& error) {
    // A file the system would not read, or (rarely) one whose walk fails on
    // a checked limit.
    const auto* io = dynamic_cast<const support::EInOutError*>(&error);
    report.Problems.push_back({io ? formats::ProblemCode::IoError : formats::ProblemCode::Damaged,
                               "cannot be read: " + (io ? ErrorText(*io) : error.Message())});
  } catch (const std::bad_alloc&) {
    report.Problems.push_back({formats::ProblemCode::OutOfMemory, "out of memory"});
  }
  return report;
}

}  // namespace matkit
