// matkit sheet: the textures of a pack on sheets, one a palette
// (sheet_making.h), for editing many together; import brings them back.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"

namespace matkit {

void AddSheetCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
