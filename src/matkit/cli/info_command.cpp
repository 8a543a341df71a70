#include "matkit/cli/info_command.h"

#include <algorithm>
#include <memory>

#include "matkit/jobs/file_report.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/run/json_array_writer.h"
#include "matkit/run/report_json.h"
#include "matkit/run/task_list.h"
#include "platform/text.h"
#include "support/number_format.h"

namespace matkit {

namespace {

using formats::Problem;
using iffreader::ChunkInfo;

// A BMP or PNG file: what it is and what import does with it.
std::string ImageText(const FileReport& report) {
  const ImageSummary& image = *report.Image;
  std::string text = image.Kind + ", " + support::SizeText(image.Width, image.Height);
  if (!image.Indexed || !report.Palette) {
    return text + ", no palette: import maps its colours onto a texture's palette";
  }
  // Its entries and what it records, as a palette file's are told.
  const std::string palette = DescribedText(*report.Palette);
  return text + palette.substr(std::min(palette.size(), report.Palette->Kind.size())) +
         ": import maps it onto a texture's palette, or --own-palette keeps its own";
}

void WriteText(const FileReport& report, Messages& messages) {
  if (report.Image && report.Problems.empty()) {
    messages.Result(report.Path + ": " + ImageText(report));
    return;
  }
  if (report.IsPaletteFile()) {
    messages.Result(report.Path + ": " + DescribedText(*report.Palette));
    return;
  }
  if (!report.Mat) {
    messages.Result(report.Path + ": " + report.Problems.front().Text);
    return;
  }
  const formats::MatDescription& mat = *report.Mat;
  messages.Result(report.Path + ": " + (mat.IsMat ? "MAT file" : "not a MAT file") + ", " +
                  std::to_string(mat.FileSize) + " bytes");
  if (mat.Width && mat.Height) {
    messages.Result("  image    " + std::to_string(*mat.Width) + " x " +
                    std::to_string(*mat.Height) + ", pixel bytes " +
                    std::to_string(mat.PixelBytes) + " for " +
                    std::to_string(formats::PixelsNeeded(*mat.Width, *mat.Height)) + " pixels");
  }
  if (report.Palette) messages.Result("  palette  " + DescribedText(*report.Palette));
  if (report.Palette && (report.Palette->Use.Reserved.any() || report.Palette->Use.Transparent)) {
    const PaletteUse& use = report.Palette->Use;
    std::string said = "  sidecar  reserved " + formats::EntryRangesText(use.Reserved);
    if (use.Transparent) said += ", transparent " + std::to_string(*use.Transparent);
    messages.Result(said);
  }
  if (report.Used) {
    std::string used = "  used     " + std::to_string(report.Used->count());
    if (report.Palette && !report.Palette->Fault) {
      used += " of " + std::to_string(report.Palette->Entries());
    }
    messages.Result(used + " entries");
  }
  for (const ChunkInfo& entry : mat.Entries) {
    messages.Result("  entry    " + EntryIdText(entry) + (entry.HeaderSize == 12 ? " (FORM)" : "") +
                    " at " + std::to_string(entry.Offset) + ", length " +
                    std::to_string(entry.Size));
  }
  if (const auto more = mat.EntryCount - static_cast<std::int64_t>(mat.Entries.size()); more > 0) {
    messages.Result("  entries  and " + std::to_string(more) + " more");
  }
  for (const Problem& problem : report.Problems) messages.Result("  problem  " + problem.Text);
  for (const Problem& warning : mat.Warnings) messages.Result("  warning  " + warning.Text);
}

// One line a file: its size and palette, or its first problem.
void WriteShort(const FileReport& report, Messages& messages) {
  if (report.Image && report.Problems.empty()) {
    messages.Result(report.Path + ": " + ImageText(report));
    return;
  }
  if (report.IsPaletteFile()) {
    messages.Result(report.Path + ": " + DescribedText(*report.Palette));
    return;
  }
  if (!report.Problems.empty()) {
    messages.Result(report.Path + ": problem: " + report.Problems.front().Text);
    return;
  }
  const formats::MatDescription& mat = *report.Mat;
  messages.Result(report.Path + ": " + std::to_string(*mat.Width) + " x " +
                  std::to_string(*mat.Height) + ", " + DescribedText(*report.Palette));
}

// The exit code: 0 when no file has a problem, 1 when any has, 2 when a
// path leads to nothing.
int RunInfo(const InfoOptions& options, Messages& messages) {
  const TaskList list = CollectTasks(options.Paths, {{".mat"}, "", "", options.Recursive});
  if (ReportUnusable(list, messages)) return UsageError;
  bool anyProblem = false;
  JsonArrayWriter array(messages);
  for (const FileTask& task : list.Tasks) {
    const FileReport report = DescribeFile(task.Source, {options.PaletteDirs});
    anyProblem = anyProblem || !report.Problems.empty();
    if (options.Json) {
      array.Add(ReportJson(report));
    } else if (options.Short) {
      WriteShort(report, messages);
    } else {
      WriteText(report, messages);
    }
  }
  if (options.Json) array.End();
  return anyProblem ? 1 : 0;
}

}  // namespace

void AddInfoCommand(CLI::App& app, CommandRun& run) {
  // The callback runs during parsing, after this function has returned. The shared pointer it
  // captures keeps the bound options alive until then; run is captured by reference and must
  // outlive the parse.
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command = app.add_subcommand("info", "describe MAT files and palette files");
  command->add_option("PATH", options->Paths, "MAT files, palette files, and folders of MAT files")
      ->required()
      ->type_name("");
  command->add_flag("-r,--recursive", options->Recursive, "descend into subfolders");
  command->add_flag("--json", options->Json,
                    "one JSON array of objects, for scripts (not with --short)");
  DeclarePaletteFolders(*command, options->PaletteDirs);
  command->add_flag("-s,--short", options->Short,
                    "one line a file: its size and palette, or its first problem");
  command->footer(
      "Examples:\n"
      "  matkit info wall.mat             what the file holds\n"
      "  matkit info --json -r pack       every file of a pack, for a script");
  command->callback([options, &run] {
    // Said here, in matkit's words: the library's own rule shows in the help.
    if (options->Json && options->Short) {
      run.Out.Note("--json and --short: one of them at most");
      run.Out.Note("try 'matkit info --help'");
      // A callback returns nothing to the caller, so the failure is passed on through run.
      run.ExitCode = UsageError;
      return;
    }
    run.ExitCode = RunInfo(*options, run.Out);
  });
}

}  // namespace matkit
