/*
 * Reads a palette file's sidecar into a PaletteUse and checks that use against a palette's size.
 * The two steps are separate because reading doesn't know the entry count: a transparent index of
 * 200 reads well, yet PaletteUseProblem refuses it for a palette of 16 entries.
 */
#include "matkit/jobs/palette_use.h"

#include <nlohmann/json.hpp>

#include "matkit/jobs/faults_as_problems.h"
#include "support/checked_file.h"

namespace matkit {

using formats::Problem;
using formats::ProblemCode;

namespace {

// A sidecar is a line or two: one larger than this is no sidecar.
constexpr std::int64_t MostSidecarBytes = 65'536;

Problem Invalid(const std::string& file, const std::string& why) {
  return {ProblemCode::PaletteUseInvalid, "palette file sidecar " + file + ": " + why};
}

formats::Result<PaletteUse> Decode(const std::string& file, const std::string& text) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line tests.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Invalid(file, "not a JSON object");
  PaletteUse use;
  if (const auto reserve = json.find("reserve"); reserve != json.end()) {
    if (!reserve->is_string()) return Invalid(file, "\"reserve\" is not a text of entry ranges");
    formats::Result<formats::EntrySet> ranges =
        formats::ParseEntryRanges(reserve->get<std::string>());
    if (!ranges.Ok()) return Invalid(file, ranges.Error().Text);
    use.Reserved = *ranges;
  }
  if (const auto transparent = json.find("transparent"); transparent != json.end()) {
    // The range is tested before the conversion to unsigned char, which would turn 256 into 0. A
    // number written as 5.0 is no integer here and is refused.
    if (!transparent->is_number_integer() || *transparent < 0 || *transparent > 255) {
      return Invalid(file, "\"transparent\" is not an entry, 0 to 255");
    }
    use.Transparent = transparent->get<unsigned char>();
  }
  return use;
}

}  // namespace

std::string PaletteUseFile(const std::string& paletteFile) { return paletteFile + ".json"; }

formats::Result<PaletteUse> ReadPaletteUse(const std::string& paletteFile,
                                           std::optional<platform::FileStamp>* stamp) {
  const std::string file = PaletteUseFile(paletteFile);
  platform::FileStamp found;
  if (!platform::StampOf(file, found)) return PaletteUse{};
  // Stamped before the read, so a sidecar changed during it no longer matches the stamp handed
  // out.
  if (stamp) *stamp = found;
  return WithFaultsAsProblems([&]() -> formats::Result<PaletteUse> {
    const auto bytes = support::ReadSmallFile(file, MostSidecarBytes);
    if (!bytes) return Invalid(file, "larger than " + std::to_string(MostSidecarBytes) + " bytes");
    return Decode(file, std::string(bytes->begin(), bytes->end()));
  });
}

std::optional<Problem> PaletteUseProblem(const PaletteUse& use, std::size_t entries) {
  if (use.Transparent && *use.Transparent >= entries) {
    return Problem{ProblemCode::IndexBeyondPalette,
                   "transparent index " + std::to_string(*use.Transparent) +
                       " is beyond the palette's " + std::to_string(entries) + " entries"};
  }
  // Only reserved entries the palette has are counted: "224-255" on 16 entries leaves 0 within, no
  // problem, while "0-255" leaves 16 of 16 and is refused. Without the test for `entries > 0`, an
  // empty palette would count as wholly reserved, 0 being equal to 0.
  const formats::EntrySet within = use.Reserved & formats::FirstEntries(entries);
  if (entries > 0 && within.count() == entries) {
    return Problem{ProblemCode::PaletteUseInvalid, "every entry of the palette is reserved (" +
                                                       formats::EntryRangesText(use.Reserved) +
                                                       "): none is left for the colours it lacks"};
  }
  return std::nullopt;
}

}  // namespace matkit
