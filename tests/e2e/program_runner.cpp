#include "e2e/program_runner.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>

#include "support/temp_dir.h"

namespace testing_support {

namespace {

// The program's own file name, as the report names it.
const std::string ProgramModuleName = "corvane";

constexpr uid_t NobodyId = 65534;

RunResult Run(const std::string& program, const std::string& workingDirectory,
              const std::vector<std::string>& arguments, bool dropPrivileges) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (dropPrivileges && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
      ::_exit(125);
    }
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  RunResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    result.Output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  static const std::regex address("( in module [^\r\n]* at )[0-9A-F]{8}\\.\n");
  result.Output = std::regex_replace(result.Output, address, "$1XXXXXXXX.\n");
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& workingDirectory,
                     const std::vector<std::string>& arguments) {
  return Run(CORVANE_PROGRAM, workingDirectory, arguments, false);
}

RunResult RunProgramUnprivileged(const std::string& workingDirectory,
                                 const std::vector<std::string>& arguments) {
  // The build folder may lie where that user cannot go: the program runs
  // from a copy in a folder of its own.
  const TempDir programDir;
  ::chmod(programDir.Path().c_str(), 0755);
  const std::string program = programDir / "corvane";
  std::filesystem::copy_file(CORVANE_PROGRAM, program);
  return Run(program, workingDirectory, arguments, true);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Banner() {
  return Lines({"", "Corvane - Version 0.3.2c", "MAT texture to BMP converter",
                "Made by the Corvane developers, MIT licence", ""});
}

std::vector<std::string> ProgressLines(const std::string& palette, std::size_t size) {
  return {"Writing PAL: " + palette, "Writing Pixels...", "Writing BMP Header...",
          "Done, " + std::to_string(size) + " bytes written"};
}

std::string Report(const std::string& kind, const std::string& message) {
  return "Exception " + kind + " in module " + ProgramModuleName + " at XXXXXXXX.\n" + message +
         "\r\n";
}

}  // namespace testing_support
