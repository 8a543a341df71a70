/*
 * Declares the import subcommand and runs ImportBmp over the files given. A palette name is
 * checked once, before the first file is touched, and then goes into each request unchanged.
 */
#include "matkit/import_command.h"

#include <memory>

#include "matkit/import_bmp.h"
#include "platform/text.h"

namespace matkit {

namespace {

struct ImportOptions {
  ConversionOptions Conversion;
  std::string PaletteName;
  const CLI::Option* Named = nullptr;  // --palette-name was given (an empty name is a usage error)
};

int RunImport(const ImportOptions& options, Messages& messages) {
  // The count tells an empty name that was given from an option left out: the first is a usage
  // error, the second means that the colours are written.
  if (options.Named->count() > 0) {
    if (const auto problem = PaletteNameProblem(options.PaletteName)) {
      messages.Note(*problem);
      return UsageError;
    }
    // The length is taken in the encoding used in the file, where a character may need a different
    // number of bytes than in the program's text. A longer name brings a warning and the import
    // goes on.
    if (platform::TextForFile(options.PaletteName).size() > ClassicPaletteNameLength) {
      messages.Note("warning: corvane finds no palette file for a name of more than " +
                    std::to_string(ClassicPaletteNameLength) + " characters");
    }
  }
  const ConversionOptions& conversion = options.Conversion;
  return RunConversions(conversion,
                        {".bmp", ".mat",
                         [&](const std::string& source, const std::string& target) {
                           // The inner braces fill the ConversionRequest base, the last value
                           // PaletteName.
                           return ImportBmp({{source, target, conversion.Flip, Replaces(conversion),
                                              conversion.DryRun},
                                             options.PaletteName});
                         }},
                        messages);
}

}  // namespace

void AddImportCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* command = app.add_subcommand("import", "BMP files to MAT files");
  DeclareConversion(*command, options->Conversion, "BMP", "MAT");
  command->footer(
      "Examples:\n"
      "  matkit import -o textures edited         edited BMP files back into MAT files\n"
      "  matkit import --palette-name wood a.bmp  naming the palette file wood.pal");
  // The option belongs to the command. RunImport dereferences this pointer, so it must be set
  // before the callback can run.
  options->Named = command
                       ->add_option("--palette-name", options->PaletteName,
                                    "write a NAME entry for the palette file NAME.pal instead of "
                                    "the colours (the file must hold the BMP file's colours)")
                       ->type_name("NAME");
  command->callback([options, &run] { run.ExitCode = RunImport(*options, run.Out); });
}

}  // namespace matkit
