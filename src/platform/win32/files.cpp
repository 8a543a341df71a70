// Files on Windows. Share modes do what locks do elsewhere: while a file is
// open, others may open it only for reading, and a file someone holds open
// for writing cannot be opened again. Error numbers are the system's own.
// Names go to the system in wide characters, so that every name a search
// finds opens, whatever the ANSI code page can show.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/paths.h"
#include "platform/search.h"
#include "platform/win32/text.h"

namespace platform {

namespace {

HANDLE Handle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

// The system keeps one error value per thread, so it is read right after the failed call, before
// another system call can overwrite it.
int LastError() { return static_cast<int>(::GetLastError()); }

// Only files on disk: a name such as COM1 or AUX.MAT opens a device, whose
// reads would wait for ever, and is refused as access denied.
// With Links::Refuse a reparse point (a symbolic link or junction) is opened
// as itself, and refused.
int OpenWith(const std::string& name, DWORD access, DWORD disposition, NativeFile& file,
             Links links = Links::Follow) {
  // Cleared first, so that a failed open leaves the caller no handle to close.
  file = NoFile;
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE handle = ::CreateFileW(win32::Wide(name).c_str(), access, FILE_SHARE_READ, nullptr,
                                      disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION information{};
  const bool link = links == Links::Refuse &&
                    ::GetFileInformationByHandle(handle, &information) != 0 &&
                    (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (link || ::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return ErrorAccessDenied;
  }
  file = reinterpret_cast<NativeFile>(handle);
  return 0;
}

// Splits a position for ReadFile and WriteFile, which then start there instead of at the file
// pointer: 0x100000005 becomes Offset 5 and OffsetHigh 1.
OVERLAPPED At(std::int64_t position) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
  overlapped.OffsetHigh = static_cast<DWORD>(position >> 32);
  return overlapped;
}

}  // namespace

std::string ErrorText(int error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through the cast argument, so the buffer goes back with LocalFree once copied.
  // FORMAT_MESSAGE_IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed for
  // them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "system error " + std::to_string(error);
  std::wstring words(text, length);
  ::LocalFree(text);
  // Without the full stop and line end the system adds.
  while (!words.empty() &&
         (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.')) {
    words.pop_back();
  }
  return win32::FromWide(words);
}

int OpenForReading(const std::string& name, NativeFile& file) {
  return OpenWith(name, GENERIC_READ, OPEN_EXISTING, file);
}

// OPEN_ALWAYS creates a missing file but keeps the bytes of an existing one; cutting them is left
// to TruncateFile.
int OpenForReplacing(const std::string& name, NativeFile& file, Links links) {
  return OpenWith(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, file, links);
}

// SetEndOfFile cuts at the file pointer, so the pointer has to go to the start first.
int TruncateFile(NativeFile file) {
  const LARGE_INTEGER start{};
  if (!::SetFilePointerEx(Handle(file), start, nullptr, FILE_BEGIN) ||
      !::SetEndOfFile(Handle(file))) {
    return LastError();
  }
  return 0;
}

// CREATE_NEW refuses an existing name in the same step that creates the file, so no other process
// can put one there in between.
int CreateNewFile(const std::string& name, NativeFile& file) {
  const int error = OpenWith(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, file);
  return error == ERROR_ALREADY_EXISTS ? ErrorFileExists : error;
}

// Without the replace flag an existing target stops the move and is reported as ErrorFileExists.
// Copying is not allowed by either flag value, so moving a file to another volume fails.
int RenameFile(const std::string& from, const std::string& to, bool replace) {
  if (::MoveFileExW(win32::Wide(from).c_str(), win32::Wide(to).c_str(),
                    replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
    return 0;
  }
  const int error = LastError();
  return error == ERROR_ALREADY_EXISTS ? ErrorFileExists : error;
}

int CreateUnnamedFile(const std::string&, NativeFile& file) {
  file = NoFile;
  return ErrorNotSupported;
}

int NameFile(NativeFile, const std::string&) { return ErrorNotSupported; }

int CreateScratchFile(const std::string& directory, NativeFile& file) {
  file = NoFile;
  static std::atomic<unsigned> made{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        JoinPath(directory, "~matkit-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                std::to_string(made++) + ".tmp");
    const HANDLE handle = ::CreateFileW(
        win32::Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file = reinterpret_cast<NativeFile>(handle);
      return 0;
    }
    const int error = LastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ErrorFileExists;
}

int RemoveFile(const std::string& name) {
  return ::DeleteFileW(win32::Wide(name).c_str()) ? 0 : LastError();
}

int MakeDirectory(const std::string& name) {
  if (::CreateDirectoryW(win32::Wide(name).c_str(), nullptr)) return 0;
  const int error = LastError();
  if (error != ERROR_ALREADY_EXISTS) return error;
  // A folder that is already there counts as made, so a repeated call succeeds; a file under that
  // name gives ErrorFileExists.
  return TypeOf(name) == EntryType::Directory ? 0 : ErrorFileExists;
}

int RemoveFolder(const std::string& name) {
  return ::RemoveDirectoryW(win32::Wide(name).c_str()) ? 0 : LastError();
}

EntryType TypeOf(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesW(win32::Wide(name).c_str());
  // Any failed lookup reads as Missing, a denied one as well as an absent name.
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryType::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::Directory : EntryType::File;
}

// Repeats ReadFile until `count` bytes are in or the file ends, and the end is no error: with 10
// bytes left and a count of 16 it returns 0 and `got` is 10. After an error `got` still tells how
// many bytes came in before it.
int ReadSome(NativeFile file, std::int64_t position, void* buffer, std::int32_t count,
             std::int32_t& got) {
  got = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (got < count) {
    OVERLAPPED overlapped = At(position + got);
    DWORD read = 0;
    if (!::ReadFile(Handle(file), bytes + got, static_cast<DWORD>(count - got), &read,
                    &overlapped)) {
      const int error = LastError();
      if (error == ERROR_HANDLE_EOF) break;
      return error;
    }
    if (read == 0) break;
    got += static_cast<std::int32_t>(read);
  }
  return 0;
}

int WriteAll(NativeFile file, std::int64_t position, const void* buffer, std::int32_t count,
             std::int32_t& written) {
  written = 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (written < count) {
    OVERLAPPED overlapped = At(position + written);
    DWORD done = 0;
    if (!::WriteFile(Handle(file), bytes + written, static_cast<DWORD>(count - written), &done,
                     &overlapped)) {
      return LastError();
    }
    // A write that takes nothing ends the loop instead of repeating for ever. The result is still
    // 0, so only `written` below `count` shows it.
    if (done == 0) break;
    written += static_cast<std::int32_t>(done);
  }
  return 0;
}

int CopyBetweenFiles(NativeFile, std::int64_t, NativeFile, std::int64_t, std::int32_t,
                     std::int32_t& copied) {
  copied = 0;
  return ErrorNotSupported;
}

int FileSize(NativeFile file, std::int64_t& size) {
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(Handle(file), &value)) return LastError();
  size = value.QuadPart;
  return 0;
}

int CloseFile(NativeFile file) { return ::CloseHandle(Handle(file)) ? 0 : LastError(); }

namespace {

// Volume and file index of a name; false when it cannot be looked at.
bool IdentityOf(const std::string& name, BY_HANDLE_FILE_INFORMATION& information) {
  // Access 0 asks for neither reading nor writing and every share mode is granted, so a file that
  // is open elsewhere can still be looked at. FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be
  // opened.
  const HANDLE handle = ::CreateFileW(win32::Wide(name).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, &information) != 0;
  ::CloseHandle(handle);
  return known;
}

}  // namespace

namespace {

std::wstring WideWorkingFolder() {
  std::wstring path(::GetCurrentDirectoryW(0, nullptr), L'\0');
  if (path.empty()) return path;
  path.resize(::GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data()));
  return path;
}

}  // namespace

std::string WorkingFolder() { return win32::FromWide(WideWorkingFolder()); }

std::size_t WorkingFolderDepth() {
  const std::wstring path = WideWorkingFolder();
  if (path.empty()) return 0;
  // Below the root: "C:\\" or "\\\\server\\share\\".
  std::size_t start = path.size() >= 2 && path[1] == L':' ? 2 : 0;
  if (start == 0 && path.rfind(L"\\\\", 0) == 0) {
    start = path.find(L'\\', 2);
    start = start == std::wstring::npos ? path.size() : path.find(L'\\', start + 1);
    if (start == std::wstring::npos) start = path.size();
  }
  std::size_t depth = 0;
  for (std::size_t i = std::max<std::size_t>(start, 1); i < path.size(); ++i) {
    if (path[i] != L'\\' && path[i] != L'/' && (path[i - 1] == L'\\' || path[i - 1] == L'/')) {
      ++depth;
    }
  }
  return depth;
}

bool StampOf(const std::string& name, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win32::Wide(name).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  // The high halves are widened before the shift, since shifting a 32-bit value by 32 is
  // undefined.
  stamp = {
      static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                data.ftLastWriteTime.dwLowDateTime),
      static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow)};
  return true;
}

EntryType TypeOf(const std::string& name, bool& taken, bool& plain) {
  const EntryType type = TypeOf(name);
  taken = type != EntryType::Missing || IsSymbolicLink(name);
  plain = type == EntryType::File;
  return type;
}

// Any reparse point counts, a junction as well as a symbolic link.
bool IsSymbolicLink(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesW(win32::Wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsSharedFolder(const std::string&) { return false; }

bool TimeIsAhead(std::int64_t time) {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  constexpr std::int64_t Day = std::int64_t{86400} * 10'000'000;  // in 100 ns
  const auto clock =
      static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
  return time > clock + Day;
}

void TakeRightsOf(const std::string&, const std::string&) {}

bool IdentityOf(const std::string& name, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!IdentityOf(name, information)) return false;
  identity = {information.dwVolumeSerialNumber,
              (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  return true;
}

// File indexes are unique only within one volume, so the serial number is compared too. Two hard
// links to one file count as the same; a name that cannot be looked at gives false.
bool IsSameFile(NativeFile file, const std::string& name) {
  BY_HANDLE_FILE_INFORMATION open{};
  BY_HANDLE_FILE_INFORMATION named{};
  return ::GetFileInformationByHandle(Handle(file), &open) && IdentityOf(name, named) &&
         open.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         open.nFileIndexHigh == named.nFileIndexHigh && open.nFileIndexLow == named.nFileIndexLow;
}

}  // namespace platform
