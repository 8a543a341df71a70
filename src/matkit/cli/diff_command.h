// matkit diff: what differs between two MAT files, or between the textures
// of two folders paired by their paths (mat_difference.h), as diff and cmp
// tell it: a line a texture that differs, a summary, exit 0, 1 or 2.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"

namespace matkit {

void AddDiffCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
