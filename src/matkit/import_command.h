// matkit import: BMP files to MAT files (import_bmp.h), with the options
// and lines of export, and a palette file named instead of the colours.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/command.h"

namespace matkit {

void AddImportCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
