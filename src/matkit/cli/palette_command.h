// matkit palette: the palettes of MAT files and palette files written in
// the formats painters' editors read (palette_job.h), one file a palette;
// and --show, a palette's entries listed.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"

namespace matkit {

void AddPaletteCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
