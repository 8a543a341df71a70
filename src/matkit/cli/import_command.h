// matkit import: BMP and PNG files to MAT files (import_image.h), with the
// options and lines of export, and the palette chosen: the replaced MAT
// file's, a named palette file's, any file's, or the image's own.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"

namespace matkit {

void AddImportCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
