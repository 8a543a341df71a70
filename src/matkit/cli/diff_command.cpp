#include "matkit/cli/diff_command.h"

#include <algorithm>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "matkit/jobs/mat_difference.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/pages/difference_page.h"
#include "matkit/run/conversion_run.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/wildcard_match.h"
#include "support/number_format.h"

namespace matkit {

namespace {

using nlohmann::json;

struct DiffOptions {
  std::string A;
  std::string B;
  bool Recursive = false;
  bool Quiet = false;
  bool Identical = false;  // a line for identical textures too
  bool Json = false;
  std::string Html;  // the folder of a page of the differences; none: no page
  std::vector<std::string> PaletteDirs;
};

// Two textures to compare, by the path below A and B; one side empty where
// the texture is only in the other.
struct Pair {
  std::string Name;  // as the lines show it
  std::string A;
  std::string B;
};

// The MAT files below `folder`, by their path below it in lower case.
std::map<std::string, std::pair<std::string, std::string>> TexturesBelow(const std::string& folder,
                                                                         bool recursive) {
  const TaskList list = CollectTasks({folder}, {{".mat"}, "", "", recursive});
  const std::size_t prefix = platform::JoinPath(folder, "x").size() - 1;
  std::map<std::string, std::pair<std::string, std::string>> textures;
  for (const FileTask& task : list.Tasks) {
    const std::string below = task.Source.substr(prefix);
    textures.emplace(platform::FoldedCase(below), std::make_pair(below, task.Source));
  }
  return textures;
}

// The pairs of the two paths: two files, or the textures of two folders
// matched by their paths below them in any letter case.
std::vector<Pair> PairsOf(const DiffOptions& options, bool folders) {
  if (!folders) {
    return {{options.A + " and " + options.B, options.A, options.B}};
  }
  auto below = TexturesBelow(options.A, options.Recursive);
  std::vector<Pair> pairs;
  for (auto& [key, found] : TexturesBelow(options.B, options.Recursive)) {
    const auto inA = below.find(key);
    if (inA == below.end()) {
      pairs.push_back({found.first, "", found.second});
    } else {
      pairs.push_back({inA->second.first, inA->second.second, found.second});
      below.erase(inA);
    }
  }
  for (auto& [key, found] : below) pairs.push_back({found.first, found.second, ""});
  std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
    return platform::FoldedCase(x.Name) < platform::FoldedCase(y.Name);
  });
  return pairs;
}

std::string RowsText(bool topFirst) { return topFirst ? "top-down" : "bottom-up"; }

// What differs, as one line's parts.
std::vector<std::string> Parts(const MatDifference& difference) {
  std::vector<std::string> parts;
  if (difference.SizeChanged) {
    parts.push_back("size " + support::SizeText(difference.SizeA[0], difference.SizeA[1]) + " -> " +
                    support::SizeText(difference.SizeB[0], difference.SizeB[1]));
  }
  if (difference.RowsChanged) {
    parts.push_back("row order " + RowsText(difference.TopDownA) + " -> " +
                    RowsText(!difference.TopDownA));
  }
  if (difference.NameA != difference.NameB) {
    parts.push_back("palette name " + difference.NameA.value_or("(own)") + " -> " +
                    difference.NameB.value_or("(own)"));
  }
  if (difference.EntriesChanged.any()) {
    parts.push_back("palette changed: entries " +
                    formats::EntryRangesText(difference.EntriesChanged));
  }
  if (difference.PixelsChanged > 0) {
    const auto& box = difference.ChangedBox;
    parts.push_back(std::to_string(difference.PixelsChanged) +
                    (difference.PixelsChanged == 1 ? " pixel changed" : " pixels changed") +
                    " (x " + std::to_string(box[0]) + "-" + std::to_string(box[2]) + ", y " +
                    std::to_string(box[1]) + "-" + std::to_string(box[3]) + ")");
  }
  return parts;
}

json JsonOf(const Pair& pair, const Comparison* comparison) {
  json object = {{"path", pair.Name},
                 {"a", pair.A.empty() ? json(nullptr) : json(pair.A)},
                 {"b", pair.B.empty() ? json(nullptr) : json(pair.B)}};
  if (!comparison) {
    object["status"] = pair.A.empty() ? "only-b" : "only-a";
    return object;
  }
  if (comparison->Problem) {
    object["status"] = "broken";
    object["side"] = std::string(1, comparison->Side);
    object["problem"] = comparison->Problem->Text;
    object["code"] = std::string(matkit::ProblemCodeName(comparison->Problem->Code));
    return object;
  }
  const MatDifference& difference = *comparison->Difference;
  object["status"] = difference.Same() ? "identical" : "different";
  object["size"] = {difference.SizeA, difference.SizeB};
  object["rows_changed"] = difference.RowsChanged;
  object["palette_name"] = {difference.NameA ? json(*difference.NameA) : json(nullptr),
                            difference.NameB ? json(*difference.NameB) : json(nullptr)};
  object["palette_entries_changed"] = formats::EntryRangesText(difference.EntriesChanged);
  object["pixels_changed"] = difference.PixelsChanged;
  if (difference.PixelsChanged > 0) object["changed_box"] = difference.ChangedBox;
  return object;
}

