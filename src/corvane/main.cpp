/*
 * Hands the cleaned argument list to RunProgram and returns its result as the process exit code.
 */
#include <string>
#include <vector>

#include "corvane/program.h"
#include "corvane/standard_output_console.h"
#include "platform/process.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  platform::PrepareProcess();
  std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  // Must come before RunProgram, which picks its mode by the argument count.
  std::erase(arguments, std::string());
  corvane::StandardOutputConsole console;
  const int exitCode = corvane::RunProgram(console, arguments, platform::OwnProgramName());
  console.Flush();
  return exitCode;
}
