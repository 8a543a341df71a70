// What every command of matkit shares on its command line: where its lines
// go and the exit code it leaves, and the options of the commands that
// convert files (export, import, gallery).
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <optional>
#include <string>

#include "formats/pixels/entry_ranges.h"
#include "matkit/jobs/export_mat.h"
#include "matkit/run/conversion_run.h"
#include "matkit/run/messages.h"

namespace matkit {

// A command declared on the command line runs from its callback and leaves
// its exit code here.
struct CommandRun {
  Messages& Out;
  int ExitCode = 0;
};

// --palette-dir DIR, repeatable: the folders palette files are looked for in
// first.
void DeclarePaletteFolders(CLI::App& command, std::vector<std::string>& folders);

// The options export, import and gallery share; `from` and `to` name the
// formats.
void DeclareConversion(CLI::App& command, ConversionOptions& options, const std::string& from,
                       const std::string& to);

// --json: an object a file on standard output instead of its line.
void DeclareJsonOutcome(CLI::App& command, ConversionOptions& options);

// An option that takes one of the names of `choices`, in any letter case;
// `names` shows them in the help ("bmp|png").
template <class Value>
CLI::Option* DeclareChoice(CLI::App& command, const std::string& name, Value& value,
                           const std::map<std::string, Value>& choices,
                           const std::string& description, const std::string& typeName,
                           const std::string& names) {
  return command.add_option(name, value, description)
      ->transform(CLI::CheckedTransformer(choices, CLI::ignore_case))
      ->type_name(typeName)
      ->option_text(names);
}

// --format bmp|png, the images export and gallery write; `told` says which
// is the default.
void DeclareImageFormat(CLI::App& command, ImageFormat& format, const std::string& told);

// --reserve RANGES, for the commands that map colours onto a palette.
CLI::Option* DeclareReserve(CLI::App& command, std::string& ranges);

// The entries --reserve names into `reserve`, where it was given; false,
// with the line said, where they are no ranges.
bool ReadReserve(const CLI::Option& option, const std::string& ranges,
                 std::optional<formats::EntrySet>& reserve, Messages& messages);

// The file name extension of an image format.
std::string ExtensionOf(ImageFormat format);

}  // namespace matkit
