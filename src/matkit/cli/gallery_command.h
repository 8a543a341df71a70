// matkit gallery: every MAT file of the paths exported into OUTPUT/images
// exactly as export writes it, and OUTPUT/index.html, one page that shows
// them all (gallery_page.h).
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"
#include "matkit/cli/conversion_run.h"
#include "matkit/cli/messages.h"

namespace matkit {

// The exit code, as export's: 0 when every file was exported and the page
// written, 1 when anything failed or was kept, 2 when a path leads to nothing.
int RunGallery(const ConversionOptions& options, Messages& messages);

void AddGalleryCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
