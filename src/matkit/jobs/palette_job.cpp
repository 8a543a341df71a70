#include "matkit/jobs/palette_job.h"

#include "formats/file_kind.h"
#include "formats/mat/mat_description.h"
#include "matkit/jobs/whole_target.h"
#include "platform/paths.h"
#include "support/checked_file.h"

namespace matkit {

namespace {

// The base name without its extension: "metal.gpl" gives "metal".
std::string Stem(const std::string& path) {
  const std::string bare = platform::BareName(path);
  const std::size_t dot = bare.rfind('.');
  return dot == std::string::npos || dot == 0 ? bare : bare.substr(0, dot);
}

formats::Result<SourcePalette> MatFilePalette(support::CheckedFile& file, const std::string& path,
                                              const PalettePlaces& places) {
  formats::MatDescription mat = formats::DescribeMat(file);
  if (!mat.PaletteData) {
    return mat.Problems.empty() ? Problem{ProblemCode::PaletteMissing, "no palette entry"}
                                : mat.Problems.front();
  }
  MatPalette read = ReadMatPalette(file, mat, places);
  if (read.Fault) return *read.Fault;
  SourcePalette palette;
  palette.Triplets = std::move(read.Triplets.Bytes);
  if (palette.Triplets.empty())
    return Problem{ProblemCode::PaletteEmpty, "the palette has no entries"};
  if (auto cut = formats::KeepFirstEntries(palette.Triplets)) {
    palette.Warnings.push_back(std::move(*cut));
  }
  if (read.Name) {
    palette.Name = *read.Name;
    palette.File = *read.Search.Found;
    palette.Kind = "the palette file " + palette.File + " of a MAT file";
  } else {
    palette.Name = Stem(path);
    palette.File = path;
    palette.Kind = "the internal palette of a MAT file";
  }
  return palette;
}

}  // namespace

formats::Result<SourcePalette> PaletteOfFile(const std::string& path, const PalettePlaces& places) {
  return WithFaultsAsProblems([&]() -> formats::Result<SourcePalette> {
    support::CheckedFile file(path);
    file.Open();
    if (formats::KindOf(file) == formats::FileKind::Mat) return MatFilePalette(file, path, places);
    formats::Result<formats::DecodedPalette> decoded = formats::DecodePalette(file, path);
    if (!decoded.Ok()) return decoded.Error();
    return SourcePalette{std::move(decoded->Triplets), Stem(path), path, decoded->Kind, {}};
  });
}

ConversionResult WritePalette(const ConversionRequest& request, const SourcePalette& palette,
                              formats::PaletteFormat format) {
  return WithFaultsAsResults([&]() -> ConversionResult {
    const WholeTarget target(request.Target, request.Force);
    if (auto refusal = target.Refusal()) return *refusal;
    support::CheckedFile source(palette.File);
    source.Open();
    if (auto same = target.SameAs(source)) return *same;
    source.Close();
    ConversionResult result = Converted();
    if (!request.DryRun) {
      result = target.Write(formats::EncodePalette(format, palette.Triplets, palette.Name));
    }
    result.Warnings = palette.Warnings;
    result.Palette = palette.Kind + ", " + std::to_string(palette.Triplets.size() / 3) + " colours";
    return result;
  });
}

}  // namespace matkit
