#include "support/checked_file.h"

#include "support/checked_math.h"
#include "support/errors.h"

namespace corvane {

namespace {

void Check(int error) {
  if (error != 0) throw EInOutError(error);
}

}  // namespace

CheckedFile::~CheckedFile() {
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

void CheckedFile::Open() {
  RequireBound();
  if (IsOpen()) Close();
  Check(platform::OpenForReading(Name_, File_));
}

void CheckedFile::Create() {
  RequireBound();
  if (IsOpen()) Close();
  Check(platform::CreateForWriting(Name_, File_));
}

void CheckedFile::ReadExact(void* buffer, std::int32_t count) {
  if (ReadUpTo(buffer, count) != count) throw EInOutError(CodeReadBeyondEnd);
}

std::int32_t CheckedFile::ReadUpTo(void* buffer, std::int32_t count) {
  RequireOpen();
  std::int32_t got = 0;
  Check(platform::ReadSome(File_, buffer, count, got));
  return got;
}

void CheckedFile::Write(const void* buffer, std::int32_t count) {
  RequireOpen();
  std::int32_t written = 0;
  const int error = platform::WriteAll(File_, buffer, count, written);
  if (written < count && (written > 0 || error == 0)) throw EInOutError(CodeDiskFull);
  Check(error);
}

void CheckedFile::Seek(std::int32_t position) {
  RequireOpen();
  Check(platform::SeekTo(File_, position));
}

std::int32_t CheckedFile::Size() {
  RequireOpen();
  std::int64_t size = 0;
  Check(platform::FileSize(File_, size));
  return CheckedNarrow(size);
}

void CheckedFile::Close() {
  RequireOpen();
  const platform::NativeFile file = File_;
  File_ = platform::NoFile;
  Check(platform::CloseFile(file));
}

void CheckedFile::Erase() {
  RequireBound();
  Check(platform::EraseFile(Name_));
}

}  // namespace corvane
