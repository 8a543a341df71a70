#include "corvane/program.h"

#include <new>

#include "corvane/batch.h"
#include "corvane/convert_file.h"
#include "corvane/fatal_report.h"
#include "corvane/lines.h"
#include "iffreader/iffreader.h"
#include "platform/search.h"

namespace corvane {

namespace {

void WriteBanner(Console& console) {
  for (const std::string& line : lines::Banner()) console.WriteLine(line);
}

void WriteUsage(Console& console) {
  for (const std::string_view line : lines::Usage) console.WriteLine(line);
}

void RunModes(Console& console, const std::vector<std::string>& arguments) {
  if (arguments.size() == 1) {
    RunBatch(console, arguments[0]);
  } else if (arguments.size() == 2) {
    if (platform::FileExists(arguments[0])) {
      // The user names the target: a link there is followed.
      ConvertFile(console, arguments[0], arguments[1], platform::Links::Follow);
    } else {
      console.WriteLine(lines::SourceNotFound);
    }
  } else {
    WriteUsage(console);
  }
}

}  // namespace

int RunProgram(Console& console, const std::vector<std::string>& arguments,
               const std::string& moduleName) {
  try {
    IffInit();
    WriteBanner(console);
    RunModes(console, arguments);
    // Also reached when ConvertFile returned false: it has reported that itself, and the exit code
    // stays 0.
    return 0;
  } catch (const Exception& error) {
    console.WriteLine(FatalReport(error, moduleName));
  } catch (const std::bad_alloc&) {
    console.WriteLine(FatalReport(EOutOfMemory(), moduleName));
  }
  return 1;
}

}  // namespace corvane
