#include "matkit/cli/palette_command.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>

#include "matkit/cli/palette_usage_report.h"
#include "matkit/jobs/palette_job.h"
#include "matkit/run/conversion_run.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace matkit {

namespace {

// An empty Show means that --show was not given. Which options go together is checked in
// RunPalette, not by the parser.
struct PaletteOptions {
  ConversionOptions Conversion;
  formats::PaletteFormat Format = formats::PaletteFormat::Gimp;
  std::string Show;
  bool Usage = false;
  bool Json = false;
};

// The tasks of the paths, each target named after its palette; a palette
// that several files name is written once, however its NAME is spelled
// (named as the disk spells the file), and another palette of the same
// name is a conflict.
struct PaletteTasks {
  TaskList List;
  // Palettes[i] belongs to List.Tasks[i]: the two are filled together, and a task that is skipped
  // is put in neither.
  std::vector<formats::Result<PaletteSource>> Palettes;  // one a task
};

PaletteTasks CollectPalettes(const PaletteOptions& options) {
  const ConversionOptions& conversion = options.Conversion;
  const std::string extension = formats::PaletteExtension(options.Format);
  TaskList found = CollectTasks(conversion.Paths,
                                {{".mat"}, extension, conversion.Output, conversion.Recursive});
  PaletteTasks tasks;
  tasks.List.Unusable = std::move(found.Unusable);
  // The target's key, and the source that writes it; the palette files
  // written, by their key.
  std::map<std::string, std::string> targets;
  std::set<std::string> written;
  for (FileTask& task : found.Tasks) {
    formats::Result<PaletteSource> palette = PaletteOfFile(task.Source, {conversion.PaletteDirs});
    task.Conflict.clear();
    if (palette.Ok()) {
      const bool named = palette->Origin == PaletteSource::From::MatName;
      if (named && !written.insert(PaletteFileKey(palette->File)).second) continue;
      std::string title = PaletteTitle(*palette);
      if (named) {
        const std::string bare = platform::BareName(SpelledOnDisk(palette->File));
        const std::size_t dot = bare.rfind('.');
        title = dot == std::string::npos || dot == 0 ? bare : bare.substr(0, dot);
      }
      task.Target = platform::JoinPath(platform::DirectoryPart(task.Target), title + extension);
      const auto [earlier, fresh] =
          targets.emplace(platform::FileNameKey(task.Target), task.Source);
      if (!fresh) task.Conflict = earlier->second;
    }
    tasks.List.Tasks.push_back(std::move(task));
    tasks.Palettes.push_back(std::move(palette));
  }
  return tasks;
}

std::string Hex(const unsigned char* entry) {
  // Exactly room for "#", six digits and the closing zero. The entry must have three readable
  // bytes.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", entry[0], entry[1], entry[2]);
  return text;
}

int ShowPalette(const PaletteOptions& options, Messages& messages) {
  const std::string& path = options.Show;
  const formats::Result<PaletteSource> palette =
      PaletteOfFile(path, {options.Conversion.PaletteDirs});
  if (!palette.Ok()) {
    messages.Problem(path, palette.Error().Text);
    return 1;
  }
  const std::vector<unsigned char>& triplets = palette->Triplets;
  // Three bytes an entry; the division ignores an incomplete one at the end.
  const std::size_t entries = triplets.size() / 3;
  messages.Result(path + ": " + palette->Kind + ", " + std::to_string(entries) + " entries");
  messages.Result("  index  hex      red green  blue");
  // Maps a colour to the first entry that has it. With entries 3, 7 and 9 alike, both 7 and 9 name
  // entry 3, and duplicates ends at 2.
  std::map<std::string, std::size_t> first;
  std::size_t duplicates = 0;
  for (std::size_t i = 0; i < entries; ++i) {
    const unsigned char* entry = triplets.data() + 3 * i;
    const std::string hex = Hex(entry);
    char line[64];
    std::snprintf(line, sizeof line, "  %5zu  %s  %3u   %3u   %3u", i, hex.c_str(), entry[0],
                  entry[1], entry[2]);
    const auto [earlier, fresh] = first.emplace(hex, i);
    std::string text = line;
    if (!fresh) {
      text += "  the colour of entry " + std::to_string(earlier->second);
      ++duplicates;
    }
    messages.Result(text);
  }
  if (duplicates > 0) {
    messages.Result(std::to_string(duplicates) +
                    (duplicates == 1 ? " entry repeats" : " entries repeat") +
                    " the colour of an earlier one");
  }
  // Warnings follow the table on standard error and leave the exit code at 0.
  for (const Problem& warning : palette->Warnings) messages.Warning(path, warning.Text);
  return 0;
}

int RunPalette(const PaletteOptions& options, Messages& messages) {
  const ConversionOptions& conversion = options.Conversion;
  if (options.Json && !options.Usage) {
    messages.Note("--json is for --usage");
    messages.Note("try 'matkit palette --help'");
    return UsageError;
  }
  // --usage without a PATH and without --show does not match here or in the next two checks, and
  // ends at "no PATH given" below.
  if (options.Usage && options.Show.empty() && !conversion.Paths.empty()) {
    return RunPaletteUsage({conversion.Paths,
                            conversion.Recursive,
                            options.Json,
                            conversion.Verbose,
                            {conversion.PaletteDirs}},
                           messages);
  }
  // Has to stand before the --show branch, which would otherwise list the palette and ignore
  // --usage.
  if (options.Usage && !options.Show.empty()) {
    messages.Note("--usage and --show: one of them at most");
    messages.Note("try 'matkit palette --help'");
    return UsageError;
  }
  if (!options.Show.empty()) {
    if (!options.Conversion.Paths.empty()) {
      messages.Note("--show lists one palette: no PATH beside it");
      messages.Note("try 'matkit palette --help'");
      return UsageError;
    }
    return ShowPalette(options, messages);
  }
  if (options.Conversion.Paths.empty()) {
    messages.Note("no PATH given");
    messages.Note("try 'matkit palette --help'");
    return UsageError;
  }
  // All palettes are loaded before the first is written, because a conflict shows only when the
  // names are compared. tasks must live until RunTasks returns, as the function below refers to
  // it.
  const PaletteTasks tasks = CollectPalettes(options);
  return RunTasks(
      tasks.List, conversion,
      [&](std::size_t i) {
        const FileTask& task = tasks.List.Tasks[i];
        if (!tasks.Palettes[i].Ok()) return Failure(tasks.Palettes[i].Error());
        const PaletteSource& palette = *tasks.Palettes[i];
        // Names the palette file rather than task.Source as what the target is made from, since a
        // MAT file may take its palette from another file.
        const auto madeFrom = [&palette](const FileTask&) { return palette.File; };
        // A value returned here ends the task with that outcome, so the target is settled before
        // WritePalette is called.
        if (auto problem = PrepareTarget(task, conversion, madeFrom)) return *problem;
        return WritePalette(RequestFor(task, conversion), *tasks.Palettes[i], options.Format);
      },
      messages);
}

}  // namespace

void AddPaletteCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<PaletteOptions>();
  ConversionOptions& conversion = options->Conversion;
  CLI::App* command =
      app.add_subcommand("palette", "palettes of MAT files and palette files, for editors");
  command->add_option("PATH", conversion.Paths, "MAT files, palette files and folders of MAT files")
      ->type_name("");
  const std::map<std::string, formats::PaletteFormat> formats{
      {"gpl", formats::PaletteFormat::Gimp},
      {"jasc", formats::PaletteFormat::Jasc},
      {"act", formats::PaletteFormat::Act},
      {"pal", formats::PaletteFormat::Mat},
      {"png", formats::PaletteFormat::Swatches}};
  DeclareChoice(*command, "--format", options->Format, formats,
                "gpl (GIMP, the default), jasc (Paint Shop Pro, Aseprite), act (Photoshop), "
                "pal (the MAT palette file) or png (swatches)",
                "FORMAT", "gpl|jasc|act|pal|png");
  command->add_option("--show", options->Show, "list the entries of FILE's palette")
      ->type_name("FILE");
  command->add_flag("--usage", options->Usage,
                    "write nothing, and tell which textures use which palette, the entries none "
                    "of them uses, entries of one colour, palettes missing and palettes of one "
                    "name that differ (with -v, every texture)");
  command->add_flag("--json", options->Json, "with --usage: one JSON object, for scripts");
  command
      ->add_option("-o,--output", conversion.Output,
                   "folder for the palette files (default: beside each file; with -r the "
                   "folders below each folder given are made there too)")
      ->type_name("DIR");
  command->add_flag("-r,--recursive", conversion.Recursive, "descend into subfolders");
  command->add_flag("-f,--force", conversion.Force, "replace existing palette files");
  command->add_flag("-q,--quiet", conversion.Quiet, "no line for each palette written");
  command->add_flag("-n,--dry-run", conversion.DryRun,
                    "say what would be written, and write nothing");
  command->add_flag("-v,--verbose", conversion.Verbose, "also say where each palette came from");
  DeclarePaletteFolders(*command, conversion.PaletteDirs);
  command->footer(
      "A palette is written once under its name: a MAT file's NAME, else the\n"
      "file's own name. GIMP finds the palettes of its user in\n"
      "~/.config/GIMP/2.10/palettes.\n"
      "\n"
      "Examples:\n"
      "  matkit palette -o ~/.config/GIMP/2.10/palettes textures   for GIMP\n"
      "  matkit palette --format pal -o pal mine.gpl              for the game\n"
      "  matkit palette --show pal/metal.pal                      its entries\n"
      "  matkit palette --usage -r pack                           which palette is used where");
  command->callback([options, &run] { run.ExitCode = RunPalette(*options, run.Out); });
}

}  // namespace matkit
