// How one of matkit's conversions of a file ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/problem.h"
#include "matkit/jobs/faults_as_problems.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

using formats::Problem;
using formats::ProblemCode;

// One file to convert and how.
struct ConversionRequest {
  std::string Source;
  std::string Target;
  bool Flip = false;            // write the rows in the reverse order
  bool Force = false;           // replace an existing target
  bool DryRun = false;          // check everything, write nothing: the result is what would be
  PalettePlaces Palettes = {};  // where palette files are looked for
};

// What a conversion did to the pixels, in numbers (its Note says it in
// words), for scripts and plug-ins. A MAT file holds fewer than 2^31
// pixels; a run keeps a result a file until its line is written, so the
// counts are kept small.
struct PixelCounts {
  double LargestDifference = 0;          // of those moved, in CIELAB
  std::optional<std::uint32_t> Changed;  // against the file replaced, where it was compared
  std::uint32_t Moved = 0;               // of colours the palette lacks, to the nearest entry
  std::uint32_t Transparent = 0;         // made the transparent index
  std::uint32_t ReservedKept = 0;        // of reserved entries' own colours
};

struct ConversionResult {
  enum class Outcome { Converted, Failed, Kept, UpToDate };
  Outcome Result = Outcome::Failed;
  Problem Reason{};               // why it failed or was kept
  std::vector<Problem> Warnings;  // noted on a conversion that went on
  std::string Palette;            // the palette used, for --verbose
  std::string Note;               // what happened to the pixels, on the file's line
  // Against the file it replaced: whether anything changed, where told.
  enum class Change { NotTold, Unchanged, Changed };
  Change Against = Change::NotTold;
  PixelCounts Counts{};
};

inline ConversionResult Failure(Problem problem) {
  return {ConversionResult::Outcome::Failed, std::move(problem), {}, {}, {}, {}, {}};
}

inline ConversionResult Converted() {
  return {ConversionResult::Outcome::Converted, {}, {}, {}, {}, {}, {}};
}

// Runs one conversion: a fault of the files that raises is a result too.
template <class Conversion>
ConversionResult WithFaultsAsResults(Conversion conversion) {
  const formats::Result<ConversionResult> result =
      WithFaultsAsProblems([&]() -> formats::Result<ConversionResult> { return conversion(); });
  return result.Ok() ? *result : Failure(result.Error());
}

}  // namespace matkit
