// The process around the program: its own name and standard output.
#include "platform/process.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/win32/text.h"

// The command line is taken as the system splits it; patterns reach the
// program unexpanded.
extern "C" {
int _dowildcard = 0;
}

namespace platform {

void PrepareProcess() {
  // A drive without a disk is an error return, not a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

std::string OwnProgramName() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::string full = win32::FromWide(std::wstring_view(path, length));
  return full.substr(full.find_last_of('\\') + 1);
}

bool StandardOutputIsCharacterDevice() {
  return ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

namespace {

int WriteAllTo(DWORD standard, std::string_view bytes) {
  // Bytes as they are: no text mode adds a carriage return of its own.
  const HANDLE output = ::GetStdHandle(standard);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!::WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      return static_cast<int>(::GetLastError());
    }
    if (written == 0) return ErrorDiskFull;
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

int WriteStandardOutput(std::string_view bytes) { return WriteAllTo(STD_OUTPUT_HANDLE, bytes); }

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int WriteStandardError(std::string_view bytes) { return WriteAllTo(STD_ERROR_HANDLE, bytes); }

bool AloneOnConsole() {
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void WaitForEnter() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  char byte = 0;
  DWORD got = 0;
  while (::ReadFile(input, &byte, 1, &got, nullptr) && got == 1 && byte != '\n') {
  }
}

std::optional<std::string> EnvironmentText(const std::string& name) {
  const std::wstring wide = win32::Wide(name);
  const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring value(length, L'\0');
  const DWORD written = ::GetEnvironmentVariableW(wide.c_str(), value.data(), length);
  if (written == 0 || written >= length) return std::nullopt;
  value.resize(written);
  return win32::FromWide(value);
}

char ListSeparator() { return ';'; }

}  // namespace platform
