#include "e2e/program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// The folder the tests' own folders are made in, as the program under test
// names it (Wine's drive Z: is the root).
std::string TestsCeiling() {
  std::string folder = std::filesystem::temp_directory_path().string();
  if (!Target().Windows) return folder;
  std::replace(folder.begin(), folder.end(), '/', '\\');
  return "Z:" + folder;
}

// Serves as user id and group id alike.
constexpr uid_t NobodyId = 65534;

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The build folder may lie where an unprivileged user cannot go: such a run
// starts a copy of the program from a folder of its own.
std::string CopyForAnyone(const std::string& program, std::string& copyDirectory) {
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bin-XXXXXX").string();
  // mkdtemp writes the chosen name into the string itself and gives the folder mode 0700; unless
  // it is widened to 0755, another user cannot reach the copy.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  ::chmod(pattern.c_str(), 0755);
  copyDirectory = pattern;
  const std::string copy = pattern + "/" + FileNameOf(program);
  // copy_file carries the permissions over too, so the copy stays executable.
  std::filesystem::copy_file(program, copy);
  return copy;
}

// Wine keeps its state in a prefix that must belong to the user who runs
// it: an unprivileged run gets one of its own beside the usual one.
void UseWinePrefixOfNobody() {
  // Runs in the child after the fork, so the variables set below never reach the test process.
  const char* prefix = ::getenv("WINEPREFIX");
  if (prefix == nullptr) return;
  const std::string own = std::string(prefix) + "-nobody";
  // Only the run that creates the folder hands it over; later runs find it there, mkdir fails and
  // the chown is skipped.
  if (::mkdir(own.c_str(), 0755) == 0 && ::chown(own.c_str(), NobodyId, NobodyId) != 0) {
    throw std::runtime_error("cannot hand " + own + " over");
  }
  ::setenv("WINEPREFIX", own.c_str(), 1);
  ::setenv("HOME", own.c_str(), 1);
}

}  // namespace

#ifdef CORVANE_PROGRAMS_SANITIZED
constexpr bool ProgramsSanitized = true;
#else
constexpr bool ProgramsSanitized = false;
#endif

// Worked out on the first call and kept, so later changes to the environment have no effect.
const TargetPlatform& Target() {
  static const TargetPlatform target = [] {
    TargetPlatform platform;
    const char* command = ::getenv("CORVANE_TEST_COMMAND");
    // An empty variable counts as unset. Words split at white space, so a path with a space in it
    // cannot be given: "wine build-win32/corvane.exe" yields two words, the module name
    // corvane.exe and Windows set.
    std::istringstream words(command != nullptr && *command != '\0' ? command : CORVANE_PROGRAM);
    for (std::string word; words >> word;) platform.Command.push_back(word);
    const std::string& program = platform.Command.back();
    platform.ModuleName = FileNameOf(program);
    platform.Windows = program.size() > 4 && program.ends_with(".exe");
    platform.FileTooLargeError = platform.Windows ? 31 : EFBIG;
    platform.CaseSensitiveNames = !platform.Windows;
    platform.DeviceNames = platform.Windows;
    platform.NamesShownInAnsiCodePage = platform.Windows;
    // A single word means that no runner such as Wine stands before the program; this must hold
    // for matkit's command as well.
    platform.OwnAddressSpace =
        platform.Command.size() == 1 && MatkitCommand().size() == 1 && !ProgramsSanitized;
    return platform;
  }();
  return target;
}

const std::vector<std::string>& MatkitCommand() {
  static const std::vector<std::string> command = [] {
    std::vector<std::string> words;
    const char* given = ::getenv("MATKIT_TEST_COMMAND");
    std::istringstream text(given != nullptr && *given != '\0' ? given : MATKIT_PROGRAM);
    for (std::string word; text >> word;) words.push_back(word);
    return words;
  }();
  return command;
}

RunningProgram::RunningProgram(const std::string& workingDirectory,
                               const std::vector<std::string>& arguments,
                               const RunOptions& options) {
  Start(options.Command != nullptr ? *options.Command : Target().Command, workingDirectory,
        arguments, options, false);
}

RunningProgram::RunningProgram(const std::vector<std::string>& command,
                               const std::string& workingDirectory,
                               const std::vector<std::string>& arguments, const RunOptions& options,
                               bool withInput) {
  Start(command, workingDirectory, arguments, options, withInput);
}

