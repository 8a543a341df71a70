#include "matkit/cli/export_command.h"

#include <memory>

#include "matkit/jobs/export_mat.h"

namespace matkit {

namespace {

struct ExportOptions {
  ConversionOptions Conversion;
  ImageFormat Format = ImageFormat::Bmp;
  unsigned TransparentIndex = 0;
  CLI::Option* Transparent = nullptr;
};

}  // namespace

void AddExportCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand("export", "MAT files to BMP or PNG files");
  DeclareConversion(*command, options->Conversion, "MAT", "BMP or PNG");
  DeclareJsonOutcome(*command, options->Conversion);
  DeclareImageFormat(*command, options->Format,
                     "the files written: bmp (the default) or png, indexed PNG files holding "
                     "exactly the palette's entries");
  options->Transparent =
      command
          ->add_option("--transparent-index", options->TransparentIndex,
                       "entry N see-through in PNG files (default: the palette file's sidecar's "
                       "\"transparent\"); a BMP file has none")
          ->type_name("N")
          ->check(CLI::Range(0u, 255u).description(""));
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
    std::optional<unsigned char> transparent;
    if (options->Transparent->count() > 0) {
      transparent = static_cast<unsigned char>(options->TransparentIndex);
    }
    run.ExitCode =
        RunConversions(conversion,
                       {{".mat"},
                        ExtensionOf(format),
                        [&conversion, format, transparent](const FileTask& task) {
                          return ExportMat({RequestFor(task, conversion), format, transparent});
                        },
                        false,
                        [&conversion](const FileTask& task) {
                          return PaletteFileOf(task.Source, {conversion.PaletteDirs});
                        }},
                       run.Out);
  });
}

}  // namespace matkit
