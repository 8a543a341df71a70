#include "matkit/cli/sheet_command.h"

#include <memory>

#include "matkit/jobs/sheet_making.h"
#include "support/number_format.h"

namespace matkit {

namespace {

struct SheetOptions {
  std::vector<std::string> Paths;
  std::string Sheet;
  bool Recursive = false;
  bool Force = false;
  bool DryRun = false;
  bool Quiet = false;
  std::vector<std::string> PaletteDirs;
};

std::string Counted(std::size_t count, const std::string& one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

int RunSheet(const SheetOptions& options, Messages& messages) {
  const std::string& sheet = options.Sheet;
  if (!IsPngName(sheet)) {
    messages.Note("-o SHEET.png names the sheet written, a PNG file: " + sheet);
    return UsageError;
  }
  const TaskList list = CollectTasks(options.Paths, {{".mat"}, "", "", options.Recursive});
  if (ReportUnusable(list, messages)) return UsageError;
  SheetRequest request{sheet, {}, options.Paths, {options.PaletteDirs}};
  for (const FileTask& task : list.Tasks) request.Sources.push_back(task.Source);
  const SheetPlan plan = PlanSheets(request);
  if (plan.Refusal) {
    messages.Problem(sheet, *plan.Refusal);
    return 1;
  }
  for (const LeftOut& left : plan.Left) messages.Problem(left.Source, left.Why.Text);
  std::size_t written = 0;
  std::size_t failed = 0;
  for (const PlannedSheet& planned : plan.Sheets) {
    if (!options.DryRun) {
      const ConversionResult result = WriteSheet(planned, options.Force);
      if (result.Result != ConversionResult::Outcome::Converted) {
        messages.Problem(planned.Path, result.Reason.Text);
        ++failed;
        continue;
      }
    }
    ++written;
    const SheetLayout& layout = planned.Layout;
    if (!options.Quiet) {
      messages.Result(Counted(layout.Places.size(), "texture") + " -> " + planned.Path + " (" +
                      support::SizeText(static_cast<std::int32_t>(layout.Width),
                                        static_cast<std::int32_t>(layout.Height)) +
                      (layout.PaletteName ? ", palette " : ", ") + planned.PaletteShown + ")");
    }
  }
  if (!options.Quiet) {
    std::string summary =
        Counted(written, "sheet") + (options.DryRun ? " would be written" : " written");
    if (!plan.Left.empty()) summary += ", " + Counted(plan.Left.size(), "texture") + " left out";
    if (failed > 0) summary += ", " + std::to_string(failed) + " failed";
    messages.Summary(summary);
  }
  return plan.Left.empty() && failed == 0 ? 0 : 1;
}

}  // namespace

void AddSheetCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<SheetOptions>();
  CLI::App* command =
      app.add_subcommand("sheet", "MAT files on sheets, one a palette, to edit together");
  command->add_option("PATH", options->Paths, "MAT files and folders of them")->required();
  command->add_option("-o,--output", options->Sheet, "the sheet written, a PNG file")
      ->type_name("SHEET.png")
      ->required();
  command->add_flag("-r,--recursive", options->Recursive, "descend into subfolders");
  command->add_flag("-f,--force", options->Force, "replace existing sheets and their sidecars");
  command->add_flag("-n,--dry-run", options->DryRun,
                    "say what would be written, and write nothing");
  command->add_flag("-q,--quiet", options->Quiet, "no line for each sheet");
  DeclarePaletteFolders(*command, options->PaletteDirs);
  command->footer(
      "Textures that share a palette stand on one indexed PNG file on it, in rows in name\n"
      "order, a pixel apart; its layout is recorded in the file and in SHEET.sheet.json\n"
      "beside it (editors may drop a PNG file's texts). Textures of other palettes go on\n"
      "sheets of their own: SHEET-base.png after the palette's name, SHEET-wall.png after\n"
      "the first texture of its own colours. `matkit import -f SHEET.png` brings every\n"
      "texture back, as import brings back one image.\n"
      "\n"
      "Examples:\n"
      "  matkit sheet -r -o edit/walls.png textures/walls   the walls on one sheet\n"
      "  matkit import -f edit/walls.png                   and back, once edited");
  command->callback([options, &run] { run.ExitCode = RunSheet(*options, run.Out); });
}

}  // namespace matkit
