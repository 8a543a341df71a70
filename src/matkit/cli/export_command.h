// matkit export: MAT files to standard BMP files (export_mat.h), one line
// each, several at once.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"

namespace matkit {

void AddExportCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
