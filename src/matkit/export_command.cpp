/*
 * Declares the export subcommand and, when the command line selects it, runs ExportMat through
 * RunConversions and leaves the exit code in the shared CommandRun.
 */
#include "matkit/export_command.h"

#include <memory>

#include "matkit/export_mat.h"

namespace matkit {

void AddExportCommand(CLI::App& app, CommandRun& run) {
  // The parser fills these options after this function has returned. The callback's copy of the
  // pointer keeps them alive, and run, held by reference, must outlive the parse.
  auto options = std::make_shared<ConversionOptions>();
  CLI::App* command = app.add_subcommand("export", "MAT files to BMP files");
  DeclareConversion(*command, *options, "MAT", "BMP");
  command->footer(
      "Examples:\n"
      "  matkit export -o out textures    every texture of a folder into out\n"
      "  matkit -r -f pack                a whole pack again, beside its textures");
  command->callback([options, &run] {
    run.ExitCode = RunConversions(
        *options,
        {".mat", ".bmp",
         [options](const std::string& source, const std::string& target) {
           return ExportMat({source, target, options->Flip, Replaces(*options), options->DryRun});
         }},
        run.Out);
  });
}

}  // namespace matkit
