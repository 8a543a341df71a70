#include "matkit/cli/info_command.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "matkit/jobs/file_report.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/run/json_array_writer.h"
#include "matkit/run/task_list.h"
#include "platform/text.h"
#include "support/number_format.h"

namespace matkit {

namespace {

// Bytes as hex digits: a name exactly, where it is not UTF-8 text.
std::string HexOf(const std::string& bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += Digits[byte >> 4];
    hex += Digits[byte & 15];
  }
  return hex;
}

using formats::Problem;
using iffreader::ChunkInfo;
using nlohmann::json;

std::string IdText(const ChunkInfo& entry) {
  return platform::TextFromFile(iffreader::ChunkIdText(entry.ID));
}

// The texts of the problems, and beside them their codes, for scripts to match.
json Texts(const std::vector<Problem>& problems) {
  json texts = json::array();
  for (const Problem& problem : problems) texts.push_back(problem.Text);
  return texts;
}

json Codes(const std::vector<Problem>& problems) {
  json codes = json::array();
  for (const Problem& problem : problems) codes.push_back(matkit::ProblemCodeName(problem.Code));
  return codes;
}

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
    messages.Result("  entry    " + IdText(entry) + (entry.HeaderSize == 12 ? " (FORM)" : "") +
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

json ToJson(const FileReport& report) {
  json file = {{"path", report.Path},
               {"problems", Texts(report.Problems)},
               {"problem_codes", Codes(report.Problems)}};
  if (report.Image) {
    file["image"] = {{"kind", report.Image->Kind},
                     {"width", report.Image->Width},
                     {"height", report.Image->Height},
                     {"indexed", report.Image->Indexed}};
  }
  if (report.IsPaletteFile()) {
    file["palette_file"] = {{"kind", report.Palette->Kind},
                            {"colours", report.Palette->HeldEntries}};
    for (const auto& [what, value] : report.Palette->Records) {
      file["palette_file"]["records"][what] =
          what == "palette" ? platform::TextFromFile(value) : value;
    }
  }
  if (!report.Mat) return file;
  const formats::MatDescription& mat = *report.Mat;
  file["size"] = mat.FileSize;
  file["mat"] = mat.IsMat;
  file["warnings"] = Texts(mat.Warnings);
  file["warning_codes"] = Codes(mat.Warnings);
  if (mat.Width) file["width"] = *mat.Width;
  if (mat.Height) file["height"] = *mat.Height;
  if (mat.Pixels) file["pixel_bytes"] = mat.PixelBytes;
  if (mat.Width && mat.Height) file["pixels"] = formats::PixelsNeeded(*mat.Width, *mat.Height);
  if (report.Used) {
    file["entries_used"] = report.Used->count();
    file["entries_unused"] = report.Palette && !report.Palette->Fault
                                 ? json(formats::EntryRangesText(formats::UnusedEntries(
                                       *report.Used, report.Palette->Entries())))
                                 : json(nullptr);
  }
  if (report.Palette) {
    const PaletteSource& palette = *report.Palette;
    json described = {{"colours", palette.HeldEntries}};
    if (palette.Name) {
      described["kind"] = "file";
      described["name"] = *palette.Name;
      described["name_hex"] = HexOf(*palette.Name);
      described["file"] = palette.Search.Found.Ok() ? json(*palette.Search.Found) : json(nullptr);
      described["looked_in"] = palette.Search.LookedIn;
    } else {
      described["kind"] = "internal";
    }
    described["reserved"] = formats::EntryRangesText(palette.Use.Reserved);
    described["transparent"] =
        palette.Use.Transparent ? json(*palette.Use.Transparent) : json(nullptr);
    file["palette"] = described;
  }
  json entries = json::array();
  for (const ChunkInfo& entry : mat.Entries) {
    entries.push_back({{"id", IdText(entry)},
                       {"form", entry.HeaderSize == 12},
                       {"offset", entry.Offset},
                       {"length", entry.Size}});
  }
  file["entries"] = entries;
  file["entry_count"] = mat.EntryCount;
  return file;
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
      array.Add(ToJson(report));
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
      run.ExitCode = UsageError;
      return;
    }
    run.ExitCode = RunInfo(*options, run.Out);
  });
}

}  // namespace matkit
