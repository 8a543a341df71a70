#include "matkit/run/edit_choice.h"

#include <algorithm>
#include <vector>

#include "matkit/jobs/problem_codes.h"
#include "platform/paths.h"
#include "platform/wildcard_match.h"

namespace matkit {

namespace {

bool IsOfKind(const std::string& edit, EditPreference preference) {
  const std::string folded = platform::FoldedCase(edit);
  return folded.ends_with(preference == EditPreference::Png ? ".png" : ".bmp");
}

bool Changes(const ConversionResult& result) {
  return result.Result == ConversionResult::Outcome::Converted &&
         result.Against == ConversionResult::Change::Changed;
}

}  // namespace

void ApplyPreference(TaskList& list, EditPreference preference) {
  if (preference != EditPreference::Png && preference != EditPreference::Bmp) return;
  for (FileTask& task : list.Tasks) {
    if (task.PassedOver.empty()) continue;
    if (!IsOfKind(task.Source, preference)) {
      const auto preferred =
          std::find_if(task.PassedOver.begin(), task.PassedOver.end(),
                       [&](const std::string& edit) { return IsOfKind(edit, preference); });
      if (preferred == task.PassedOver.end()) continue;
      std::swap(*preferred, task.Source);
    }
    task.EquallyNew.clear();
    task.Preferred = true;
  }
}

ConversionResult ImportChosenEdit(const FileTask& task, EditPreference preference,
                                  const ImportEdit& import) {
  if (task.PassedOver.empty() || preference != EditPreference::Automatic) {
    return import(task.Source, false);
  }
  // The older edits weighed against the texture as it is, before the
  // newest replaces it.
  std::vector<std::string> changing;
  for (const std::string& older : task.PassedOver) {
    if (Changes(import(older, true))) changing.push_back(older);
  }
  // An import that changes nothing writes nothing: refused then, the
  // texture is as it was.
  ConversionResult result = import(task.Source, false);
  if (!changing.empty() && result.Result == ConversionResult::Outcome::Converted &&
      result.Against == ConversionResult::Change::Unchanged) {
    return Failure({codes::EditsDiffer,
                    "its edits differ: " + task.Source + ", the newest, changes nothing, " +
                        changing.front() +
                        " changes it: choose one with --prefer png|bmp|newest, or remove one"});
  }
  if (Changes(result)) {
    for (const std::string& older : changing) {
      result.Warnings.push_back(
          {codes::EditsDiffer,
           "passed over " + older + ", an older edit that changes it too (--prefer chooses)"});
    }
  }
  return result;
}

}  // namespace matkit
