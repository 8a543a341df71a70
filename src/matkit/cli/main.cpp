// matkit: MAT textures out as BMP or PNG files that every reader opens and
// back in, a report on any MAT file, palettes for editors and a gallery of a
// pack. main declares the program and wires in its
// commands; each command declares its own options in its file.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "matkit/cli/command.h"
#include "matkit/cli/diff_command.h"
#include "matkit/cli/export_command.h"
#include "matkit/cli/gallery_command.h"
#include "matkit/cli/import_command.h"
#include "matkit/cli/info_command.h"
#include "matkit/cli/palette_command.h"
#include "matkit/cli/remap_command.h"
#include "matkit/cli/sheet_command.h"
#include "matkit/cli/watch_command.h"
#include "matkit/run/messages.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/version.h"

namespace {

const std::vector<std::string> Commands{"export", "import", "info",  "gallery", "palette",
                                        "remap",  "diff",   "sheet", "watch"};

// How many letters to change, add or drop to make `a` into `b`.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A first argument that is no path but a command mistyped ("imprt"): the
// command meant, said before it is taken for a file to export.
std::optional<std::string> MistypedCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  const std::string& first = arguments.front();
  if (first.empty() || first[0] == '-' || first.find_first_of("./\\") != std::string::npos ||
      std::find(Commands.begin(), Commands.end(), first) != Commands.end() || first == "help" ||
      platform::TypeOf(first) != platform::EntryType::Missing) {
    return std::nullopt;
  }
  for (const std::string& command : Commands) {
    if (EditDistance(first, command) <= 2) {
      return first + " is no command, nor a file or folder: did you mean " + command + "?";
    }
  }
  return std::nullopt;
}

// `matkit PATH...` is `matkit export PATH...`, with -r where the paths were
// dropped onto the program (folders are taken whole); `matkit help
// [COMMAND]` is `matkit [COMMAND] --help`.
std::vector<std::string> WithCommand(std::vector<std::string> arguments, bool dropped) {
  std::vector<std::string> ownWords = Commands;
  ownWords.insert(ownWords.end(), {"-h", "--help", "--version", "-V", "help"});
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

// Whether an export's paths name a folder: dropped, it is taken whole.
bool HoldsFolder(const std::vector<std::string>& command) {
  return !command.empty() && command.front() == "export" &&
         std::any_of(command.begin() + 1, command.end(), [](const std::string& path) {
           return platform::TypeOf(path) == platform::EntryType::Directory;
         });
}

// A usage error in matkit's words; the library's own texts name its parts.
std::string InOwnWords(const CLI::ParseError& error) {
  const std::string text = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    // An option group's rule (import's and remap's palettes): "[--a,--b]"
    // named, at most one of them, or exactly one.
    const std::size_t open = text.find('[');
    if (open != std::string::npos) {
      std::string options = text.substr(open + 1, text.find(']', open) - open - 1);
      for (std::size_t comma = options.find(','); comma != std::string::npos;
           comma = options.find(',', comma + 2)) {
        options.replace(comma, 1, ", ");
      }
      const bool tooMany =
          text.find("at most") != std::string::npos || text.find("were given") != std::string::npos;
      return "one of " + options + (tooMany ? " at most" : " is needed");
    }
    return text.find("subcommand") != std::string::npos
               ? "no command given (export, import, info, gallery, palette, remap, diff, sheet or "
                 "watch)"
               : "no PATH given";
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::string extras = text.substr(text.find(": ") + 2);
    return (extras.starts_with("-") ? "unknown option " : "unexpected argument ") + extras;
  }
  if (const auto choices = text.find(" value in {");
      dynamic_cast<const CLI::ValidationError*>(&error) != nullptr &&
      choices != std::string::npos && text.find(": Check ") != std::string::npos) {
    // "--format: Check jpg value in {bmp->0,png->1} OR {0,1} FAILED": the
    // value, and the names the option takes.
    const std::size_t check = text.find(": Check ");
    const std::string value = text.substr(check + 8, choices - check - 8);
    std::vector<std::string> names;
    const std::size_t end = text.find('}', choices);
    for (std::size_t at = choices + 11; at < end;) {
      const std::size_t arrow = text.find("->", at);
      if (arrow == std::string::npos || arrow > end) break;
      names.push_back(text.substr(at, arrow - at));
      at = std::min(text.find(',', arrow), end) + 1;
    }
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
      listed += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text.substr(0, check) + ": " + value + " is not " + listed;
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
  CLI::App app{
      "MAT textures to standard BMP or PNG files and back, reports on MAT files, palettes for "
      "editors, and galleries.",
      "matkit"};
  app.set_version_flag("-V,--version", std::string("matkit ") + support::VersionText);
  // "/textures/x.mat" is a path on every system, never an option.
  app.allow_windows_style_options(false);
  app.get_formatter()->label("REQUIRED", "");
  app.require_subcommand(1);
  app.footer(
      "A PATH is a file, or a folder that stands for its *.mat (import: *.bmp and *.png) files.\n"
      "`matkit PATH...` is `matkit export PATH...`.");

  matkit::CommandRun run{messages};
  matkit::AddExportCommand(app, run);
  matkit::AddImportCommand(app, run);
  matkit::AddGalleryCommand(app, run);
  matkit::AddInfoCommand(app, run);
  matkit::AddPaletteCommand(app, run);
  matkit::AddRemapCommand(app, run);
  matkit::AddDiffCommand(app, run);
  matkit::AddSheetCommand(app, run);
  matkit::AddWatchCommand(app, run);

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
    const std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
    if (const auto mistyped = MistypedCommand(arguments)) {
      messages.Note(*mistyped);
      messages.Note("try 'matkit --help'");
      exitCode = messages.Finish(matkit::UsageError);
    } else {
      const bool dropped = platform::AloneOnConsole();
      const std::vector<std::string> command = WithCommand(arguments, dropped);
      if (dropped && HoldsFolder(command)) {
        messages.Note("a folder dropped on matkit is exported with its subfolders (export -r)");
      }
      exitCode = messages.Finish(Run(command, messages));
    }
  }
  // Told what it did; then it ends as the interrupt that stopped it would.
  platform::EndIfStopAsked();
  // Started by a double-click or a drop: the window would close at once.
  if (platform::AloneOnConsole()) {
    platform::WriteStandardError("Press Enter to close this window.");
    platform::WaitForEnter();
  }
  return exitCode;
}
