#include "matkit/run/outcome_json.h"

#include "matkit/jobs/problem_codes.h"

namespace matkit {

namespace {

using nlohmann::json;

const char* StatusName(ConversionResult::Outcome outcome) {
  switch (outcome) {
    case ConversionResult::Outcome::Converted:
      return "converted";
    case ConversionResult::Outcome::Failed:
      return "failed";
    case ConversionResult::Outcome::Kept:
      return "kept";
    case ConversionResult::Outcome::UpToDate:
      break;
  }
  return "up-to-date";
}

json TextOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

}  // namespace

json OutcomeJson(const FileTask& task, const ConversionResult& result) {
  const bool ended = result.Result == ConversionResult::Outcome::Failed ||
                     result.Result == ConversionResult::Outcome::Kept;
  json warnings = json::array();
  for (const Problem& warning : result.Warnings) {
    warnings.push_back({{"code", matkit::ProblemCodeName(warning.Code)}, {"text", warning.Text}});
  }
  const PixelCounts& counts = result.Counts;
  return {
      {"source", task.Source},
      {"target", task.Target},
      {"status", StatusName(result.Result)},
      {"code", ended ? json(matkit::ProblemCodeName(result.Reason.Code)) : json(nullptr)},
      {"problem", ended ? json(result.Reason.Text) : json(nullptr)},
      {"warnings", warnings},
      {"palette", TextOrNull(result.Palette)},
      {"note", TextOrNull(result.Note)},
      {"changed", result.Against == ConversionResult::Change::NotTold
                      ? json(nullptr)
                      : json(result.Against == ConversionResult::Change::Changed)},
      {"pixels_changed", counts.Changed ? json(*counts.Changed) : json(nullptr)},
      {"pixels_moved", counts.Moved},
      {"largest_difference", counts.LargestDifference},
      {"transparent", counts.Transparent},
      {"reserved_kept", counts.ReservedKept},
      {"passed_over", task.PassedOver},
  };
}

}  // namespace matkit
