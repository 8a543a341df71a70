// Runs the program under test in a working directory and collects what it
// writes to standard output.
//
// The program is the one this build made, or any other build given by
// CORVANE_TEST_COMMAND (for instance "wine build-win32/corvane.exe"): the
// words of the command come before the program's own arguments.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// What rightly differs between the program's platforms, in one place.
struct TargetPlatform {
  std::vector<std::string> Command;  // the runner's words, the program last
  std::string ModuleName;            // the program's file name, as its report shows it
  bool Windows = false;              // a Windows program (under Wine here)
  // The number of the error for a write the file-size limit refuses: EFBIG
  // on Linux; Wine reports it as error 31, a device that does not work.
  int FileTooLargeError = 0;
  // File names that differ only in letter case are different files: then a
  // name spelled exactly as on disk wins over one in another case.
  bool CaseSensitiveNames = true;
  // Names such as CON, AUX.MAT or COM1 name devices, and ':' a drive: Windows.
  bool DeviceNames = false;
  // Lines show names in the ANSI code page, '?' for each character it lacks
  // (Windows; the tests take a code page without U+2602 and U+2603).
  bool NamesShownInAnsiCodePage = false;
  // The program runs alone in its address space, so that a limit on it is a
  // limit on the program's own memory: not under Valgrind or Wine, nor built
  // with the sanitizers, whose shadow memory no such limit leaves room for.
  bool OwnAddressSpace = true;
};
const TargetPlatform& Target();

// matkit as this build made it, or as MATKIT_TEST_COMMAND gives it (for
// instance "wine build-win32/matkit.exe"), built for the platform Target()
// describes.
const std::vector<std::string>& MatkitCommand();

struct RunResult {
  int ExitCode = -1;
  std::string Output;  // standard output, byte for byte, code address masked
  std::string Errors;  // standard error, byte for byte
};

struct RunOptions {
  // Run as a user whom file permissions hold back (when the tests run as
  // root, the program runs as user and group 65534).
  bool Unprivileged = false;
  // The largest file the program may write, in bytes; negative: no limit.
  long FileSizeLimit = -1;
  // Start the program with its standard output closed.
  bool StandardOutputClosed = false;
  // Standard output into this file (/dev/full, say) instead of Output.
  const char* StandardOutputTo = nullptr;
  // The largest address space the program may take, in bytes; 0: no limit.
  std::size_t AddressSpaceLimit = 0;
  // The command to run instead of the program under test (MatkitCommand()).
  const std::vector<std::string>* Command = nullptr;
  // MATKIT_CEILING for the run, as the program takes it; none: the folder
  // the tests' own folders are made in, so that no lookup of a palette
  // climbs out of them into what the machine holds; "": unset.
  const char* Ceiling = nullptr;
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
  // Sends the signal to the program (SIGINT: as Ctrl+C would).
  void Signal(int signal) const;

 protected:
  // Starts Command (first word: the program) with the arguments after it.
  RunningProgram(const std::vector<std::string>& command, const std::string& workingDirectory,
                 const std::vector<std::string>& arguments, const RunOptions& options,
                 bool withInput);
  int Input_ = -1;
  int Output_ = -1;
  int Errors_ = -1;

 private:
  void Start(std::vector<std::string> command, const std::string& workingDirectory,
             const std::vector<std::string>& arguments, const RunOptions& options, bool withInput);
  std::string ProgramCopyDirectory_;
  pid_t Child_ = -1;
};

RunResult RunProgram(const std::string& workingDirectory, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});
RunResult RunMatkit(const std::string& workingDirectory, const std::vector<std::string>& arguments,
                    RunOptions options = {});

// Holds a file open for reading, as another copy of the program would, from
// construction until destruction.
class FileHolder : private RunningProgram {
 public:
  explicit FileHolder(const std::string& path);
  ~FileHolder();
};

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
