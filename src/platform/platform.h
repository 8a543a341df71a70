// The operating-system layer: the only code that calls the system.
//
// Every function reports failure as an error number in the program's own
// numbering (2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 32 sharing conflict, 112 disk full, 123 invalid name,
// others as the system gives them); 0 means success.
// Nothing here throws and nothing here prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// An open file as the system knows it; NoFile when none is open.
using NativeFile = std::intptr_t;
inline constexpr NativeFile NoFile = -1;

// Error numbers the layers above rely on.
inline constexpr int ErrorFileNotFound = 2;
inline constexpr int ErrorPathNotFound = 3;
inline constexpr int ErrorTooManyOpenFiles = 4;
inline constexpr int ErrorAccessDenied = 5;
inline constexpr int ErrorSharingViolation = 32;
inline constexpr int ErrorNotSupported = 50;
inline constexpr int ErrorFileExists = 80;
inline constexpr int ErrorDiskFull = 112;
inline constexpr int ErrorInvalidName = 123;

// Process set-up: signals that would end the process on a closed pipe or a
// file-size limit become ordinary error returns, and a standard descriptor
// that was closed is opened on the null device, so that no file the program
// opens takes its place.
void PrepareProcess();

// Opens an existing file for reading only, holding a shared lock on it.
// Only files on disk are opened: anything else is access denied.
int OpenForReading(const std::string& name, NativeFile& file);
// Opens the file for reading and writing, creating it when it is missing,
// and holds an exclusive lock on it: nobody else reads or writes it until it
// is closed. Its content is left as it is, so that the caller can look at
// what it is about to replace; only files on disk are opened.
int OpenForReplacing(const std::string& name, NativeFile& file);
// Cuts an open file to length 0.
int TruncateFile(NativeFile file);
// Creates a file that does not exist yet (ErrorFileExists when it does), for
// reading and writing, and holds an exclusive lock on it.
int CreateNewFile(const std::string& name, NativeFile& file);
// Gives the closed file `from` the name `to` in one step. An existing `to`
// is replaced only when `replace` is set; else ErrorFileExists.
int RenameFile(const std::string& from, const std::string& to, bool replace);
int RemoveFile(const std::string& name);
// A new file without a name in `directory` ("" for the working one), for
// reading and writing, that nobody else can open; ErrorNotSupported where the
// system has no such files. NameFile gives it its name, never over an
// existing file (ErrorFileExists); closed without one, it is gone.
int CreateUnnamedFile(const std::string& directory, NativeFile& file);
int NameFile(NativeFile file, const std::string& name);
// Makes a directory; one that is there already is no error.
int MakeDirectory(const std::string& name);

enum class EntryType { Missing, File, Directory };
// What the name leads to, links followed.
EntryType TypeOf(const std::string& name);
// Files are read and written at positions the caller keeps: the system's
// own file position is not used.
//
// Reads from `position` until `count` bytes have arrived or the file ends;
// `got` tells how many.
int ReadSome(NativeFile file, std::int64_t position, void* buffer, std::int32_t count,
             std::int32_t& got);
// Writes at `position` until `count` bytes are written or the system refuses more.
int WriteAll(NativeFile file, std::int64_t position, const void* buffer, std::int32_t count,
             std::int32_t& written);
// Copies up to `count` bytes from `from` at `fromPosition` to `to` at `toPosition`
// inside the system, without passing them through the program; stops early
// at the end of `from`. ErrorNotSupported when the system cannot copy (any
// more) between these two files: `copied` bytes have arrived, and the caller
// moves the rest itself.
int CopyBetweenFiles(NativeFile from, std::int64_t fromPosition, NativeFile to,
                     std::int64_t toPosition, std::int32_t count, std::int32_t& copied);
int FileSize(NativeFile file, std::int64_t& size);
int CloseFile(NativeFile file);

// True when the name leads to the open file (same device and inode, or
// volume and index), however it is spelled. False when it cannot be looked at.
bool IsSameFile(NativeFile file, const std::string& name);

struct DirectoryEntry {
  std::string Name;  // bare name, without the directory part
  bool IsDirectory = false;
};

// Searches one directory for the names that match the pattern's last part
// ('*' any run, '?' one character, ASCII case ignored). The directory is the
// pattern's directory part, or the working directory. Sorted by bytes; a
// name without wildcards that exists as spelled is the only match.
std::vector<DirectoryEntry> FindFiles(const std::string& pattern);

// The pattern's directory part, up to and including its last separator;
// empty when it has none.
std::string DirectoryPart(const std::string& pattern);

// The separator this system writes between directories.
// The end of a line of text that people read, as this system writes it.
#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline constexpr std::string_view NewLine = "\r\n";
#else
inline constexpr char PathSeparator = '/';
inline constexpr std::string_view NewLine = "\n";
#endif

// The existence test: the first match of a file search for the name is an
// entry that is not a directory. A name without wildcards is looked up as
// it is spelled, so a name found is a name that opens.
bool FileExists(const std::string& name);

// The first of the names, in the home platform's notation ('\' separates
// directories), that denotes a file: a name spelled exactly as on disk wins
// over all the others, then letters match whatever their case. Returns the
// path to open and sets `which` to the name's index; empty when none exists.
std::string LocateFile(const std::vector<std::string>& names, std::size_t& which);

// True for a name that Windows takes for a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9), with or without an extension, in any case.
bool NamesWindowsDevice(const std::string& name);

// False for a bare file name that must never be looked up: one holding a
// directory separator (either '/' or '\\', whatever the system), and on
// Windows one holding ':' or naming a device (CON, AUX, COM1, ...).
bool IsPlainFileName(const std::string& name);

// Names and text inside the program are in one encoding: UTF-8 on Windows,
// whose file system holds names in wide characters that its ANSI code page
// may not all show; the bytes as they come elsewhere. These convert at the
// edges.
//
// The program's arguments after its own name, as the system split them.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Bytes that a file holds as text (a palette name, a chunk identifier): in
// the ANSI code page on Windows.
std::string TextFromFile(std::string_view bytes);
// Text as a file holds it (the reverse of TextFromFile), with '?' on Windows
// for a character that the ANSI code page cannot show.
std::string TextForFile(std::string_view text);
// A line as standard output takes it: on Windows in the ANSI code page, with
// '?' for a character that it cannot show.
std::string OutputText(std::string_view text);
// The name without its last `count` characters; empty when it has no more.
std::string WithoutLastCharacters(const std::string& name, std::size_t count);
// A key equal for two names exactly when the file system takes them for one
// name: the name itself, or on Windows the name in lower case.
std::string FileNameKey(const std::string& name);

// File name of the running program, without its directory.
std::string OwnProgramName();

// Standard output and standard error as raw bytes.
bool StandardOutputIsCharacterDevice();
void WriteStandardOutput(std::string_view bytes);
bool StandardErrorIsTerminal();
void WriteStandardError(std::string_view bytes);

// True when the program is the only one on its console window, as when it
// was started by a double-click or a drop in Explorer: the window closes
// with it. Never on POSIX systems.
bool AloneOnConsole();
// Waits until a line is entered on standard input, or it ends.
void WaitForEnter();

}  // namespace platform
