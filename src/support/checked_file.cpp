#include "support/checked_file.h"

#include <algorithm>
#include <array>

#include "support/checked_math.h"
#include "support/errors.h"

namespace support {

namespace {

void Check(int error) {
  if (error != 0) throw EInOutError(error);
}

// The stop rule (checked_file.h) for a transfer that stopped after `done`
// bytes with `error`, in pieces of `pieceSize`.
void CheckStop(int error, std::int32_t done, std::int32_t pieceSize) {
  // With pieces of 512, a stop at 1000 bytes is 488 into the second piece and raises 101 with
  // `error` as its cause; a stop at 1024 raises `error` itself, or 101 if there is none.
  if (done % pieceSize != 0 || error == 0) throw EInOutError(CodeDiskFull, error);
  Check(error);
}

}  // namespace

CheckedFile::~CheckedFile() {
  // The result is dropped: an exception leaving a destructor would end the program.
  if (IsOpen()) platform::CloseFile(File_);
}

void CheckedFile::Bind(std::string name) {
  Name_ = std::move(name);
  Bound_ = true;
}

void CheckedFile::RequireOpen() const {
  if (!IsOpen()) throw EInOutError(CodeFileNotOpen);
}

void CheckedFile::RequireBound() const {
  if (!Bound_) throw EInOutError(CodeFileNotAssigned);
}

// Every way of opening: a bound name, an open file closed first, position 0.
template <class Opening>
void CheckedFile::OpenBy(Opening opening) {
  RequireBound();
  if (IsOpen()) Close();
  Check(opening(File_));
  Position_ = 0;
}

void CheckedFile::Open() {
  OpenBy([&](platform::NativeFile& file) { return platform::OpenForReading(Name_, file); });
}

void CheckedFile::OpenForReplacing(platform::Links links) {
  OpenBy(
      [&](platform::NativeFile& file) { return platform::OpenForReplacing(Name_, file, links); });
}

void CheckedFile::CreateNew() {
  OpenBy([&](platform::NativeFile& file) { return platform::CreateNewFile(Name_, file); });
}

void CheckedFile::CreateUnnamed(const std::string& directory) {
  OpenBy([&](platform::NativeFile& file) { return platform::CreateUnnamedFile(directory, file); });
}

void CheckedFile::GiveName() { GiveName(Name_); }

// Name_ is left alone, so Name() still gives the bound name afterwards.
void CheckedFile::GiveName(const std::string& name) {
  RequireOpen();
  Check(platform::NameFile(File_, name));
}

void CheckedFile::Truncate() {
  RequireOpen();
  Check(platform::TruncateFile(File_));
  Position_ = 0;
}

bool CheckedFile::IsSameFileAs(const std::string& name) const {
  RequireOpen();
  return platform::IsSameFile(File_, name);
}

void CheckedFile::ReadExact(void* buffer, std::int32_t count) {
  // When this raises, the bytes that did arrive are in the buffer and the position is past them.
  if (ReadUpTo(buffer, count) != count) throw EInOutError(CodeReadBeyondEnd);
}

std::int32_t CheckedFile::ReadUpTo(void* buffer, std::int32_t count) {
  RequireOpen();
  std::int32_t got = 0;
  Check(platform::ReadSome(File_, Position_, buffer, count, got));
  Position_ += got;
  return got;
}

void CheckedFile::Write(const void* buffer, std::int32_t count) {
  // As one record of the whole size, a stop after the first byte is inside the piece and raises
  // 101.
  WriteRecords(buffer, count, count);
}

void CheckedFile::WriteRecords(const void* buffer, std::int32_t count, std::int32_t recordSize) {
  RequireOpen();
  std::int32_t written = 0;
  const int error = platform::WriteAll(File_, Position_, buffer, count, written);
  Position_ += written;
  if (written != count) CheckStop(error, written, recordSize);
}

std::int32_t CheckedFile::CopyTo(CheckedFile& target, std::int32_t count, std::span<char> buffer) {
  RequireOpen();
  target.RequireOpen();
  const auto pieceSize = static_cast<std::int32_t>(buffer.size());
  std::int32_t copied = 0;
  const int error =
      platform::CopyBetweenFiles(File_, Position_, target.File_, target.Position_, count, copied);
  // Both positions move before the error is looked at, so CopyInPieces goes on exactly where the
  // system's copy stopped.
  Position_ += copied;
  target.Position_ += copied;
  if (error == platform::ErrorNotSupported) return CopyInPieces(target, count, copied, buffer);
  // Copied short of `count` without an error: the source has ended.
  if (error != 0) CheckStop(error, copied, pieceSize);
  return copied;
}

// The copy loop itself, from `done` bytes on, with the pieces where a loop
// from the start would have cut them.
std::int32_t CheckedFile::CopyInPieces(CheckedFile& target, std::int32_t count, std::int32_t done,
                                       std::span<char> buffer) {
  const auto pieceSize = static_cast<std::int32_t>(buffer.size());
  while (done < count) {
    // Reads at most to the next piece boundary: with pieces of 4096 and 5000 done, 904 lie in the
    // second piece, so up to 3192 are read, reaching 8192.
    const std::int32_t got =
        ReadUpTo(buffer.data(), std::min(count - done, pieceSize - done % pieceSize));
    std::int32_t written = 0;
    const int error =
        platform::WriteAll(target.File_, target.Position_, buffer.data(), got, written);
    target.Position_ += written;
    if (written != got) CheckStop(error, done + written, pieceSize);
    if (got == 0) break;
    done += got;
  }
  return done;
}

void CheckedFile::Seek(std::int32_t position) {
  RequireOpen();
  if (position < 0) throw EInOutError(CodeNegativeSeek);
  Position_ = position;
}

std::int32_t CheckedFile::ReadAt(std::int64_t position, void* buffer, std::int32_t count) {
  RequireOpen();
  if (position < 0) throw EInOutError(CodeNegativeSeek);
  // Moves the one position the file has: a later ReadUpTo or Write continues after these bytes.
  Position_ = position;
  return ReadUpTo(buffer, count);
}

// A file of 3 GiB raises EIntOverflow here, while Length reports it.
std::int32_t CheckedFile::Size() { return CheckedNarrow(Length()); }

std::int64_t CheckedFile::Length() {
  RequireOpen();
  std::int64_t size = 0;
  Check(platform::FileSize(File_, size));
  return size;
}

void CheckedFile::Close() {
  RequireOpen();
  const platform::NativeFile file = File_;
  // Cleared before the check: if closing fails, the object still counts as closed and the
  // destructor does not close the handle again.
  File_ = platform::NoFile;
  Check(platform::CloseFile(file));
}

std::optional<std::vector<unsigned char>> ReadSmallFile(const std::string& name,
                                                        std::int64_t most) {
  CheckedFile file(name);
  file.Open();
  // A first read tells most files whole, without asking the system for their
  // length: a pack's small files cost a call fewer each.
  std::array<unsigned char, 16384> piece;
  const auto asked = static_cast<std::int32_t>(std::min<std::int64_t>(most + 1, piece.size()));
  const std::int32_t got = file.ReadAt(0, piece.data(), asked);
  if (got < asked) return std::vector<unsigned char>(piece.begin(), piece.begin() + got);
  const std::int64_t length = file.Length();
  if (length > most) return std::nullopt;
  std::vector<unsigned char> bytes(piece.begin(), piece.begin() + got);
  if (length > got) {  // (a file cut meanwhile is as far as read)
    bytes.resize(static_cast<std::size_t>(length));
    const std::int32_t rest =
        file.ReadAt(got, bytes.data() + got, static_cast<std::int32_t>(length - got));
    bytes.resize(static_cast<std::size_t>(got) + static_cast<std::size_t>(rest));
  }
  return bytes;
}

}  // namespace support
