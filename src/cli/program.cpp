/*
 * Runs the command line front end: the number of arguments picks the mode, one being a batch
 * pattern, two a source and a target, and any other number getting the usage text. Lines go out
 * through the console handed in, and exceptions from any stage end up as one fatal report.
 */
#include "cli/program.h"

#include <new>

#include "cli/batch.h"
#include "cli/fatal_report.h"
#include "convert/convert_file.h"
#include "iffreader/iffreader.h"
#include "platform/platform.h"

namespace corvane {

namespace {

void WriteBanner(Console& console) {
  console.WriteLine("");
  console.WriteLine(std::string("Corvane - Version ") + VersionText);
  console.WriteLine("MAT texture to BMP converter");
  console.WriteLine("Made by the Corvane developers, MIT licence");
  console.WriteLine("");
}

void WriteUsage(Console& console) {
  console.WriteLine("Usage: Corvane <.mat file> <.bmp file>");
  console.WriteLine("    or Corvane <.mat file> filename can contain wildcard characters");
  console.WriteLine("PAL files must be located in the same directory or a sub-directory Pal\\");
}

void RunModes(Console& console, const std::vector<std::string>& arguments) {
  if (arguments.size() == 1) {
    RunBatch(console, arguments[0]);
  } else if (arguments.size() == 2) {
    if (platform::FileExists(arguments[0])) {
      ConvertFile(console, arguments[0], arguments[1]);
    } else {
      console.WriteLine("File not found!");
    }
  } else {
    WriteUsage(console);
  }
}

}  // namespace

// IffInit runs first and inside the try, so a fault in it is reported like one in a conversion.
// The result is 0 whenever nothing was thrown, also after the usage text or "File not found!"; 1
// means a fatal report was written.
int RunProgram(Console& console, const std::vector<std::string>& arguments,
               const std::string& moduleName) {
  try {
    IffInit();
    WriteBanner(console);
    RunModes(console, arguments);
    return 0;
  } catch (const Exception& error) {
    console.WriteLine(FatalReport(error, moduleName));
  } catch (const std::bad_alloc&) {
    console.WriteLine(FatalReport(EOutOfMemory(), moduleName));
  }
  return 1;
}

}  // namespace corvane
