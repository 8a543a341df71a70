#include "corvane/batch.h"

#include "corvane/convert_file.h"
#include "corvane/lines.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_math.h"

namespace corvane {

namespace {

constexpr std::size_t ReplacedSuffixLength = 4;

// The name without its last four characters, followed by ".bmp".
std::string TargetNameFor(const std::string& bareName) {
  return platform::WithoutLastCharacters(bareName, ReplacedSuffixLength) + ".bmp";
}

}  // namespace

void RunBatch(Console& console, const std::string& pattern) {
  // The matches are taken before the first conversion, so targets the run
  // creates are not converted again in the same run.
  std::vector<platform::DirectoryEntry> matches = platform::FindFiles(pattern);
  std::erase_if(matches, [](const platform::DirectoryEntry& entry) { return entry.IsDirectory; });
  if (matches.empty()) {
    console.WriteLine(lines::NoFilesFound);
    return;
  }
  // Each match is opened where the search found it.
  const std::string directory = platform::DirectoryPart(pattern);
  std::int32_t count = 0;
  bool first = true;
  for (const platform::DirectoryEntry& match : matches) {
    if (!first) console.WriteLine("");
    first = false;
    const std::string source = directory + match.Name;
    const std::string target = TargetNameFor(match.Name);
    console.WriteLine(lines::Conversion(source, target));
    // The target's name comes from a file's name: a link planted beside the
    // files (wall.bmp -> ../../.bashrc) is never written through.
    if (ConvertFile(console, source, target, platform::Links::Refuse)) count = CheckedAdd(count, 1);
  }
  console.WriteLine("");
  console.WriteLine(lines::FilesConverted(count));
}

}  // namespace corvane
