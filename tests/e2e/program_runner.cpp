#include "e2e/program_runner.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <stdexcept>

namespace testing_support {

namespace {

// The program's own file name, as the report names it.
const std::string ProgramModuleName = "corvane";

constexpr uid_t NobodyId = 65534;

// The build folder may lie where an unprivileged user cannot go: such a
// run starts a copy of the program from a folder of its own.
std::string CopyProgramForAnyone(std::string& copyDirectory) {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bin-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  ::chmod(pattern.c_str(), 0755);
  copyDirectory = pattern;
  const std::string program = pattern + "/" + ProgramModuleName;
  std::filesystem::copy_file(CORVANE_PROGRAM, program);
  return program;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& workingDirectory,
                               const std::vector<std::string>& arguments,
                               const RunOptions& options) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argv{options.Unprivileged ? CopyProgramForAnyone(ProgramCopyDirectory_)
                                                     : std::string(CORVANE_PROGRAM)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  Child_ = ::fork();
  if (Child_ < 0) throw std::runtime_error("fork failed");
  if (Child_ == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (options.Unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
      ::_exit(125);
    }
    if (options.FileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.FileSizeLimit),
                         static_cast<rlim_t>(options.FileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
    }
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  Output_ = pipeEnds[0];
}

RunningProgram::~RunningProgram() {
  if (Child_ > 0) Wait();
  if (!ProgramCopyDirectory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(ProgramCopyDirectory_, ignored);
  }
}

RunResult RunningProgram::Wait() {
  RunResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(Output_, buffer, sizeof buffer)) > 0) {
    result.Output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(Output_);
  int status = 0;
  ::waitpid(Child_, &status, 0);
  Child_ = -1;
  static const std::regex address("( in module [^\r\n]* at )[0-9A-F]{8}\\.\n");
  result.Output = std::regex_replace(result.Output, address, "$1XXXXXXXX.\n");
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult RunProgram(const std::string& workingDirectory, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
  return RunningProgram(workingDirectory, arguments, options).Wait();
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
