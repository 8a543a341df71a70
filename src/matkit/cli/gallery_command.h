// matkit gallery: every MAT file of the paths exported into OUTPUT/images
// exactly as export writes it, and OUTPUT/index.html, one page that shows
// them all (gallery_page.h).
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"
#include "matkit/jobs/export_mat.h"
#include "matkit/run/conversion_run.h"
#include "matkit/run/messages.h"

namespace matkit {

// What a gallery run is given: export's options and the images' format.
struct GalleryOptions {
  ConversionOptions Conversion;
  ImageFormat Format = ImageFormat::Png;
  // A watch keeps the page up to date: images/watch.js, which an open page
  // loads every second, tells it when to show the new pictures.
  bool Watched = false;
};

// The gallery the options ask for; the exit code, as export's: 0 when every
// file was exported and the page written, 1 when anything failed or was
// kept, 2 when a path leads to nothing.
int RunGallery(const GalleryOptions& given, Messages& messages);

void AddGalleryCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
