// matkit remap: MAT files moved onto another palette (remap_mat.h), with
// the options and lines of import; over themselves only with -f.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"

namespace matkit {

void AddRemapCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
