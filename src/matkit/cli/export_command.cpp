#include "matkit/cli/export_command.h"

#include <memory>

#include "matkit/jobs/export_mat.h"

namespace matkit {

namespace {

struct ExportOptions {
  ConversionOptions Conversion;
  ImageFormat Format = ImageFormat::Bmp;
};

}  // namespace

void AddExportCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand("export", "MAT files to BMP or PNG files");
  DeclareConversion(*command, options->Conversion, "MAT", "BMP or PNG");
  DeclareImageFormat(*command, options->Format,
                     "the files written: bmp (the default) or png, indexed PNG files holding "
                     "exactly the palette's entries");
  command->get_option("--update")
      ->description(
          "replace a BMP or PNG file only where its MAT file, or the palette file it names, is "
          "newer; pass over the others");
  command->footer(
      "Examples:\n"
      "  matkit export -o out textures    every texture of a folder into out\n"
      "  matkit -r -f pack                a whole pack again, beside its textures\n"
      "  matkit export --format png pack  PNG files, which editors save by default");
  command->callback([options, &run] {
    const ConversionOptions& conversion = options->Conversion;
    const ImageFormat format = options->Format;
    run.ExitCode = RunConversions(conversion,
                                  {{".mat"},
                                   ExtensionOf(format),
                                   [&conversion, format](const FileTask& task) {
                                     return ExportMat({RequestFor(task, conversion), format});
                                   },
                                   false,
                                   [&conversion](const FileTask& task) {
                                     return PaletteFileOf(task.Source, {conversion.PaletteDirs});
                                   }},
                                  run.Out);
  });
}

}  // namespace matkit
