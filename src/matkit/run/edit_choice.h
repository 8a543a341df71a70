// Of several edits of one texture (wall.png and wall.bmp, each exported and
// one painted), the one imported: the newest by default, where that loses
// no work. An older edit that would change the texture is never dropped in
// silence: where the newest changes nothing the texture is refused, naming
// both; where both change it the newest wins with a warning naming the
// other. --prefer png|bmp takes that kind's edit, --prefer newest the
// newest whatever the others hold.
#pragma once

#include <functional>
#include <string>

#include "matkit/jobs/conversion_result.h"
#include "matkit/run/task_list.h"

namespace matkit {

enum class EditPreference { Automatic, Newest, Png, Bmp };

// Each task with several edits given the edit of the kind preferred, where
// it has one (also of two as new as each other).
void ApplyPreference(TaskList& list, EditPreference preference);

// The import of `edit` into the task's target; with `dryRun` nothing is
// written and the result tells what would be.
using ImportEdit = std::function<ConversionResult(const std::string& edit, bool dryRun)>;

// The task's import, its edits weighed as above where the preference is
// Automatic.
ConversionResult ImportChosenEdit(const FileTask& task, EditPreference preference,
                                  const ImportEdit& import);

}  // namespace matkit
