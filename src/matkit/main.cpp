// matkit: MAT textures out as BMP files that every reader opens and back in,
// and a report on any MAT file. main declares the program and wires in its
// commands; each command declares its own options in its file.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "matkit/command.h"
#include "matkit/export_command.h"
#include "matkit/gallery_command.h"
#include "matkit/import_command.h"
#include "matkit/info_command.h"
#include "matkit/messages.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/version.h"

namespace {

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

int Run(const std::vector<std::string>& arguments, matkit::Messages& messages) {
  CLI::App app{"MAT textures to standard BMP files and back, reports on MAT files, and galleries.",
               "matkit"};
  app.set_version_flag("--version", std::string("matkit ") + support::VersionText);
  app.require_subcommand(1);
  app.footer(
      "A PATH is a file, or a folder that stands for its *.mat (import: *.bmp) files.\n"
      "`matkit PATH...` is `matkit export PATH...`.");

  matkit::CommandRun run{messages};
  matkit::AddExportCommand(app, run);
  matkit::AddImportCommand(app, run);
  matkit::AddGalleryCommand(app, run);
  matkit::AddInfoCommand(app, run);

  // CLI11 takes a vector of arguments last first, as it pops them off the back.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {  // --help or --version
      std::ostringstream out;
      std::ostringstream ignored;
      app.exit(error, out, ignored);
      messages.Help(out.str().substr(0, out.str().find_last_not_of('\n') + 1));
      return 0;
    }
    messages.Note(error.what());
    messages.Note("try 'matkit --help'");
    return matkit::UsageError;
  }
  return run.ExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  int exitCode = 0;
  {
    matkit::Messages messages;
    exitCode = messages.Finish(Run(WithCommand(platform::ProgramArguments(argc, argv)), messages));
  }
  // Started by a double-click or a drop: the window would close at once.
  if (platform::AloneOnConsole()) {
    platform::WriteStandardError("Press Enter to close this window.");
    platform::WaitForEnter();
  }
  return exitCode;
}
