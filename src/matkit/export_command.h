// matkit export: MAT files to standard BMP files, several at once.
#pragma once

#include <string>
#include <vector>

#include "matkit/messages.h"

namespace matkit {

struct ExportOptions {
  std::vector<std::string> Paths;
  std::string Output;  // empty: beside each source
  bool Recursive = false;
  bool Flip = false;
  bool Force = false;
  bool Quiet = false;
  unsigned Jobs = 1;
};

// The exit code: 0 when every file was converted, 1 when any failed or was
// kept, 2 when a path leads to nothing.
int RunExport(const ExportOptions& options, Messages& messages);

}  // namespace matkit
