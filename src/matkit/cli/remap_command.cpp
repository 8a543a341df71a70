#include "matkit/cli/remap_command.h"

#include <memory>

#include "matkit/jobs/remap_mat.h"

namespace matkit {

namespace {

struct RemapOptions {
  ConversionOptions Conversion;
  std::string PaletteName;
  std::string PaletteFile;
  bool Dither = false;
  bool Exact = false;
  bool Share = false;
  bool OwnPalette = false;
  std::string Reserve;
  // Set by AddRemapCommand. RunRemap dereferences both this and Reserved, so neither may still be
  // null when it runs.
  CLI::Option* Named = nullptr;
  CLI::Option* Reserved = nullptr;
};

int RunRemap(const RemapOptions& options, Messages& messages) {
  // Asks whether the option was given, not whether the name has text, so an empty name still
  // reaches PaletteNameProblem instead of passing for --palette.
  const bool named = options.Named->count() > 0;
  if (named) {
    if (const auto problem = PaletteNameProblem(options.PaletteName)) {
      messages.Note(*problem);
      return UsageError;
    }
  }
  // So --share with --palette other.gpl is refused, and so is --share --palette-name base
  // --own-palette: one gives no name to write, the other asks for colours in its place.
  if (options.Share && (!named || options.OwnPalette)) {
    messages.Note(
        "--share makes textures name a palette file: it takes --palette-name, "
        "and not --own-palette");
    return UsageError;
  }
  std::optional<formats::EntrySet> reserve;
  if (!ReadReserve(*options.Reserved, options.Reserve, reserve, messages)) return UsageError;
  const ConversionOptions& conversion = options.Conversion;
  // The option group lets exactly one of the two options through, so without a name PaletteFile
  // was given.
  const PaletteChoice palette =
      named ? PaletteChoice{PaletteChoice::From::Named, options.PaletteName, {}, {}}
            : PaletteChoice{PaletteChoice::From::FromFile, options.PaletteFile, {}, {}};
  // The lambda reads palette, reserve and options by reference, so it must not be kept beyond this
  // call.
  return RunConversions(conversion,
                        {{".mat"},
                         ".mat",
                         [&](const FileTask& task) {
                           return RemapMat({RequestFor(task, conversion),
                                            palette,
                                            {options.Dither, std::nullopt, {}},
                                            reserve,
                                            options.Exact,
                                            options.Share,
                                            options.OwnPalette});
                         },
                         false},
                        messages);
}

}  // namespace

void AddRemapCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<RemapOptions>();
  CLI::App* command =
      app.add_subcommand("remap", "MAT files onto another palette, colours kept where it has them");
  DeclareConversion(*command, options->Conversion, "MAT", "MAT");
  DeclareJsonOutcome(*command, options->Conversion);
  command->remove_option(command->get_option("--flip"));
  command->remove_option(command->get_option("--update"));
  command->get_option("--output")
      ->description("folder for the textures remapped (default: each over itself, with -f)");
  command->get_option("--force")->description(
      "replace existing textures, and each texture over itself where -o is not given");
  command->footer(
      "Each pixel's colour keeps (finds) its index where the new palette holds it;\n"
      "other colours go to the nearest entry (CIELAB), as import maps them, and\n"
      "the file's line says how many and how far. The texture then names the new\n"
      "palette file, or carries its colours.\n"
      "\n"
      "Examples:\n"
      "  matkit remap -f -r --palette-name base pack   a pack onto base.pal, in place\n"
      "  matkit remap -o moved --palette other.gpl tex  onto a GIMP palette, into moved\n"
      "  matkit remap -f --share --palette-name base t  textures of base's colours name it");
  CLI::Option_group* palette =
      command->add_option_group("Palette", "the palette the textures move onto (one of these)");
  palette->require_option(1);
  options->Named = palette
                       ->add_option("--palette-name", options->PaletteName,
                                    "the palette file NAME.pal, found where export looks for "
                                    "it from each texture written, and named in it")
                       ->type_name("NAME");
  palette
      ->add_option("--palette", options->PaletteFile,
                   "the palette of FILE: a MAT file (named where it names one), a palette "
                   "file, an indexed image; the texture carries its colours")
      ->type_name("FILE");
  command->add_flag("--own-palette", options->OwnPalette,
                    "with --palette-name: carry the palette's colours instead of its name");
  command->add_flag("--dither", options->Dither,
                    "spread the difference of colours the palette lacks (Floyd-Steinberg)");
  command->add_flag("--exact", options->Exact,
                    "refuse a texture with colours the palette lacks, writing nothing");
  command->add_flag("--share", options->Share,
                    "with --palette-name: only textures of the palette's own colours, which "
                    "come to name it; any other is refused with the count");
  options->Reserved = DeclareReserve(*command, options->Reserve);
  command->callback([options, &run] { run.ExitCode = RunRemap(*options, run.Out); });
}

}  // namespace matkit
