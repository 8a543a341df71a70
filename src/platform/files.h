// The operating-system layer's files: opened, read, written, named and
// removed; the only code that calls the system for them.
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
inline constexpr int ErrorBrokenPipe = 109;
inline constexpr int ErrorDiskFull = 112;
inline constexpr int ErrorInvalidName = 123;

// What an error number of this layer means, in the system's own words
// (strerror's on POSIX, FormatMessage's on Windows).
std::string ErrorText(int error);

// Opens an existing file for reading only, holding a shared lock on it.
// Only files on disk are opened: anything else is access denied.
int OpenForReading(const std::string& name, NativeFile& file);
// Whether a name that is a symbolic link leads on to its target.
enum class Links { Follow, Refuse };
// Opens the file for reading and writing, creating it when it is missing,
// and holds an exclusive lock on it: nobody else reads or writes it until it
// is closed. Its content is left as it is, so that the caller can look at
// what it is about to replace; only files on disk are opened. With
// Links::Refuse a name that is a symbolic link (dangling or not) is access
// denied: neither its target nor a new file where it leads is opened.
int OpenForReplacing(const std::string& name, NativeFile& file, Links links = Links::Follow);
// Cuts an open file to length 0.
int TruncateFile(NativeFile file);
// Creates a file that does not exist yet (ErrorFileExists when it does), for
// reading and writing, and holds an exclusive lock on it.
int CreateNewFile(const std::string& name, NativeFile& file);
// Gives the closed file `from` the name `to` in one step. An existing `to`
// is replaced only when `replace` is set; else ErrorFileExists.
int RenameFile(const std::string& from, const std::string& to, bool replace);
// Gives the file `to` the mode, owner and group of the file `from`, as far
// as the system lets this user (an editor's save keeps them so); nothing
// where `from` is not there. Windows keeps no such rights in a file.
void TakeRightsOf(const std::string& from, const std::string& to);
int RemoveFile(const std::string& name);
// A new file without a name in `directory` ("" for the working one), for
// reading and writing, that nobody else can open; ErrorNotSupported where the
// system has no such files. NameFile gives it its name, never over an
// existing file (ErrorFileExists); closed without one, it is gone.
int CreateUnnamedFile(const std::string& directory, NativeFile& file);
int NameFile(NativeFile file, const std::string& name);
// A file in `directory` for the program's own use for a while, for reading
// and writing, that nobody else opens and that is gone once it is closed
// or the program ends, however it ends: unnamed where the system has such
// files, else (Windows) under a hidden name of its own, deleted on close.
// ErrorNotSupported where neither can be.
int CreateScratchFile(const std::string& directory, NativeFile& file);
// Makes a directory; one that is there already is no error.
int MakeDirectory(const std::string& name);
// Removes an empty directory.
int RemoveFolder(const std::string& name);

// How many folders lie between the working folder and the root of its file
// system (0 at the root, or where it cannot be told); the programs never
// change their working folder, so that it may be asked once a run.
std::size_t WorkingFolderDepth();
// The working folder's absolute path; empty where it cannot be told.
std::string WorkingFolder();

enum class EntryType { Missing, File, Directory };
// What the name leads to, links followed.
EntryType TypeOf(const std::string& name);
// True when the name itself is a symbolic link, whether it leads anywhere.
bool IsSymbolicLink(const std::string& name);
// TypeOf, whether the name is taken at all (a link that leads nowhere takes
// it), and whether a File is a plain file, not a device, pipe or socket
// (always, on Windows, where devices are refused by their names): one look
// of the system where the name is free.
EntryType TypeOf(const std::string& name, bool& taken, bool& plain);

// Which file or folder a name leads to (links followed): the same for every
// name of it, however it is spelled or linked.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  auto operator<=>(const FileIdentity&) const = default;
};
// False when the name leads nowhere or cannot be looked at.
bool IdentityOf(const std::string& name, FileIdentity& identity);
// True for a folder that users other than this one may write in (writable
// by all, or sticky as /tmp is) or that another user owns: what such a
// folder holds may be anyone's. Never on Windows, whose folders' rights are
// no such bits; a folder that cannot be looked at is taken to be shared.
bool IsSharedFolder(const std::string& folder);
// A file's modification time (in the system's units, only compared) and
// size, in one look: a file whose stamp is the same was not written since
// (as make and rsync take it). False when it cannot be looked at.
struct FileStamp {
  std::int64_t Time = 0;
  std::int64_t Size = 0;
  bool operator==(const FileStamp&) const = default;
};
bool StampOf(const std::string& name, FileStamp& stamp);
// When the file was last written; false when it cannot be looked at.
inline bool ModificationTime(const std::string& name, std::int64_t& time) {
  FileStamp stamp;
  if (!StampOf(name, stamp)) return false;
  time = stamp.Time;
  return true;
}
// Whether a file's time (as StampOf gives it) lies more than a day ahead of
// the system's clock: a date that tar or zip kept from another machine, which
// says nothing of when the file was written here.
bool TimeIsAhead(std::int64_t time);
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

}  // namespace platform
