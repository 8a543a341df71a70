// matkit palette --usage: which textures use which palette (palette_usage.h),
// as lines for people or one JSON object for scripts.
#pragma once

#include <string>
#include <vector>

#include "matkit/jobs/palette_source.h"
#include "matkit/run/messages.h"

namespace matkit {

struct UsageOptions {
  std::vector<std::string> Paths;
  bool Recursive = false;
  bool Json = false;
  bool Verbose = false;  // every texture of each palette named
  PalettePlaces Places;
};

// The exit code: 0 when every texture and its palette could be read, 1 when
// any could not, 2 when a path leads to nothing.
int RunPaletteUsage(const UsageOptions& options, Messages& messages);

}  // namespace matkit
