#include "matkit/run/conversion_run.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "matkit/jobs/error_text.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/run/json_array_writer.h"
#include "matkit/run/outcome_json.h"
#include "matkit/run/run_in_order.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/errors.h"

namespace matkit {

namespace {

// A run of more files than this shows its progress on a terminal.
constexpr std::size_t ProgressFrom = 100;

// The folders a run makes for its targets: each folder of a run's targets
// is asked for once, not once a file (a folder removed during the run
// fails the writes into it, each with its reason), and those it made are
// known, to be removed where nothing was written into them.
class FoldersMade {
 public:
  // The folder of `target` made where it is missing.
  int For(const std::string& target) {
    const std::string folder = platform::DirectoryPart(target);
    {
      const std::lock_guard<std::mutex> hold(Lock_);
      if (Asked_.count(folder) != 0) return 0;
    }
    // The folder and those above it that are missing, made with it.
    std::vector<std::string> missing;
    for (std::string above = folder; !above.empty();) {
      while (above.size() > 1 && (above.back() == '/' || above.back() == platform::PathSeparator))
        above.pop_back();
      if (platform::TypeOf(above) != platform::EntryType::Missing) break;
      missing.push_back(above);
      std::string parent = platform::DirectoryPart(above);
      if (parent.size() >= above.size()) break;  // a root or a drive: nothing above it
      above = std::move(parent);
    }
    const int error = platform::MakeFolderFor(target);
    if (error == 0) {
      const std::lock_guard<std::mutex> hold(Lock_);
      Asked_.insert(folder);
      Made_.insert(missing.begin(), missing.end());
    }
    return error;
  }

  // Removes the folders made that are empty (a failed file's), the deepest
  // first.
  void RemoveEmpty() {
    const std::lock_guard<std::mutex> hold(Lock_);
    std::vector<std::string> made(Made_.begin(), Made_.end());
    std::sort(made.begin(), made.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : made) platform::RemoveFolder(folder);  // fails unless empty
    Made_.clear();
  }

