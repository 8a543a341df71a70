// matkit gallery: every MAT file of the paths exported into OUTPUT/images
// exactly as export writes it, and OUTPUT/index.html, one page that shows
// them all (gallery_page.h).
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"
#include "matkit/run/conversion_run.h"
#include "matkit/run/messages.h"

namespace matkit {

void AddGalleryCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
