// Runs the built program in a working directory and collects what it
// writes to standard output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int ExitCode = -1;
  std::string Output;  // standard output, byte for byte, code address masked
};

struct RunOptions {
  // Run as a user whom file permissions hold back (when the tests run as
  // root, the program runs as user and group 65534).
  bool Unprivileged = false;
  // The largest file the program may write, in bytes; negative: no limit.
  long FileSizeLimit = -1;
};

// A program started and not yet waited for.
class RunningProgram {
 public:
  RunningProgram(const std::string& workingDirectory, const std::vector<std::string>& arguments,
                 const RunOptions& options = {});
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;
  ~RunningProgram();
  RunResult Wait();

 private:
  std::string ProgramCopyDirectory_;
  pid_t Child_ = -1;
  int Output_ = -1;
};

RunResult RunProgram(const std::string& workingDirectory, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// The lines joined, each ended by carriage return and line feed.
std::string Lines(const std::vector<std::string>& lines);
// The banner every run begins with.
std::string Banner();

// The four progress lines of a conversion, for the palette text shown
// ("internal pal..." or "wood.pal...") and the size of the BMP file.
std::vector<std::string> ProgressLines(const std::string& palette, std::size_t size);

// The report that ends a run, as RunResult::Output holds it: its code
// address, which any run may show differently, reads XXXXXXXX.
std::string Report(const std::string& kind, const std::string& message);

}  // namespace testing_support