 private:
  std::mutex Lock_;
  std::set<std::string> Asked_;
  std::set<std::string> Made_;
};

FoldersMade& Folders() {
  static FoldersMade folders;
  return folders;
}

// Whether the file's time lies ahead of the clock (asked again only for a
// refusal's words).
bool DatedAhead(const std::string& file) {
  std::int64_t time = 0;
  return platform::ModificationTime(file, time) && platform::TimeIsAhead(time);
}

}  // namespace

int RunConversions(const ConversionOptions& options, const ConversionKind& kind,
                   Messages& messages) {
  const TaskList list =
      CollectTasks(options.Paths, {kind.SourceExtensions, kind.TargetExtension, options.Output,
                                   options.Recursive, kind.NewestWins});
  return RunTasks(
      list, options,
      [&](std::size_t i) {
        const FileTask& task = list.Tasks[i];
        if (auto problem = PrepareTarget(task, options, kind.AlsoFrom)) return *problem;
        return kind.Convert(task);
      },
      messages);
}

int RunTasks(const TaskList& list, const ConversionOptions& options,
             const std::function<ConversionResult(std::size_t)>& convert, Messages& messages) {
  if (ReportUnusable(list, messages)) return UsageError;
  if (options.Verbose) {
    for (const std::string& link : list.LinksPassedOver) {
      messages.Problem(link, "a link to a folder, not followed");
    }
  }

  const std::size_t total = list.Tasks.size();
  const bool progress =
      !options.Quiet && total > ProgressFrom && platform::StandardErrorIsTerminal();
  std::size_t converted = 0;
  std::size_t changed = 0;  // of those converted, where any replaced file was compared
  bool compared = false;
  std::size_t failed = 0;
  std::size_t kept = 0;
  std::size_t upToDate = 0;
  std::size_t withoutKey = 0;  // written without the run's key colour
  std::size_t shown = 0;       // of the progress
  JsonArrayWriter array(messages);
  // With --json, standard output holds the array alone; problems and the
  // summary stay on standard error.
  const bool lines = !options.Quiet && !options.Json;
  // Ctrl+C stops the run: the files under way are finished and told.
  platform::TakeInterruptsAsStops();
  const std::size_t reported = RunInOrder<ConversionResult>(
      total, options.Workers, convert,
      [&](std::size_t i, const ConversionResult& result) {
        const FileTask& task = list.Tasks[i];
        if (options.Json) array.Add(OutcomeJson(task, result));
        for (const Problem& warning : result.Warnings) {
          messages.Warning(task.Source, warning.Text);
          if (warning.Code == codes::KeyColourDropped) ++withoutKey;
        }
        switch (result.Result) {
          case ConversionResult::Outcome::Converted: {
            ++converted;
            compared = compared || result.Against != ConversionResult::Change::NotTold;
            if (result.Against != ConversionResult::Change::Unchanged) ++changed;
            std::string note = result.Note;
            if (!task.PassedOver.empty()) {
              note = std::string(task.Preferred ? "the preferred" : "the newest") + " of " +
                     std::to_string(task.PassedOver.size() + 1) + " edits" +
                     (note.empty() ? "" : "; " + note);
            }
            if (lines)
              messages.Result(task.Source + " -> " + task.Target +
                              (note.empty() ? "" : " (" + note + ")"));
            if (lines && options.Verbose && !result.Palette.empty())
              messages.Result("  palette: " + result.Palette);
            if (lines && options.Verbose) {
              for (const std::string& other : task.PassedOver)
                messages.Result("  passed over: " + other +
                                (task.Preferred ? "" : ", written before it"));
            }
            break;
          }
          case ConversionResult::Outcome::Failed:
            ++failed;
            messages.Problem(task.Source, result.Reason.Text);
            break;
          case ConversionResult::Outcome::Kept:
            ++kept;
            messages.Problem(task.Source, result.Reason.Text);
            break;
          case ConversionResult::Outcome::UpToDate:
            ++upToDate;
            break;
        }
        if (progress) messages.ShowProgress(++shown, total);
      },
      platform::StopAsked,
      [&](std::size_t i) {
        const FileTask& task = list.Tasks[i];
        return platform::DirectoryPart(task.Target.empty() ? task.Source : task.Target);
      });
  messages.EndProgress();
  Folders().RemoveEmpty();
  if (options.Json) array.End();
  // The counts after the first that are not 0.
  const auto others = [&] {
    std::string text;
    if (failed > 0) text += ", " + std::to_string(failed) + " failed";
    if (kept > 0) text += ", " + std::to_string(kept) + " kept";
    if (upToDate > 0) text += ", " + std::to_string(upToDate) + " up to date";
    return text;
  };
  if (reported < total) {
    if (options.Summary)
      messages.Summary("interrupted: " + std::to_string(converted) +
                       (options.DryRun ? " would be replaced" : " replaced") + others() + ", " +
                       std::to_string(total - reported) + " not started");
    return 1;
  }
  // One closing line always, the counts that are not 0 after the first.
  if (!options.Quiet && options.Summary) {
    std::string summary =
        std::to_string(converted) + (options.DryRun ? " would be converted" : " converted");
    if (compared) summary += " (" + std::to_string(changed) + " changed)";
    summary += others();
    if (withoutKey > 0) summary += ", " + std::to_string(withoutKey) + " without a key colour";
    messages.Summary(summary);
  }
  return failed == 0 && kept == 0 ? 0 : 1;
}

bool ReportUnusable(const TaskList& list, Messages& messages) {
  for (const UnusablePath& path : list.Unusable) messages.Problem(path.Path, path.Reason);
  return !list.Unusable.empty();
}

ConversionRequest RequestFor(const FileTask& task, const ConversionOptions& options) {
  return {task.Source,    task.Target,          options.Flip, options.Force || options.Update,
          options.DryRun, {options.PaletteDirs}};
}

bool WrittenSince(const std::string& target, const std::string& file) {
  std::int64_t written = 0;
  std::int64_t changed = 0;
  // A target dated ahead of the clock would seem up to date for ever: it
  // is made again, and then has a time of here.
  return platform::ModificationTime(target, written) && platform::ModificationTime(file, changed) &&
         written >= changed && !platform::TimeIsAhead(written);
}

std::optional<ConversionResult> PrepareTarget(const FileTask& task,
                                              const ConversionOptions& options,
                                              const MadeAlsoFrom& alsoFrom) {
  if (!task.Conflict.empty()) {
    return Failure({codes::TargetTaken, "its target " + task.Target + " is written from " +
                                            task.Conflict + " already"});
  }
  if (!task.Alike.empty()) {
    return Failure(
        {codes::TargetTaken, "its target could be " + AlikeText(task.Alike) + ": keep one"});
  }
  if (!task.EquallyNew.empty()) {
    const char* why = DatedAhead(task.Source) || DatedAhead(task.EquallyNew)
                          ? ", and one is dated ahead of the clock, which tells nothing of which "
                            "is newer"
                          : " written at the same time";
    return Failure({codes::TargetTaken, "it and " + task.EquallyNew + " are edits of " +
                                            task.Target + why + ": keep one, or touch it"});
  }
  if (const int error = options.DryRun ? 0 : Folders().For(task.Target)) {
    return Failure({codes::FolderNotMade,
                    "cannot make the folder of " + task.Target + ": " + ErrorText(error)});
  }
  if (!options.Update || options.Force || !WrittenSince(task.Target, task.Source)) {
    return std::nullopt;
  }
  if (alsoFrom) {
    const std::optional<std::string> other = alsoFrom(task);
    if (other && !WrittenSince(task.Target, *other)) return std::nullopt;
  }
  return ConversionResult{ConversionResult::Outcome::UpToDate, {}, {}, {}, {}, {}, {}};
}

}  // namespace matkit
