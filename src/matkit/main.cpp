// matkit: MAT textures out as BMP files that every reader opens and back in,
// and a report on any MAT file. The command line is declared here; the work is
// the commands'.
#include <CLI/CLI.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "convert/export_mat.h"
#include "convert/import_bmp.h"
#include "matkit/conversion_run.h"
#include "matkit/gallery_command.h"
#include "matkit/info_command.h"
#include "matkit/messages.h"
#include "platform/platform.h"
#include "support/version.h"

namespace {

constexpr int UsageError = 2;

// `matkit PATH...` is `matkit export PATH...`.
std::vector<std::string> WithCommand(std::vector<std::string> arguments) {
  static const std::vector<std::string> ownWords{"export", "import", "info",     "gallery",
                                                 "-h",     "--help", "--version"};
  if (!arguments.empty() &&
      std::find(ownWords.begin(), ownWords.end(), arguments.front()) == ownWords.end()) {
    arguments.insert(arguments.begin(), "export");
  }
  return arguments;
}

// The options export and import share; `from` and `to` name the formats.
void DeclareConversion(CLI::App& command, matkit::ConversionOptions& options,
                       const std::string& from, const std::string& to) {
  options.Jobs = std::max(1u, std::thread::hardware_concurrency());
  command.add_option("PATH", options.Paths, from + " files and folders of them")->required();
  command
      .add_option("-o,--output", options.Output,
                  "folder for the " + to + " files (default: beside each " + from +
                      " file; with -r the folders below each folder given are made there too)")
      ->type_name("DIR");
  command.add_flag("-r,--recursive", options.Recursive, "descend into subfolders");
  command.add_flag("--flip", options.Flip,
                   "reverse the row order (for games that store the top row first)");
  command.add_flag("-f,--force", options.Force, "replace existing " + to + " files");
  command.add_flag("-q,--quiet", options.Quiet, "no line for each converted file");
  command.add_option("-j,--jobs", options.Jobs, "files converted at once")
      ->type_name("N")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();
}

// `named`: --palette-name was given (an empty name is a usage error).
int Import(const matkit::ConversionOptions& options, bool named, const std::string& paletteName,
           matkit::Messages& messages) {
  if (named) {
    if (const std::string problem = corvane::PaletteNameProblem(paletteName); !problem.empty()) {
      messages.Note(problem);
      return UsageError;
    }
    if (platform::TextForFile(paletteName).size() > corvane::ClassicPaletteNameLength) {
      messages.Note("warning: corvane finds no palette file for a name of more than " +
                    std::to_string(corvane::ClassicPaletteNameLength) + " characters");
    }
  }
  return matkit::RunConversions(
      options,
      {".bmp", ".mat",
       [&](const std::string& source, const std::string& target) {
         return corvane::ImportBmp({source, target, options.Flip, options.Force, paletteName});
       }},
      messages);
}

int Run(const std::vector<std::string>& arguments, matkit::Messages& messages) {
  CLI::App app{"MAT textures to standard BMP files and back, reports on MAT files, and galleries.",
               "matkit"};
  app.set_version_flag("--version", std::string("matkit ") + corvane::VersionText);
  app.require_subcommand(1);
  app.footer(
      "A PATH is a file, or a folder that stands for its *.mat (import: *.bmp) files.\n"
      "`matkit PATH...` is `matkit export PATH...`.");

  matkit::ConversionOptions exportOptions;
  CLI::App* exporting = app.add_subcommand("export", "MAT files to BMP files");
  DeclareConversion(*exporting, exportOptions, "MAT", "BMP");

  matkit::ConversionOptions importOptions;
  std::string paletteName;
  CLI::App* importing = app.add_subcommand("import", "BMP files to MAT files");
  DeclareConversion(*importing, importOptions, "BMP", "MAT");
  const CLI::Option* named =
      importing
          ->add_option("--palette-name", paletteName,
                       "write a NAME entry for the palette file NAME.pal instead of the "
                       "colours (the file must hold the BMP file's colours)")
          ->type_name("NAME");

  matkit::ConversionOptions galleryOptions;
  galleryOptions.Output = "gallery";
  CLI::App* gallery =
      app.add_subcommand("gallery", "one HTML page that shows every MAT file, in the browser");
  DeclareConversion(*gallery, galleryOptions, "MAT", "BMP");
  gallery->get_option("--output")
      ->description("folder for the page, index.html, and its images/")
      ->capture_default_str();
  gallery->get_option("--force")->description("replace an existing page and its images");

  matkit::InfoOptions infoOptions;
  CLI::App* info = app.add_subcommand("info", "describe MAT files");
  info->add_option("PATH", infoOptions.Paths, "MAT files and folders of them")->required();
  info->add_flag("-r,--recursive", infoOptions.Recursive, "descend into subfolders");
  info->add_flag("--json", infoOptions.Json, "one JSON array of objects, for scripts");

  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {  // --help or --version
      std::ostringstream out;
      std::ostringstream ignored;
      app.exit(error, out, ignored);
      messages.Result(out.str().substr(0, out.str().find_last_not_of('\n') + 1));
      return 0;
    }
    messages.Note(error.what());
    messages.Note("try 'matkit --help'");
    return UsageError;
  }
  if (exporting->parsed()) {
    return matkit::RunConversions(
        exportOptions,
        {".mat", ".bmp",
         [&](const std::string& source, const std::string& target) {
           return corvane::ExportMat({source, target, exportOptions.Flip, exportOptions.Force});
         }},
        messages);
  }
  if (importing->parsed()) return Import(importOptions, named->count() > 0, paletteName, messages);
  if (gallery->parsed()) return matkit::RunGallery(galleryOptions, messages);
  return matkit::RunInfo(infoOptions, messages);
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  int exitCode = 0;
  {
    matkit::Messages messages;
    exitCode = Run(WithCommand(platform::ProgramArguments(argc, argv)), messages);
  }
  // Started by a double-click or a drop: the window would close at once.
  if (platform::AloneOnConsole()) {
    platform::WriteStandardError("Press Enter to close this window.");
    platform::WaitForEnter();
  }
  return exitCode;
}
