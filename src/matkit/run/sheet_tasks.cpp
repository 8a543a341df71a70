#include "matkit/run/sheet_tasks.h"

#include <map>

#include "platform/case_folding.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace matkit {

ImportTasks WithSheetsSplit(TaskList list, const std::set<std::string>& named,
                            const std::string& output) {
  ImportTasks split;
  split.List.Unusable = std::move(list.Unusable);
  split.List.LinksPassedOver = std::move(list.LinksPassedOver);
  for (FileTask& task : list.Tasks) {
    formats::Result<std::optional<FoundSheet>> found =
        FindSheet(task.Source, named.contains(task.Source));
    if (found.Ok() && !*found) {
      split.List.Tasks.push_back(std::move(task));
      split.Pieces.emplace_back();
      continue;
    }
    if (!found.Ok()) {
      split.List.Tasks.push_back({task.Source, {}, {}, {}, {}, {}, false});
      split.Pieces.push_back(SheetPiece{nullptr, 0, found.Error()});
      continue;
    }
    FoundSheet& sheet = **found;
    const std::string root = output.empty() ? TexturesFolder(sheet) : output;
    const auto source = std::make_shared<SheetSource>(sheet.Image, std::move(sheet.Layout));
    const std::vector<SheetPlace>& places = source->Layout().Places;
    for (std::size_t i = 0; i < places.size(); ++i) {
      split.List.Tasks.push_back(
          {sheet.Image, platform::FollowPath(root, places[i].Path), {}, {}, {}, {}, false});
      split.Pieces.push_back(SheetPiece{source, i, {}});
    }
  }
  // A texture that two sheets, or a sheet and an image, would write is
  // written from the first.
  std::map<std::string, std::string> writers;
  for (FileTask& task : split.List.Tasks) {
    if (task.Target.empty()) continue;
    const auto [first, added] =
        writers.try_emplace(platform::FoldedCase(platform::FileNameKey(task.Target)), task.Source);
    if (!added && task.Conflict.empty()) task.Conflict = first->second;
  }
  return split;
}

}  // namespace matkit
