/*
 * Encodes a palette already in memory and hands the bytes to the whole-file target, once the
 * target's own refusal and the check against the source file have passed.
 */
#include "matkit/jobs/palette_job.h"

#include "formats/palettes/text_palette.h"
#include "matkit/jobs/whole_target.h"
#include "platform/paths.h"
#include "support/checked_file.h"

namespace matkit {

std::string PaletteTitle(const PaletteSource& palette) {
  if (palette.Name) return formats::WithoutControlCharacters(*palette.Name);
  const std::string bare = platform::BareName(palette.File);
  const std::size_t dot = bare.rfind('.');
  // Only the last extension goes: "metal.v2.gpl" gives "metal.v2", while ".gpl" stays whole rather
  // than leave an empty title.
  return dot == std::string::npos || dot == 0 ? bare : bare.substr(0, dot);
}

ConversionResult WritePalette(const ConversionRequest& request, const PaletteSource& palette,
                              formats::PaletteFormat format) {
  return WithFaultsAsResults([&]() -> ConversionResult {
    const WholeTarget target(request.Target, request.Force);
    if (auto refusal = target.Refusal()) return *refusal;
    support::CheckedFile source(palette.File);
    source.Open();
    if (auto same = target.SameAs(source)) return *same;
    source.Close();
    ConversionResult result = Converted();
    // A dry run meets the same refusals but skips the encoding, so a palette the format cannot
    // hold fails only in a real run.
    if (!request.DryRun) {
      const formats::Result<std::vector<unsigned char>> encoded =
          formats::EncodePalette(format, palette.Triplets, PaletteTitle(palette));
      if (!encoded.Ok()) return Failure(encoded.Error());
      result = target.Write(*encoded);
    }
    // Set after the write, whose result replaces the one made above.
    result.Warnings = palette.Warnings;
    result.Palette = palette.Kind + ", " + std::to_string(palette.Entries()) + " colours";
    return result;
  });
}

}  // namespace matkit
