// matkit watch: every image an editor saves in a folder brought back into its
// texture as import brings it back (edit_watch.h), and a gallery kept up to
// date with each.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"

namespace matkit {

void AddWatchCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
