// matkit watch: each image an editor saves below a folder brought back, once
// its save has settled (save_settling.h): editors' temporaries and backups
// passed over, a save of the same bytes as the one brought back before it
// passed over too. The watch ends when an interrupt asks it to stop, with a
// summary.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "matkit/run/messages.h"

namespace matkit {

struct EditWatch {
  std::string Folder;
  bool Recursive = false;
  std::vector<std::string> Extensions;   // of the images brought back, in any letter case
  std::chrono::milliseconds Quiet{200};  // from a file's last write to its import
};

// Brings back the image saved at the path; whether it came back.
using BringBack = std::function<bool(const std::string& image)>;

// Watches until a stop is asked; calls `bring` for each save, and `after`
// (where given) once the saves settled together have been brought back.
// The exit code: 0, or 1 where any failed.
int WatchEdits(const EditWatch& watch, const BringBack& bring, const std::function<void()>& after,
               Messages& messages);

}  // namespace matkit
