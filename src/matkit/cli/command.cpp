#include "matkit/cli/command.h"

#include <algorithm>
#include <map>
#include <thread>

namespace matkit {

namespace {

// A count of 1 or more, in matkit's words (and nameless in the help).
const CLI::Validator AtLeastOne(
    [](std::string& value) -> std::string {
      // At most nine digits reach std::stoul, so it cannot overflow: 999999999 fits in 32 bits.
      // "007" is taken as 7; "-1", "+4" and an empty value are refused here, "0" by the test
      // below.
      const bool digits = !value.empty() && value.size() < 10 &&
                          value.find_first_not_of("0123456789") == std::string::npos;
      // CLI11 takes an empty result as valid and other text as the error to show.
      if (digits && std::stoul(value) >= 1) return {};
      return "N must be a whole number of 1 or more, not " + value;
    },
    "", "");

// Caps the default alone: --jobs 20 gives 20 workers. The clamp that uses it also turns the 0 that
// hardware_concurrency may return into 1; 6 stays 6 and 32 becomes 8.
constexpr unsigned MostWorkersByDefault = 8;

}  // namespace

void DeclarePaletteFolders(CLI::App& command, std::vector<std::string>& folders) {
  // An option bound to a vector would take the values after it too. With extra arguments off,
  // "--palette-dir p wall.mat" leaves wall.mat to the positional PATH.
  command
      .add_option("--palette-dir", folders,
                  "look for palette files in DIR first (repeatable; before the MAT file's own "
                  "folders)")
      ->type_name("DIR")
      ->allow_extra_args(false);
}

void DeclareConversion(CLI::App& command, ConversionOptions& options, const std::string& from,
                       const std::string& to) {
  // More workers than this only wait for each other: a batch of small files
  // reaches the file system's own limit (the kernel's locks on a folder)
  // with 4 to 8 at once.
  options.Workers = std::clamp(std::thread::hardware_concurrency(), 1u, MostWorkersByDefault);
  command.add_option("PATH", options.Paths, from + " files and folders of them")
      ->required()
      ->type_name("");
  command
      .add_option("-o,--output", options.Output,
                  "folder for the " + to + " files (default: beside each " + from +
                      " file; with -r the folders below each folder given are made there too)")
      ->type_name("DIR");
  command.add_flag("-r,--recursive", options.Recursive, "descend into subfolders");
  command.add_flag("--flip", options.Flip,
                   "reverse the row order (for games that store the top row first)");
  command.add_flag("-f,--force", options.Force, "replace existing " + to + " files");
  command.add_flag(
      "-u,--update", options.Update,
      "replace a " + to + " file only where its " + from + " file is newer; pass over the others");
  command.add_flag("-q,--quiet", options.Quiet, "no line for each converted file");
  command.add_flag("-n,--dry-run", options.DryRun, "say what would be written, and write nothing");
  command.add_flag("-v,--verbose", options.Verbose,
                   "also say which palette each file used, and which links were not followed");
  DeclarePaletteFolders(command, options.PaletteDirs);
  // capture_default_str reads Workers at this moment, so the default has to be set before this
  // line.
  command.add_option("-j,--jobs", options.Workers, "files converted at once")
      ->type_name("N")
      ->check(AtLeastOne)
      ->capture_default_str();
}

void DeclareJsonOutcome(CLI::App& command, ConversionOptions& options) {
  command.add_flag("--json", options.Json,
                   "one JSON array on standard output, an object a file (its status, problem "
                   "code, palette and pixel counts), for scripts");
}

void DeclareImageFormat(CLI::App& command, ImageFormat& format, const std::string& told) {
  const std::map<std::string, ImageFormat> formats{{"bmp", ImageFormat::Bmp},
                                                   {"png", ImageFormat::Png}};
  DeclareChoice(command, "--format", format, formats, told, "FORMAT", "bmp|png");
}

CLI::Option* DeclareReserve(CLI::App& command, std::string& ranges) {
  return command
      .add_option("--reserve", ranges,
                  "entries kept for their own colours, as 224-255 or 0,240-255: no other colour "
                  "goes to them (none: no entry; default: the palette file's sidecar, "
                  "NAME.pal.json)")
      ->type_name("RANGES");
}

bool ReadReserve(const CLI::Option& option, const std::string& ranges,
                 std::optional<formats::EntrySet>& reserve, Messages& messages) {
  // The count tells "not given" apart from any text given; reserve then stays as the caller left
  // it, as it does when the text cannot be read.
  if (option.count() == 0) return true;
  formats::Result<formats::EntrySet> read = formats::ParseEntryRanges(ranges);
  if (!read.Ok()) {
    messages.Note("--reserve: " + read.Error().Text);
    return false;
  }
  reserve = *read;
  return true;
}

std::string ExtensionOf(ImageFormat format) { return format == ImageFormat::Png ? ".png" : ".bmp"; }

}  // namespace matkit
