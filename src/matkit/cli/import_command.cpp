#include "matkit/cli/import_command.h"

#include <map>
#include <memory>

#include "matkit/jobs/import_image.h"
#include "matkit/run/edit_choice.h"
#include "matkit/run/sheet_tasks.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace matkit {

namespace {

// Goes by whether an option was given, not by its text: --palette "" is still FromFile with an
// empty path and does not fall back to Automatic. The order of the tests decides nothing, as the
// option group accepts one of the four at most.
PaletteChoice ChoiceOf(const ImportOptions& options) {
  using From = PaletteChoice::From;
  if (options.OwnPalette) return {From::Own, {}};
  if (options.Named->count() > 0) return {From::Named, options.PaletteName};
  if (options.FromFile->count() > 0) return {From::FromFile, options.PaletteFile};
  if (options.OntoGiven->count() > 0) return {From::Onto, options.Onto};
  return {From::Automatic, {}};
}

}  // namespace

int RunImport(const ImportOptions& options, Messages& messages) {
  if (options.Named->count() > 0) {
    if (const auto problem = PaletteNameProblem(options.PaletteName)) {
      messages.Note(*problem);
      return UsageError;
    }
    if (platform::TextForFile(options.PaletteName).size() > ClassicPaletteNameLength) {
      messages.Note("warning: corvane finds no palette file for a name of more than " +
                    std::to_string(ClassicPaletteNameLength) + " characters");
    }
  }
  std::optional<formats::EntrySet> reserve;
  if (!ReadReserve(*options.Reserved, options.Reserve, reserve, messages)) return UsageError;
  const ConversionOptions& conversion = options.Conversion;
  const PaletteChoice palette = ChoiceOf(options);
  formats::MappingOptions mapping{options.Dither, std::nullopt, {}};
  if (options.Transparent->count() > 0) {
    mapping.TransparentIndex = static_cast<unsigned char>(options.TransparentIndex);
  }
  const auto requestFor = [&](const FileTask& task) {
    return ImportRequest{RequestFor(task, conversion),
                         palette,
                         mapping,
                         options.Exact,
                         options.SameSize,
                         options.Rows,
                         reserve};
  };
  const auto convert = [&](const FileTask& task) {
    return ImportChosenEdit(task, options.Prefer, [&](const std::string& edit, bool dryRun) {
      ImportRequest request = requestFor(task);
      request.Source = edit;
      request.DryRun = request.DryRun || dryRun;
      return ImportImage(request);
    });
  };
  const std::vector<std::string> extensions{".bmp", ".png"};
  TaskList list;
  if (options.ToGiven->count() == 0) {
    list = CollectTasks(conversion.Paths,
                        {extensions, ".mat", conversion.Output, conversion.Recursive, true});
    ApplyPreference(list, options.Prefer);
  } else {
    // One image into the MAT file named, exactly as named: palette files are
    // looked for from there.
    list = CollectTasks(conversion.Paths, {extensions, ".mat", "", false});
    if (conversion.Paths.size() != 1 || list.Tasks.size() > 1 || !conversion.Output.empty()) {
      messages.Note("--to FILE writes one MAT file from one BMP or PNG file (and no -o)");
      return UsageError;
    }
    // Refused before a folder is made for it.
    const std::string bare = platform::BareName(options.To);
    if (bare.empty() || bare == "." || bare == ".." ||
        platform::TypeOf(options.To) == platform::EntryType::Directory) {
      messages.Note("--to FILE names the MAT file written" +
                    (options.To.empty() ? std::string(", not an empty name")
                                        : ", not a folder: " + options.To));
      return UsageError;
    }
    for (FileTask& task : list.Tasks) {
      task.Target = options.To;
      task.Alike.clear();
    }
  }
  ImportTasks tasks;
  if (options.ToGiven->count() == 0) {
    tasks = WithSheetsSplit(std::move(list), {conversion.Paths.begin(), conversion.Paths.end()},
                            conversion.Output);
  } else {
    tasks.Pieces.resize(list.Tasks.size());
    tasks.List = std::move(list);
  }
  return RunTasks(
      tasks.List, conversion,
      [&](std::size_t i) {
        const FileTask& task = tasks.List.Tasks[i];
        const std::optional<SheetPiece>& piece = tasks.Pieces[i];
        if (!piece) {
          if (auto problem = PrepareTarget(task, conversion)) return *problem;
          return convert(task);
        }
        if (!piece->Sheet) return Failure(piece->Unusable);
        // A texture that is not there is refused before a folder is made for it.
        if (platform::TypeOf(task.Target) == platform::EntryType::File) {
          if (auto problem = PrepareTarget(task, conversion)) return *problem;
        }
        return ImportSheetPiece(requestFor(task), *piece->Sheet, piece->Place);
      },
      messages);
}

