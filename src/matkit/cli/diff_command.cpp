#include "matkit/cli/diff_command.h"

#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "matkit/jobs/error_text.h"
#include "matkit/jobs/mat_difference.h"
#include "matkit/jobs/palette_source.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/pages/difference_page.h"
#include "matkit/run/conversion_run.h"
#include "matkit/run/texture_pairs.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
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
  bool Verbose = false;    // each texture of a palette file's line below it
  bool Json = false;
  std::string Html;  // the folder of a page of the differences; none: no page
  std::vector<std::string> PaletteDirs;
};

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
    parts.push_back("palette changed: " + formats::EntriesText(difference.EntriesChanged));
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

json JsonOf(const TexturePair& pair, const Comparison* comparison) {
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

// Why A and B cannot be compared, if they cannot: a usage error.
std::optional<std::string> PathsRefusal(const DiffOptions& options, bool& folders) {
  const platform::EntryType typeA = platform::TypeOf(options.A);
  const platform::EntryType typeB = platform::TypeOf(options.B);
  for (const auto& [path, type] : {std::pair{options.A, typeA}, std::pair{options.B, typeB}}) {
    if (type == platform::EntryType::Missing) return path + ": no such file or folder";
  }
  folders = typeA == platform::EntryType::Directory;
  if (folders != (typeB == platform::EntryType::Directory)) {
    return "diff compares two MAT files or two folders, not one of each";
  }
  return std::nullopt;
}

// One diff: each pair told in lines or JSON and on the page, counted.
class DiffRun {
 public:
  DiffRun(const DiffOptions& options, Messages& messages, std::optional<DifferencePage>& page)
      : Options_(options), Places_{options.PaletteDirs, true}, Messages_(messages), Page_(page) {}

  void Add(const TexturePair& pair) {
    ++Pairs_;
    if (!pair.Alike.empty()) {
      AddAlike(pair);
      return;
    }
    if (pair.A.empty() || pair.B.empty()) {
      AddOneSide(pair);
      return;
    }
    ComparedPictures pictures;
    Comparison comparison;
    try {
      comparison = CompareMats(pair.A, pair.B, Places_, Page_ ? &pictures : nullptr);
    } catch (const std::bad_alloc&) {
      // The pictures for the page did not fit: the pair is trouble, told.
      pictures = {};
      comparison = {{}, formats::Problem{formats::ProblemCode::OutOfMemory, "out of memory"}, 'a'};
    }
    if (Options_.Json) Array_.push_back(JsonOf(pair, &comparison));
    if (comparison.Problem) {
      AddBroken(pair, comparison, pictures);
    } else if (!comparison.Difference->Same()) {
      AddDifferent(pair, comparison, pictures);
    } else if (Lines() && Options_.Identical) {
      Messages_.Result(pair.Name + ": identical");
    }
  }

  // The JSON, the summary and the page; the exit code.
  // `notStarted`: the pairs an interrupt left, told in the summary.
  int Finish(bool folders, std::size_t notStarted) {
    TellPaletteFiles();
    if (Options_.Json) {
      Messages_.Utf8Result(Array_.dump(2, ' ', false, json::error_handler_t::replace));
    }
    if (notStarted > 0) {
      Messages_.Summary("interrupted: " + Summary() + ", " + std::to_string(notStarted) +
                        " not started");
    } else if (!Options_.Json && !Options_.Quiet && folders) {
      Messages_.Summary(Summary());
    }
    const std::size_t differing = Differ_ + OnlyA_ + OnlyB_ + Broken_ + Alike_;
    const std::string title = std::to_string(differing) + " of " + std::to_string(Pairs_) +
                              (Pairs_ == 1 ? " texture differs" : " textures differ");
    OnPage([&] { return Page_->Write(title); });
    // On standard error: standard output holds the lines a script reads.
    if (Page_ && !PageFailed_ && !Options_.Quiet) {
      Messages_.Summary("the page: " + Page_->PagePath());
    }
    if (Broken_ > 0 || Alike_ > 0 || PageFailed_ || notStarted > 0) return 2;
    return Differ_ + OnlyA_ + OnlyB_ > 0 ? 1 : 0;
  }

 private:
  bool Lines() const { return !Options_.Json && !Options_.Quiet; }

  void AddOneSide(const TexturePair& pair) {
    ++(pair.A.empty() ? OnlyB_ : OnlyA_);
    const std::string only = "only in " + (pair.A.empty() ? Options_.B : Options_.A);
    OnPage([&] {
      return Page_->AddOneSide(pair.Name, only, pair.A.empty() ? pair.B : pair.A, Places_);
    });
    if (Options_.Json) {
      Array_.push_back(JsonOf(pair, nullptr));
    } else if (!Options_.Quiet) {
      Messages_.Result(pair.Name + ": " + only);
    }
  }

  // Files whose paths differ only in letter case: which is meant is not
  // known, and none is compared (trouble, as a file that cannot be read).
  void AddAlike(const TexturePair& pair) {
    ++Alike_;
    const std::string why = "could be " + AlikeText(pair.Alike) + ": keep one";
    if (Options_.Json) {
      Array_.push_back({{"path", pair.Name},
                        {"a", pair.A.empty() ? json(nullptr) : json(pair.A)},
                        {"b", pair.B.empty() ? json(nullptr) : json(pair.B)},
                        {"status", "ambiguous"},
                        {"alike", pair.Alike},
                        {"problem", why}});
    } else if (!Options_.Quiet) {
      Messages_.Problem(pair.Name, why);
    }
  }

  void AddBroken(const TexturePair& pair, const Comparison& comparison,
                 const ComparedPictures& pictures) {
    ++Broken_;
    const bool inA = comparison.Side == 'a';
    OnPage([&] {
      return Page_->Add(pair.Name, "cannot be read in " + (inA ? Options_.A : Options_.B),
                        comparison, pictures);
    });
    if (Lines()) Messages_.Problem(inA ? pair.A : pair.B, comparison.Problem->Text);
  }

  void AddDifferent(const TexturePair& pair, const Comparison& comparison,
                    const ComparedPictures& pictures) {
    ++Differ_;
    const MatDifference& difference = *comparison.Difference;
    std::string line;
    for (const std::string& part : Parts(difference)) {
      line += (line.empty() ? "" : "; ") + part;
    }
    OnPage([&] { return Page_->Add(pair.Name, line, comparison, pictures); });
    // A texture that differs only by the palette file it names is told with
    // that file, once for all the textures that name it.
    if (difference.OnlyPaletteFile()) {
      const auto key = std::make_pair(difference.FileA, difference.FileB);
      auto [at, fresh] = PaletteFiles_.try_emplace(key, PaletteFileChange{});
      if (fresh) {
        PaletteOrder_.push_back(key);
        at->second.Entries = difference.EntriesChanged;
      }
      at->second.Textures.push_back(pair.Name);
      return;
    }
    if (Lines()) Messages_.Result(pair.Name + ": " + line);
  }

  // The palette files that changed, each once: "PAL/BASE.PAL: entry 5
  // changed; 220 textures name it", with -v each texture below.
  void TellPaletteFiles() {
    if (!Lines()) return;
    for (const auto& key : PaletteOrder_) {
      const PaletteFileChange& change = PaletteFiles_.at(key);
      const std::string fileA = SpelledOnDisk(key.first);
      const std::string fileB = SpelledOnDisk(key.second);
      const std::string a = Below(fileA, Options_.A);
      const std::string b = Below(fileB, Options_.B);
      const std::size_t count = change.Textures.size();
      Messages_.Result((a == b ? a : fileA + " -> " + fileB) + ": " +
                       formats::EntriesText(change.Entries) + " changed; " + std::to_string(count) +
                       (count == 1 ? " texture names it" : " textures name it"));
      if (Options_.Verbose) {
        for (const std::string& texture : change.Textures) Messages_.Result("  " + texture);
      }
    }
  }

  // The path inside `root`, where it is there.
  static std::string Below(const std::string& path, const std::string& root) {
    std::string prefix = root;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != platform::PathSeparator) {
      prefix += platform::PathSeparator;
    }
    return path.starts_with(prefix) ? path.substr(prefix.size()) : path;
  }

  std::string Summary() const {
    std::string summary = std::to_string(Pairs_ - OnlyA_ - OnlyB_ - Alike_) + " compared, " +
                          std::to_string(Differ_) + " differ";
    if (OnlyA_ + OnlyB_ > 0) {
      summary += ", " + std::to_string(OnlyA_) + " only in " + Options_.A + ", " +
                 std::to_string(OnlyB_) + " only in " + Options_.B;
    }
    if (Broken_ > 0) summary += ", " + std::to_string(Broken_) + " could not be read";
    if (Alike_ > 0) summary += ", " + std::to_string(Alike_) + " spelled twice in letter case";
    return summary;
  }

  // A page that cannot be made is trouble: told once, and no more images.
  template <class Addition>
  void OnPage(const Addition& add) {
    if (!Page_ || PageFailed_) return;
    std::optional<std::string> problem;
    try {
      problem = add();
    } catch (const std::bad_alloc&) {
      problem = "out of memory";
    }
    if (problem) {
      PageFailed_ = true;
      Messages_.Problem(Page_->PagePath(), *problem);
    }
  }

  const DiffOptions& Options_;
  // Each palette file is read once: a diff reads a moment's state.
  const PalettePlaces Places_;
  Messages& Messages_;
  std::optional<DifferencePage>& Page_;
  bool PageFailed_ = false;
  json Array_ = json::array();
  std::size_t Pairs_ = 0;
  std::size_t Differ_ = 0;
  std::size_t OnlyA_ = 0;
  std::size_t OnlyB_ = 0;
  std::size_t Broken_ = 0;
  std::size_t Alike_ = 0;
  struct PaletteFileChange {
    formats::EntrySet Entries;
    std::vector<std::string> Textures;
  };
  std::map<std::pair<std::string, std::string>, PaletteFileChange> PaletteFiles_;
  std::vector<std::pair<std::string, std::string>> PaletteOrder_;
};

int RunDiff(const DiffOptions& options, Messages& messages) {
  bool folders = false;
  if (const std::optional<std::string> refusal = PathsRefusal(options, folders)) {
    messages.Note(*refusal);
    return UsageError;
  }
  std::optional<DifferencePage> page;
  if (!options.Html.empty()) {
    page.emplace(options.Html);
    if (auto refusal = page->Refusal()) {
      messages.Problem(refusal->File, refusal->Text);
      return 2;
    }
  }
  DiffRun run(options, messages, page);
  if (!folders) {
    run.Add({options.A + " and " + options.B, options.A, options.B, {}});
    return run.Finish(false, 0);
  }
  // Ctrl+C stops the run: what was compared is told, and on its page.
  platform::TakeInterruptsAsStops();
  const std::vector<TexturePair> pairs = PairTextures(options.A, options.B, options.Recursive);
  std::size_t compared = 0;
  for (; compared < pairs.size() && !platform::StopAsked(); ++compared) run.Add(pairs[compared]);
  return run.Finish(true, pairs.size() - compared);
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
  command->add_flag("-v,--verbose", options->Verbose,
                    "below a palette file's line, each texture that differs only by it");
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
