// matkit: MAT textures out as BMP files that every reader opens, and a
// report on any MAT file. The command line is declared here; the work is
// the commands'.
#include <CLI/CLI.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "matkit/export_command.h"
#include "matkit/info_command.h"
#include "matkit/messages.h"
#include "platform/platform.h"
#include "support/version.h"

namespace {

constexpr int UsageError = 2;

// `matkit PATH...` is `matkit export PATH...`.
std::vector<std::string> WithCommand(std::vector<std::string> arguments) {
  static const std::vector<std::string> ownWords{"export", "info", "-h", "--help", "--version"};
  if (!arguments.empty() &&
      std::find(ownWords.begin(), ownWords.end(), arguments.front()) == ownWords.end()) {
    arguments.insert(arguments.begin(), "export");
  }
  return arguments;
}

int Run(const std::vector<std::string>& arguments, matkit::Messages& messages) {
  CLI::App app{"MAT textures to standard BMP files, and reports on MAT files.", "matkit"};
  app.set_version_flag("--version", std::string("matkit ") + corvane::VersionText);
  app.require_subcommand(1);
  app.footer(
      "A PATH is a MAT file, or a folder that stands for its *.mat files.\n"
      "`matkit PATH...` is `matkit export PATH...`.");

  matkit::ExportOptions exportOptions;
  exportOptions.Jobs = std::max(1u, std::thread::hardware_concurrency());
  CLI::App* exporting = app.add_subcommand("export", "MAT files to BMP files");
  exporting->add_option("PATH", exportOptions.Paths, "MAT files and folders of them")->required();
  exporting->add_option("-o,--output", exportOptions.Output,
                        "folder for the BMP files (default: beside each MAT file; with -r the "
                        "folders below each folder given are made there too)");
  exporting->add_flag("-r,--recursive", exportOptions.Recursive, "descend into subfolders");
  exporting->add_flag("--flip", exportOptions.Flip,
                      "reverse the row order (for games that store the top row first)");
  exporting->add_flag("-f,--force", exportOptions.Force, "replace existing BMP files");
  exporting->add_flag("-q,--quiet", exportOptions.Quiet, "no line for each converted file");
  exporting->add_option("-j,--jobs", exportOptions.Jobs, "files converted at once")
      ->check(CLI::PositiveNumber)
      ->capture_default_str();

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
  if (exporting->parsed()) return matkit::RunExport(exportOptions, messages);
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