int RunDiff(const DiffOptions& options, Messages& messages) {
  const platform::EntryType typeA = platform::TypeOf(options.A);
  const platform::EntryType typeB = platform::TypeOf(options.B);
  for (const auto& [path, type] : {std::pair{options.A, typeA}, std::pair{options.B, typeB}}) {
    if (type == platform::EntryType::Missing) {
      messages.Problem(path, "no such file or folder");
      return UsageError;
    }
  }
  const bool folders = typeA == platform::EntryType::Directory;
  if (folders != (typeB == platform::EntryType::Directory)) {
    messages.Note("diff compares two MAT files or two folders, not one of each");
    return UsageError;
  }
  std::optional<DifferencePage> page;
  if (!options.Html.empty()) {
    page.emplace(options.Html);
    if (auto refusal = page->Refusal()) {
      messages.Note(*refusal);
      return 2;
    }
  }
  // A page that cannot be made is trouble: told once, and no more images.
  bool pageFailed = false;
  const auto onPage = [&](const auto& add) {
    if (!page || pageFailed) return;
    if (const std::optional<std::string> problem = add()) {
      pageFailed = true;
      messages.Problem(page->PagePath(), *problem);
    }
  };
  const std::vector<Pair> pairs = PairsOf(options, folders);
  std::size_t differ = 0;
  std::size_t onlyA = 0;
  std::size_t onlyB = 0;
  std::size_t broken = 0;
  json array = json::array();
  for (const Pair& pair : pairs) {
    if (pair.A.empty() || pair.B.empty()) {
      ++(pair.A.empty() ? onlyB : onlyA);
      const std::string only = "only in " + (pair.A.empty() ? options.B : options.A);
      onPage([&] {
        return page->AddOneSide(pair.Name, only, pair.A.empty() ? pair.B : pair.A,
                                {options.PaletteDirs});
      });
      if (options.Json) {
        array.push_back(JsonOf(pair, nullptr));
      } else if (!options.Quiet) {
        messages.Result(pair.Name + ": " + only);
      }
      continue;
    }
    ComparedPictures pictures;
    const Comparison comparison =
        CompareMats(pair.A, pair.B, {options.PaletteDirs}, page ? &pictures : nullptr);
    if (options.Json) array.push_back(JsonOf(pair, &comparison));
    if (comparison.Problem) {
      ++broken;
      onPage([&] {
        return page->Add(pair.Name,
                         "cannot be read in " + (comparison.Side == 'a' ? options.A : options.B),
                         comparison, pictures);
      });
      if (!options.Json && !options.Quiet) {
        messages.Problem(comparison.Side == 'a' ? pair.A : pair.B, comparison.Problem->Text);
      }
      continue;
    }
    const MatDifference& difference = *comparison.Difference;
    if (difference.Same()) {
      if (options.Identical && !options.Json && !options.Quiet) {
        messages.Result(pair.Name + ": identical");
      }
      continue;
    }
    ++differ;
    std::string line;
    for (const std::string& part : Parts(difference)) {
      line += (line.empty() ? "" : "; ") + part;
    }
    onPage([&] { return page->Add(pair.Name, line, comparison, pictures); });
    if (!options.Json && !options.Quiet) messages.Result(pair.Name + ": " + line);
  }
  if (options.Json) {
    messages.Utf8Result(array.dump(2, ' ', false, json::error_handler_t::replace));
  } else if (!options.Quiet && folders) {
    std::string summary = std::to_string(pairs.size() - onlyA - onlyB) + " compared, " +
                          std::to_string(differ) + " differ";
    if (onlyA + onlyB > 0) {
      summary += ", " + std::to_string(onlyA) + " only in " + options.A + ", " +
                 std::to_string(onlyB) + " only in " + options.B;
    }
    if (broken > 0) summary += ", " + std::to_string(broken) + " could not be read";
    messages.Summary(summary);
  }
  const std::string title = std::to_string(differ + onlyA + onlyB + broken) + " of " +
                            std::to_string(pairs.size()) +
                            (pairs.size() == 1 ? " texture differs" : " textures differ");
  onPage([&] { return page->Write(title); });
  // On standard error: standard output holds the lines a script reads.
  if (page && !pageFailed && !options.Quiet) messages.Summary("the page: " + page->PagePath());
  if (broken > 0 || pageFailed) return 2;
  return differ + onlyA + onlyB > 0 ? 1 : 0;
}

}  // namespace

void AddDiffCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<DiffOptions>();
  CLI::App* command = app.add_subcommand(
      "diff", "what differs between two MAT files or two packs: pixels, palette, size, rows");
  command->add_option("A", options->A, "a MAT file, or a folder of them")
      ->required()
      ->type_name("");
  command->add_option("B", options->B, "the other")->required()->type_name("");
  command->add_flag("-r,--recursive", options->Recursive, "descend into subfolders");
  command->add_flag("-q,--quiet", options->Quiet, "no lines: the exit status alone");
  command->add_flag("-s,--report-identical", options->Identical,
                    "a line for each identical texture too");
  command->add_flag("--json", options->Json, "one JSON array, an object a texture, for scripts");
  command
      ->add_option("--html", options->Html,
                   "a page of the differences in DIR (DIR/index.html and its images/): each "
                   "texture before, after and its changes marked")
      ->type_name("DIR");
  DeclarePaletteFolders(*command, options->PaletteDirs);
  command->footer(
      "Textures of two folders are paired by their paths below them, in any\n"
      "letter case. Pixels are compared by index, top row first; a palette\n"
      "changed is told by its entries. Exit status: 0 when nothing differs, 1\n"
      "when something does, 2 for trouble.\n"
      "\n"
      "Examples:\n"
      "  matkit diff old/wall.mat wall.mat     what an edit changed\n"
      "  matkit diff -r original mine          what a pack's edits changed\n"
      "  matkit diff -r --html changes original mine   the same, on changes/index.html");
  command->callback([options, &run] { run.ExitCode = RunDiff(*options, run.Out); });
}

}  // namespace matkit
