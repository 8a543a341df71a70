// A run of matkit's export or import: every file of the paths converted,
// several at once, with a line for each in the order of the list and a
// summary where any failed or was kept.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "matkit/jobs/conversion_result.h"
#include "matkit/run/messages.h"
#include "matkit/run/task_list.h"

namespace matkit {

// The exit code of a usage error: the command line asks for something
// matkit cannot do.
inline constexpr int UsageError = 2;

struct ConversionOptions {
  std::vector<std::string> Paths;
  std::string Output;  // empty: beside each source
  bool Recursive = false;
  bool Flip = false;
  bool Force = false;
  bool Update = false;   // a target is replaced only when its source is newer
  bool DryRun = false;   // nothing written: what would be
  bool Verbose = false;  // the palette each file used
  bool Quiet = false;
  bool Json = false;    // an object a file on standard output (export, import, remap)
  bool Summary = true;  // the run's closing line (a watch says its own at its end)
  unsigned Workers = 1;
  std::vector<std::string> PaletteDirs;  // --palette-dir, searched before all other places
};

// One file's conversion, from its source to its target; called on several
// threads at once.
using ConvertOne = std::function<ConversionResult(const FileTask& task)>;

// The file other than the source that a target is made from, if any (the
// palette file a MAT file names), for the up-to-date test.
using MadeAlsoFrom = std::function<std::optional<std::string>(const FileTask& task)>;

struct ConversionKind {
  std::vector<std::string> SourceExtensions;  // of the files a folder stands for: ".mat"
  std::string TargetExtension;                // ".bmp"
  ConvertOne Convert;
  bool NewestWins = false;  // several sources of one target: the one written last
  MadeAlsoFrom AlsoFrom{};
};

// The exit code: 0 when every file was converted, 1 when any failed or was
// kept, 2 when a path leads to nothing.
int RunConversions(const ConversionOptions& options, const ConversionKind& kind,
                   Messages& messages);

// The same run over a list made by the caller: convert(i) converts
// list.Tasks[i] (on several threads at once), after PrepareTarget. The lines,
// progress, summary and exit code are RunConversions'.
int RunTasks(const TaskList& list, const ConversionOptions& options,
             const std::function<ConversionResult(std::size_t)>& convert, Messages& messages);

// Says why each path that yields no file yields none; true when any did (a
// usage error: the run does nothing).
bool ReportUnusable(const TaskList& list, Messages& messages);

// Makes the task's target folder; why the target cannot be written, if it
// cannot: another source of the list writes it, or the folder cannot be made.
// With Update, UpToDate for a target written since its source was, and
// since the file `alsoFrom` names, where it names one.
std::optional<ConversionResult> PrepareTarget(const FileTask& task,
                                              const ConversionOptions& options,
                                              const MadeAlsoFrom& alsoFrom = {});

// Whether `target` was written since `file` was; false where either has no
// time to tell, or the target's lies ahead of the clock.
bool WrittenSince(const std::string& target, const std::string& file);

// The request of a task with the options: a target replaced where forced or
// updating (PrepareTarget has passed over the others), palette files looked
// for in --palette-dir first.
ConversionRequest RequestFor(const FileTask& task, const ConversionOptions& options);

}  // namespace matkit
