// The sheets among the images of an import (sheet_making.h): a PNG file with
// its sidecar beside it, one named on the command line that records its
// layout, or a sidecar named. Each gives a task a texture of its layout,
// in its order, in place of its own: the texture below the layout's root
// (read from the sheet's folder), or below -o where it is given. A sheet
// whose layout cannot be used stays one task, which fails with the reason.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/problem.h"
#include "matkit/jobs/sheet_import.h"
#include "matkit/run/task_list.h"

namespace matkit {

struct SheetPiece {
  std::shared_ptr<SheetSource> Sheet;  // none where the sheet is unusable
  std::size_t Place = 0;
  formats::Problem Unusable{};  // why, where there is no Sheet
};

struct ImportTasks {
  TaskList List;
  std::vector<std::optional<SheetPiece>> Pieces;  // one a task: none for an image of its own
};

// `named`: the paths of the command line, as given; `output`: -o, if any.
ImportTasks WithSheetsSplit(TaskList list, const std::set<std::string>& named,
                            const std::string& output);

}  // namespace matkit