void DeclareImportOptions(CLI::App* command, ImportOptions* options) {
  DeclareConversion(*command, options->Conversion, "BMP or PNG", "MAT");
  DeclareJsonOutcome(*command, options->Conversion);
  command->footer(
      "The palette: that of the MAT file replaced (-f), else the image's own;\n"
      "or the one an option names. Colours the palette lacks go to the nearest\n"
      "entry (CIELAB), and the file's line says how many, and how many pixels\n"
      "differ from the MAT file replaced (one that would not change is left as\n"
      "it is). Of several images of one texture (wall.bmp, wall.png) the one\n"
      "written last is taken, unless an older one would change the texture and\n"
      "it would not: that texture is refused (--prefer chooses).\n"
      "\n"
      "Examples:\n"
      "  matkit import -f -o textures edited      edits back onto their textures' palettes\n"
      "  matkit import --palette-name wood a.png  onto wood.pal, naming it\n"
      "  matkit import --onto old/a.mat a.bmp     onto another texture's palette");
  // One palette at most, from these.
  CLI::Option_group* palette = command->add_option_group(
      "Palette", "the palette mapped onto, where not the replaced MAT file's (one at most)");
  palette->require_option(0, 1);
  palette->add_flag("--own-palette", options->OwnPalette,
                    "the image's own palette and indices, as they are (an indexed image)");
  options->Named = palette
                       ->add_option("--palette-name", options->PaletteName,
                                    "map onto the palette file NAME.pal, found where export "
                                    "looks for it, and name it in the MAT file")
                       ->type_name("NAME");
  options->FromFile = palette
                          ->add_option("--palette", options->PaletteFile,
                                       "map onto the palette of FILE: a MAT file (named again "
                                       "where it names one), a palette file, an indexed image")
                          ->type_name("FILE");
  options->OntoGiven = palette
                           ->add_option("--onto", options->Onto,
                                        "map onto the MAT file FILE as onto the one replaced: "
                                        "its palette, row order and indices")
                           ->type_name("FILE");
  options->ToGiven =
      command
          ->add_option("--to", options->To,
                       "write the one image given into FILE, named exactly so (for editors and "
                       "scripts that name the file); palette files are looked for from there")
          ->type_name("FILE");
  const std::map<std::string, EditPreference> preferences{{"png", EditPreference::Png},
                                                          {"bmp", EditPreference::Bmp},
                                                          {"newest", EditPreference::Newest}};
  DeclareChoice(*command, "--prefer", options->Prefer, preferences,
                "of several images of one texture, the PNG or the BMP file, or the newest "
                "whatever the others would change (default: the newest, where no older one "
                "would change the texture and it would not)",
                "KIND", "png|bmp|newest");
  command->add_flag("--dither", options->Dither,
                    "spread the difference of colours the palette lacks (Floyd-Steinberg)");
  options->Reserved = DeclareReserve(*command, options->Reserve);
  command->add_flag("--exact", options->Exact,
                    "refuse an image with colours the palette lacks, writing nothing");
  command->add_flag("--same-size", options->SameSize,
                    "refuse an image whose size is not that of the MAT file it replaces");
  const std::map<std::string, RowOrder> orders{{"bottom-up", RowOrder::BottomUp},
                                               {"top-down", RowOrder::TopDown}};
  DeclareChoice(*command, "--rows", options->Rows, orders,
                "the row order of a new MAT file: bottom-up (the default, as the game's own "
                "textures, unless the image records another) or top-down; a MAT file "
                "replaced keeps its own",
                "ORDER", "bottom-up|top-down");
  command->get_option("--flip")->description(
      "turn the picture upside down (for images exported with --flip); --rows chooses how a "
      "new MAT file stores its rows");
  options->Transparent = command
                             ->add_option("--transparent-index", options->TransparentIndex,
                                          "pixels of alpha below half become index N "
                                          "(default: the palette file's sidecar's "
                                          "\"transparent\")")
                             ->type_name("N")
                             ->check(CLI::Range(0u, 255u).description(""));
}

void AddImportCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ImportOptions>();
  CLI::App* command = app.add_subcommand("import", "BMP and PNG files to MAT files");
  DeclareImportOptions(command, options.get());
  command->callback([options, &run] { run.ExitCode = RunImport(*options, run.Out); });
}

}  // namespace matkit