void RunningProgram::Start(std::vector<std::string> command, const std::string& workingDirectory,
                           const std::vector<std::string>& arguments, const RunOptions& options,
                           bool withInput) {
  int outputEnds[2];
  int errorEnds[2];
  int inputEnds[2] = {-1, -1};
  if (::pipe(outputEnds) != 0 || ::pipe(errorEnds) != 0 || (withInput && ::pipe(inputEnds) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  if (options.Unprivileged) command.back() = CopyForAnyone(command.back(), ProgramCopyDirectory_);
  std::vector<std::string> argv = command;
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const std::string ceiling = options.Ceiling ? options.Ceiling : TestsCeiling();
  Child_ = ::fork();
  if (Child_ < 0) throw std::runtime_error("fork failed");
  if (Child_ == 0) {
    ::dup2(outputEnds[1], STDOUT_FILENO);
    ::close(outputEnds[0]);
    ::close(outputEnds[1]);
    ::dup2(errorEnds[1], STDERR_FILENO);
    ::close(errorEnds[0]);
    ::close(errorEnds[1]);
    if (withInput) {
      ::dup2(inputEnds[0], STDIN_FILENO);
      ::close(inputEnds[0]);
      ::close(inputEnds[1]);
    }
    if (options.Unprivileged && ::geteuid() == 0) {
      UseWinePrefixOfNobody();
      if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0) {
        ::_exit(125);
      }
    }
    if (options.FileSizeLimit >= 0) {
      // Past the limit a write fails instead of ending the process.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.FileSizeLimit),
                         static_cast<rlim_t>(options.FileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
    }
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    if (options.StandardOutputClosed) ::close(STDOUT_FILENO);
    if (options.StandardOutputTo != nullptr) {
      const int to = ::open(options.StandardOutputTo, O_WRONLY);
      if (to < 0 || ::dup2(to, STDOUT_FILENO) < 0) ::_exit(123);
      ::close(to);
    }
    if (options.AddressSpaceLimit > 0) {
      const rlimit limit{options.AddressSpaceLimit, options.AddressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(122);
    }
    if (ceiling.empty()) {
      ::unsetenv("MATKIT_CEILING");
    } else {
      ::setenv("MATKIT_CEILING", ceiling.c_str(), 1);
    }
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(outputEnds[1]);
  ::close(errorEnds[1]);
  Output_ = outputEnds[0];
  Errors_ = errorEnds[0];
  if (withInput) {
    ::close(inputEnds[0]);
    Input_ = inputEnds[1];
  }
}

// A run nobody waited for is waited for here, so the program has ended before its copy is deleted.
RunningProgram::~RunningProgram() {
  if (Child_ > 0) Wait();
  if (!ProgramCopyDirectory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(ProgramCopyDirectory_, ignored);
  }
}

void RunningProgram::Signal(int signal) const {
  if (Child_ > 0) ::kill(Child_, signal);
}

RunResult RunningProgram::Wait() {
  // Closed first, since a program reading its input to the end would otherwise never finish.
  if (Input_ >= 0) {
    ::close(Input_);
    Input_ = -1;
  }
  RunResult result;
  // Both streams at once: a program that fills one pipe while the other is
  // read would wait for ever.
  pollfd streams[2] = {{Output_, POLLIN, 0}, {Errors_, POLLIN, 0}};
  std::string* texts[2] = {&result.Output, &result.Errors};
  // Counts the streams not yet at their end; poll skips an entry whose descriptor is -1.
  for (int open = 2; open > 0;) {
    if (::poll(streams, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(streams[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(streams[i].fd);
        streams[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(Child_, &status, 0);
  Child_ = -1;
  // Turns " in module corvane.exe at 0040A1B2." into the same text ending in XXXXXXXX, the form
  // Report() builds.
  static const std::regex address("( in module [^\r\n]* at )[0-9A-F]{8}\\.\n");
  result.Output = std::regex_replace(result.Output, address, "$1XXXXXXXX.\n");
  // A program ended by signal 11 gives 139, as in a shell.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

RunResult RunProgram(const std::string& workingDirectory, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
  return RunningProgram(workingDirectory, arguments, options).Wait();
}

RunResult RunMatkit(const std::string& workingDirectory, const std::vector<std::string>& arguments,
                    RunOptions options) {
  options.Command = &MatkitCommand();
  return RunningProgram(workingDirectory, arguments, options).Wait();
}

namespace {

// The holder lies beside the program, built for the same platform.
std::vector<std::string> HolderCommand() {
  // "wine build-win32/corvane.exe" becomes "wine build-win32/corvane-test-holder.exe".
  std::vector<std::string> command = Target().Command;
  std::string& program = command.back();
  const std::size_t slash = program.find_last_of('/');
  program = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) +
            "corvane-test-holder" + (Target().Windows ? ".exe" : "");
  return command;
}

}  // namespace

FileHolder::FileHolder(const std::string& path)
    : RunningProgram(HolderCommand(), std::filesystem::current_path().string(), {path}, {}, true) {
  char held[5] = {};
  std::size_t got = 0;
  // Blocks until the holder has written four bytes, which may arrive in pieces; if its output ends
  // sooner, the constructor throws.
  while (got < 4) {
    const ssize_t part = ::read(Output_, held + got, 4 - got);
    if (part <= 0) throw std::runtime_error("the holder did not take " + path);
    got += static_cast<std::size_t>(part);
  }
}

// Wait closes the holder's input before waiting, and leaves nothing for the base destructor to
// wait for.
FileHolder::~FileHolder() { Wait(); }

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

// The first line ends in a bare line feed, the message in carriage return and line feed.
std::string Report(const std::string& kind, const std::string& message) {
  return "Exception " + kind + " in module " + Target().ModuleName + " at XXXXXXXX.\n" + message +
         "\r\n";
}

}  // namespace testing_support
