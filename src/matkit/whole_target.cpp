#include "matkit/whole_target.h"

#include <atomic>
#include <random>

#include "platform/paths.h"
#include "support/errors.h"

namespace matkit {

using support::CheckedFile;

namespace {

using Outcome = ConversionResult::Outcome;

// A name in the target's folder that no other file has, for the file being
// written: several conversions at once each take their own.
std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> next{std::random_device{}()};
  const std::string folder = platform::DirectoryPart(target);
  return folder + "." + target.substr(folder.size()) + "." + std::to_string(next++) + ".tmp";
}

}  // namespace

WholeTarget::WholeTarget(std::string name, bool force)
    : Name_(std::move(name)), Force_(force), Existing_(platform::TypeOf(Name_)) {}

ConversionResult WholeTarget::Kept() const {
  return {Outcome::Kept,
          {ProblemCode::TargetExists, Name_ + " exists, kept (--force replaces it)"},
          {}};
}

std::optional<ConversionResult> WholeTarget::Refusal() const {
  if (Existing_ == platform::EntryType::Directory)
    return Failure({ProblemCode::TargetIsFolder, Name_ + " is a folder"});
  if (Existing_ == platform::EntryType::File && !Force_) return Kept();
  return std::nullopt;
}

std::optional<ConversionResult> WholeTarget::SameAs(const CheckedFile& source) const {
  if (Existing_ == platform::EntryType::File && source.IsSameFileAs(Name_)) {
    return Failure({ProblemCode::TargetIsSource, "the target " + Name_ + " is the source itself"});
  }
  return std::nullopt;
}

ConversionResult WholeTarget::Write(const std::vector<unsigned char>& bytes) const {
  // An existing target is replaced in one step by a rename; a new one needs none.
  if (Existing_ == platform::EntryType::Missing) {
    if (std::optional<ConversionResult> written = WriteUnnamed(bytes)) return *written;
  }
  return WriteInPlace(bytes);
}

// Writes the bytes to a file without a name and gives it the target's name
// once they are all there: a failure leaves nothing to clean up. Nothing
// where the system has no such files.
std::optional<ConversionResult> WholeTarget::WriteUnnamed(
    const std::vector<unsigned char>& bytes) const {
  CheckedFile file(Name_);
  try {
    file.CreateUnnamed(platform::DirectoryPart(Name_));
  } catch (const support::EInOutError& error) {
    if (error.Code() == platform::ErrorNotSupported) return std::nullopt;
    throw;
  }
  file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  try {
    file.GiveName();
  } catch (const support::EInOutError& error) {
    if (error.Code() == platform::ErrorFileExists) return Kept();
    throw;
  }
  file.Close();
  return Converted();
}

// Writes the bytes under a temporary name and renames them into place.
ConversionResult WholeTarget::WriteInPlace(const std::vector<unsigned char>& bytes) const {
  std::string temporary;
  CheckedFile file;
  for (int attempt = 0; !file.IsOpen(); ++attempt) {
    temporary = TemporaryNameFor(Name_);
    file.Bind(temporary);
    try {
      file.CreateNew();
    } catch (const support::EInOutError& error) {
      if (error.Code() != platform::ErrorFileExists || attempt == 100) throw;
    }
  }
  try {
    file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    file.Close();
  } catch (const support::Exception&) {
    if (file.IsOpen()) file.Close();
    platform::RemoveFile(temporary);
    throw;
  }
  const int error = platform::RenameFile(temporary, Name_, Force_);
  if (error == 0) return Converted();
  platform::RemoveFile(temporary);
  if (error == platform::ErrorFileExists) return Kept();
  return Failure({ProblemCode::IoError, Name_ + ": " + support::InOutErrorMessage(error)});
}

}  // namespace matkit
