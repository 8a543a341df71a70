// The operating-system layer: the only code that calls the system.
//
// Every function reports failure as an error number in the program's own
// numbering (2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 32 sharing conflict, 112 disk full, 123 invalid name,
// 131 negative seek, others as the system gives them); 0 means success.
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
inline constexpr int ErrorDiskFull = 112;
inline constexpr int ErrorInvalidName = 123;
inline constexpr int ErrorNegativeSeek = 131;

// Process set-up: signals that would end the process on a closed pipe or a
// file-size limit become ordinary error returns.
void PrepareProcess();

// Opens an existing file for reading only, holding a shared lock on it.
int OpenForReading(const std::string& name, NativeFile& file);
// Creates the file or truncates an existing one, for reading and writing,
// holding an exclusive lock on it. An existing file is truncated only once
// the lock is held, so a file another writer holds is left as it is.
int CreateForWriting(const std::string& name, NativeFile& file);
// Reads until Count bytes have arrived or the file ends; Got tells how many.
int ReadSome(NativeFile file, void* buffer, std::int32_t count, std::int32_t& got);
// Writes until Count bytes are written or the system refuses more.
int WriteAll(NativeFile file, const void* buffer, std::int32_t count, std::int32_t& written);
int SeekTo(NativeFile file, std::int64_t position);
int FileSize(NativeFile file, std::int64_t& size);
int CloseFile(NativeFile file);
int EraseFile(const std::string& name);

// True when both names lead to one file (same device and inode), however
// they are spelled. False when either cannot be looked at.
bool SameFile(const std::string& first, const std::string& second);

// Reads up to Count bytes from the start of an existing file without
// raising anything; returns the number read, 0 when it cannot be read.
std::int32_t ReadFileHead(const std::string& name, void* buffer, std::int32_t count);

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

// The existence test: the first match of a file search for the name is an
// entry that is not a directory. A name without wildcards is looked up as
// it is spelled, so a name found is a name that opens.
bool FileExists(const std::string& name);

// The path of the file that a name in the home platform's notation denotes:
// '\' separates directories and letters match whatever their case, an exact
// spelling winning over others. Empty when there is no such file.
std::string LocateFile(const std::string& name);

// File name of the running program, without its directory.
std::string OwnProgramName();

// Standard output as raw bytes.
bool StandardOutputIsCharacterDevice();
void WriteStandardOutput(std::string_view bytes);

}  // namespace platform
