// matkit import: BMP and PNG files to MAT files (import_image.h), with the
// options and lines of export, and the palette chosen: the replaced MAT
// file's, a named palette file's, any file's, or the image's own.
#pragma once

#include <CLI/CLI.hpp>

#include "matkit/cli/command.h"
#include "matkit/jobs/import_image.h"
#include "matkit/run/edit_choice.h"

namespace matkit {

// What an import is given on its command line.
struct ImportOptions {
  ConversionOptions Conversion;
  std::string PaletteName;
  std::string PaletteFile;
  std::string Onto;
  bool OwnPalette = false;
  bool Dither = false;
  bool Exact = false;
  bool SameSize = false;
  RowOrder Rows = RowOrder::AsRecorded;
  unsigned TransparentIndex = 0;
  std::string Reserve;
  std::string To;  // the one MAT file written, for an editor that names it
  EditPreference Prefer = EditPreference::Automatic;
  // Which options were given (an empty name is a usage error).
  CLI::Option* Named = nullptr;
  CLI::Option* FromFile = nullptr;
  CLI::Option* OntoGiven = nullptr;
  CLI::Option* Transparent = nullptr;
  CLI::Option* Reserved = nullptr;
  CLI::Option* ToGiven = nullptr;
};

// Import's options on `command`, into `options` (kept while the command is).
void DeclareImportOptions(CLI::App* command, ImportOptions* options);

// The import the options ask for: its lines, and its exit code.
int RunImport(const ImportOptions& options, Messages& messages);

void AddImportCommand(CLI::App& app, CommandRun& run);

}  // namespace matkit
