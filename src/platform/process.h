// The process: its set-up, its name, standard output and error, its console.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Process set-up: signals that would end the process on a closed pipe or a
// file-size limit become ordinary error returns, and a standard descriptor
// that was closed is opened on the null device, so that no file the program
// opens takes its place.
void PrepareProcess();

// File name of the running program, without its directory.
std::string OwnProgramName();

// Standard output and standard error as raw bytes; the error number of a
// write that failed (a full disk, a reader gone), 0 when all were written.
bool StandardOutputIsCharacterDevice();
int WriteStandardOutput(std::string_view bytes);
bool StandardErrorIsTerminal();
int WriteStandardError(std::string_view bytes);

// True when the program is the only one on its console window, as when it
// was started by a double-click or a drop in Explorer: the window closes
// with it. Never on POSIX systems.
bool AloneOnConsole();
// Waits until a line is entered on standard input, or it ends.
void WaitForEnter();

// The value of an environment variable, as text; none where it is not set.
std::optional<std::string> EnvironmentText(const std::string& name);
// The separator of a list of folders in one variable, as PATH has it.
char ListSeparator();

}  // namespace platform
