#include "python_module/texture_io.h"

#include <algorithm>

#include "formats/colour/palette_mapping.h"
#include "formats/pixels/entry_ranges.h"
#include "formats/pixels/highest_index.h"
#include "matkit/jobs/file_report.h"
#include "matkit/jobs/import_image.h"
#include "matkit/jobs/mat_picture.h"
#include "matkit/jobs/palette_source.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/run/report_json.h"
#include "platform/files.h"
#include "platform/text.h"
#include "support/byte_source.h"

namespace python_module {

using formats::Problem;
using formats::ProblemCode;

formats::Result<OpenedTexture> OpenTexture(const std::string& path,
                                           std::span<const unsigned char> bytes,
                                           const std::vector<std::string>& paletteDirs) {
  support::MemoryBytes memory(bytes);
  const matkit::PalettePlaces places{paletteDirs};
  formats::Result<matkit::MatPicture> read = matkit::ReadMatPicture(path, memory, places);
  if (!read.Ok()) return read.Error();
  formats::Picture& picture = read->Picture;
  OpenedTexture texture;
  texture.Width = picture.Width;
  texture.Rows = static_cast<std::int32_t>(std::abs(std::int64_t{picture.Height}));
  texture.TopDown = picture.Height < 0;
  texture.PixelsAt = read->PixelsAt;
  texture.Palette = std::move(picture.Palette);
  if (read->PaletteName) texture.PaletteName = platform::TextFromFile(*read->PaletteName);
  texture.PaletteFile = read->PaletteFile;
  texture.Transparent = read->Transparent;
  for (const Problem& warning : picture.Warnings) texture.Warnings.push_back(warning.Text);
  if (!path.empty() && platform::TypeOf(path) == platform::EntryType::File) {
    texture.Info = matkit::ReportJson(matkit::DescribeFile(path, places))
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return texture;
}

namespace {

formats::Result<matkit::PaletteChoice> ChoiceOf(const SaveOptions& options, bool indexed) {
  using From = matkit::PaletteChoice::From;
  if (options.Replace) {
    if (options.PaletteName || options.PaletteFile || options.Colours) {
      return Problem{ProblemCode::PaletteMismatch,
                     "replace= keeps the replaced texture's palette: no palette or "
                     "palette_name beside it"};
    }
    return matkit::PaletteChoice{From::Onto, *options.Replace};
  }
  if (options.PaletteFile) {
    if (options.PaletteName || options.Colours) {
      return Problem{ProblemCode::PaletteMismatch,
                     "palette= names a file: its own name, or none, goes with it"};
    }
    return matkit::PaletteChoice{From::FromFile, *options.PaletteFile};
  }
  if (options.Colours) {
    return matkit::PaletteChoice{From::Colours, options.PaletteName.value_or(""), *options.Colours};
  }
  if (options.PaletteName) return matkit::PaletteChoice{From::Named, *options.PaletteName};
  if (indexed) return matkit::PaletteChoice{From::Own, {}};
  return Problem{ProblemCode::PaletteNeeded,
                 "an image in colour has no palette of its own: palette=, palette_name= or "
                 "replace= names the one to map it onto"};
}

}  // namespace

formats::Result<SaveResult> SaveTexture(const SavedPicture& saved, const SaveOptions& options) {
  formats::Result<matkit::PaletteChoice> choice = ChoiceOf(options, saved.Indexed);
  if (!choice.Ok()) return choice.Error();
  formats::Picture picture;
  picture.Width = saved.Width;
  picture.Height = -saved.Rows;
  picture.Kind = saved.Indexed ? "an indexed image" : "an image in colour";
  if (saved.Indexed) {
    picture.Palette = saved.Palette;
    picture.PaletteAlpha = saved.PaletteAlpha;
    picture.Indices.assign(saved.Pixels.begin(), saved.Pixels.end());
    if (!picture.Indices.empty()) {
      picture.Highest = *std::max_element(picture.Indices.begin(), picture.Indices.end());
    }
    if (auto beyond =
            formats::PixelBeyondPalette(picture.Indices, static_cast<std::size_t>(saved.Width),
                                        picture.Highest, picture.Entries())) {
      return *beyond;
    }
  } else {
    picture.Colours.assign(saved.Pixels.begin(), saved.Pixels.end());
  }
  matkit::ImportRequest request;
  request.Target = options.Target;
  request.Force = true;
  request.Palettes = {options.PaletteDirs};
  request.Palette = *choice;
  request.Mapping.Dither = options.Dither;
  request.Mapping.TransparentIndex = options.TransparentIndex;
  if (options.Reserve) {
    formats::Result<formats::EntrySet> reserve = formats::ParseEntryRanges(*options.Reserve);
    if (!reserve.Ok()) return reserve.Error();
    request.Reserve = *reserve;
  }
  if (options.TopDown) {
    request.Rows = *options.TopDown ? matkit::RowOrder::TopDown : matkit::RowOrder::BottomUp;
  }
  SaveResult result;
  if (!options.Write) request.Encoded = &result.Encoded;
  const matkit::ConversionResult done = matkit::ImportPicture(request, std::move(picture));
  if (done.Result != matkit::ConversionResult::Outcome::Converted) return done.Reason;
  result.Note = done.Note;
  for (const Problem& warning : done.Warnings) result.Warnings.push_back(warning.Text);
  return result;
}

std::vector<unsigned char> NearestIndices(std::span<const unsigned char> palette,
                                          std::span<const unsigned char> rgb, std::int32_t width,
                                          std::int32_t rows) {
  formats::Picture picture;
  picture.Width = width;
  picture.Height = -rows;
  picture.Colours.reserve(rgb.size() / 3 * 4);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    picture.Colours.insert(picture.Colours.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  }
  return formats::MapOntoPalette(picture, palette, {}, {}).Indices;
}

formats::Result<std::vector<unsigned char>> ReadPalette(const std::string& path) {
  formats::Result<matkit::PaletteSource> read = matkit::PaletteOfFile(path, {});
  if (!read.Ok()) return read.Error();
  if (read->Fault) return *read->Fault;
  return std::move(read->Triplets);
}

std::string ProblemCodeName(const formats::Problem& problem) {
  return std::string(matkit::ProblemCodeName(problem.Code));
}

}  // namespace python_module
