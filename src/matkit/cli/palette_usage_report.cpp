#include "matkit/cli/palette_usage_report.h"

#include <nlohmann/json.hpp>

#include "matkit/jobs/palette_usage.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/run/conversion_run.h"

namespace matkit {

namespace {

using nlohmann::json;

std::string Textures(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " texture" : " textures");
}

std::string Title(const PaletteUsage& palette) {
  const std::string colours = std::to_string(palette.Triplets.size() / 3) + " colours";
  if (palette.File.empty())
    return "own colours (" + colours + ", as in " + palette.Textures[0] + ")";
  std::string names;
  for (const std::string& spelling : palette.Spellings) names += "\"" + spelling + "\", ";
  return palette.File + " (" + names + colours + ")";
}

// Entries of one colour: "4 7; 9 12 13".
std::string RepeatedText(const std::vector<std::vector<std::size_t>>& groups) {
  std::string text;
  for (const std::vector<std::size_t>& group : groups) {
    if (!text.empty()) text += "; ";
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i > 0) text += ' ';
      text += std::to_string(group[i]);
    }
  }
  return text;
}

// Why a texture is broken.
formats::Problem ProblemOf(const FileReport& broken) {
  // A broken report may list no problem, and front() of an empty list is undefined; such a texture
  // is reported as having no palette entry.
  return broken.Problems.empty()
             ? formats::Problem{formats::ProblemCode::PaletteMissing, "has no palette entry"}
             : broken.Problems.front();
}

// The entries of the palette none of its textures uses.
formats::EntrySet Unused(const PaletteUsage& palette) {
  return formats::UnusedEntries(palette.Used, palette.Triplets.size() / 3);
}

void WriteText(const PackUsage& usage, bool verbose, Messages& messages) {
  for (const PaletteUsage& palette : usage.Palettes) {
    messages.Result(Title(palette) + ": " + Textures(palette.Textures.size()));
    messages.Result("  entries used by none: " + formats::EntryRangesText(Unused(palette)));
    const auto repeated = RepeatedEntries(palette.Triplets);
    if (!repeated.empty()) messages.Result("  entries of one colour: " + RepeatedText(repeated));
    if (verbose) {
      for (const std::string& texture : palette.Textures) messages.Result("  " + texture);
    }
  }
  for (const NameConflict& conflict : usage.Conflicts) {
    std::string files;
    for (const std::string& file : conflict.Files) {
      if (!files.empty()) files += ", ";
      files += file;
    }
    messages.Result("\"" + conflict.Name + "\": palettes of this name differ: " + files);
  }
  for (const MissingPalette& missing : usage.Missing) {
    messages.Result("\"" + missing.Name + "\": not found, named by " +
                    Textures(missing.Textures.size()));
    // One problem line on the first texture speaks for all that name the missing palette; the JSON
    // form lists each of them.
    messages.Problem(missing.Textures[0], missing.Reason);
  }
  for (const FileReport& broken : usage.Broken) {
    messages.Problem(broken.Path, ProblemOf(broken).Text);
  }
}

json ToJson(const PackUsage& usage) {
  json palettes = json::array();
  for (const PaletteUsage& palette : usage.Palettes) {
    json repeated = json::array();
    for (const auto& group : RepeatedEntries(palette.Triplets)) repeated.push_back(group);
    palettes.push_back({{"file", palette.File.empty() ? json(nullptr) : json(palette.File)},
                        {"name", palette.Name ? json(*palette.Name) : json(nullptr)},
                        {"names", palette.Spellings},
                        {"colours", palette.Triplets.size() / 3},
                        {"textures", palette.Textures},
                        {"unused", formats::EntryRangesText(Unused(palette))},
                        {"repeated", repeated}});
  }
  json conflicts = json::array();
  for (const NameConflict& conflict : usage.Conflicts) {
    conflicts.push_back({{"name", conflict.Name}, {"files", conflict.Files}});
  }
  json missing = json::array();
  for (const MissingPalette& each : usage.Missing) {
    missing.push_back({{"name", each.Name}, {"textures", each.Textures}, {"problem", each.Reason}});
  }
  json broken = json::array();
  for (const FileReport& each : usage.Broken) {
    const formats::Problem problem = ProblemOf(each);
    broken.push_back({{"path", each.Path},
                      {"problem", problem.Text},
                      {"code", std::string(matkit::ProblemCodeName(problem.Code))}});
  }
  return {
      {"palettes", palettes}, {"conflicts", conflicts}, {"missing", missing}, {"broken", broken}};
}

}  // namespace

int RunPaletteUsage(const UsageOptions& options, Messages& messages) {
  // The empty target extension gives tasks without targets, since this command writes no files.
  const TaskList list = CollectTasks(options.Paths, {{".mat"}, "", "", options.Recursive});
  if (ReportUnusable(list, messages)) return UsageError;
  std::vector<FileReport> reports;
  for (const FileTask& task : list.Tasks)
    reports.push_back(DescribeFile(task.Source, options.Places));
  const PackUsage usage = UsageOf(reports);
  if (options.Json) {
    // By default dump throws on invalid UTF-8; with replace, U+FFFD takes its place, so one odd
    // file name does not cost the whole report.
    messages.Utf8Result(ToJson(usage).dump(2, ' ', false, json::error_handler_t::replace));
  } else {
    WriteText(usage, options.Verbose, messages);
  }
  return usage.Missing.empty() && usage.Broken.empty() ? 0 : 1;
}

}  // namespace matkit
