#include "matkit/file_report.h"

#include "support/checked_file.h"
#include "support/errors.h"

namespace matkit {

FileReport DescribeFile(const std::string& path) {
  FileReport report{path, {}, {}, {}};
  try {
    corvane::CheckedFile source(path);
    source.Open();
    report.Mat = corvane::DescribeMat(source);
    report.Problems = report.Mat->Problems;
    if (report.Mat->PaletteData) {
      report.Palette = corvane::ReadMatPalette(source, *report.Mat);
      if (!report.Palette->Problem.empty()) report.Problems.push_back(report.Palette->Problem);
    }
  } catch (const corvane::Exception& error) {
    report.Problems.push_back("cannot be read: " + error.Message());
  }
  return report;
}

std::string PaletteText(const FileReport& report) {
  const corvane::MatPalette& palette = *report.Palette;
  const std::string colours = std::to_string(palette.Triplets.Bytes.size() / 3) + " colours";
  if (!palette.Name) return "internal, " + colours;
  if (palette.Search.Path.empty()) return palette.Problem;
  return "\"" + *palette.Name + "\" in " + palette.Search.Path + ", " + colours;
}

}  // namespace matkit
