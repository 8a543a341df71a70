// matkit: MAT textures out as BMP or PNG files that every reader opens and
// back in, a report on any MAT file, palettes for editors and a gallery of a
// pack. main declares the program and wires in its
// commands; each command declares its own options in its file.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "matkit/cli/command.h"
#include "matkit/cli/export_command.h"
#include "matkit/cli/gallery_command.h"
#include "matkit/cli/import_command.h"
#include "matkit/cli/info_command.h"
#include "matkit/cli/messages.h"
#include "matkit/cli/palette_command.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/version.h"

namespace {

// `matkit PATH...` is `matkit export PATH...`, with -r where the paths were
// dropped onto the program (folders are taken whole); `matkit help
// [COMMAND]` is `matkit [COMMAND] --help`.
std::vector<std::string> WithCommand(std::vector<std::string> arguments, bool dropped) {
  static const std::vector<std::string> ownWords{
      "export", "import", "info", "gallery", "palette", "-h", "--help", "--version", "-V", "help"};
  if (arguments.empty()) return arguments;
  if (arguments.front() == "help") {
    arguments.erase(arguments.begin());
    arguments.resize(std::min<std::size_t>(arguments.size(), 1));
    arguments.push_back("--help");
  } else if (std::find(ownWords.begin(), ownWords.end(), arguments.front()) == ownWords.end()) {
    arguments.insert(arguments.begin(), "export");
    if (dropped) arguments.insert(arguments.begin() + 1, "-r");
  }
  return arguments;
}

// A usage error in matkit's words; the library's own texts name its parts.
std::string InOwnWords(const CLI::ParseError& error) {
  const std::string text = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // An option group's "at most" (import's palettes): "[--a,--b]" named.
    const std::size_t open = text.find('[');
    if (text.find("at most") != std::string::npos && open != std::string::npos) {
      std::string options = text.substr(open + 1, text.find(']', open) - open - 1);
      for (std::size_t comma = options.find(','); comma != std::string::npos;
           comma = options.find(',', comma + 2)) {
        options.replace(comma, 1, ", ");
      }
      return "one of " + options + " at most";
    }
    return text.find("subcommand") != std::string::npos
               ? "no command given (export, import, info, gallery or palette)"
               : "no PATH given";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::string extras = text.substr(text.find(": ") + 2);
    return (extras.starts_with("-") ? "unknown option " : "unexpected argument ") + extras;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    const std::string option = text.substr(0, text.find(':'));
    const std::size_t missing = text.rfind(' ', text.size() - std::string(" missing").size() - 1);
    return option + " needs a value (" +
           text.substr(missing + 1, text.find(" missing") - missing - 1) + ")";
  }
  return text;
}

int Run(const std::vector<std::string>& arguments, matkit::Messages& messages) {
  CLI::App app{"MAT textures to standard BMP files and back, reports on MAT files, and galleries.",
               "matkit"};
  app.set_version_flag("-V,--version", std::string("matkit ") + support::VersionText);
  // "/textures/x.mat" is a path on every system, never an option.
  app.allow_windows_style_options(false);
  app.get_formatter()->label("REQUIRED", "");
  app.require_subcommand(1);
  app.footer(
      "A PATH is a file, or a folder that stands for its *.mat (import: *.bmp) files.\n"
      "`matkit PATH...` is `matkit export PATH...`.");

  matkit::CommandRun run{messages};
  matkit::AddExportCommand(app, run);
  matkit::AddImportCommand(app, run);
  matkit::AddGalleryCommand(app, run);
  matkit::AddInfoCommand(app, run);
  matkit::AddPaletteCommand(app, run);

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
    messages.Note(InOwnWords(error));
    std::string command = "matkit";
    for (const CLI::App* sub : app.get_subcommands([](CLI::App* each) { return each->parsed(); })) {
      command += " " + sub->get_name();
    }
    messages.Note("try '" + command + " --help'");
    return matkit::UsageError;
  }
  return run.ExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  platform::RemoveTemporariesOnInterrupt();
  int exitCode = 0;
  {
    matkit::Messages messages;
    exitCode = messages.Finish(Run(
        WithCommand(platform::ProgramArguments(argc, argv), platform::AloneOnConsole()), messages));
  }
  // Started by a double-click or a drop: the window would close at once.
  if (platform::AloneOnConsole()) {
    platform::WriteStandardError("Press Enter to close this window.");
    platform::WaitForEnter();
  }
  return exitCode;
}
