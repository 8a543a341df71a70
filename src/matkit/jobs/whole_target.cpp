#include "matkit/jobs/whole_target.h"

#include <atomic>
#include <random>

#include "matkit/jobs/error_text.h"
#include "matkit/jobs/problem_codes.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "support/errors.h"

namespace matkit {

using support::CheckedFile;

namespace {

using Outcome = ConversionResult::Outcome;

// A name in the target's folder that no other file has, for the file being
// written: several conversions at once each take their own. It is short
// whatever the target's name, so that it fits wherever the target does.
std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> next{std::random_device{}()};
  return platform::DirectoryPart(target) + ".matkit-" + std::to_string(next++) + ".tmp";
}

// Tries names until one is free: `take` is called with each one and throws
// the EInOutError of a name that is taken.
template <class Take>
std::string TakeTemporaryName(const std::string& target, Take take) {
  for (int attempt = 0;; ++attempt) {
    std::string temporary = TemporaryNameFor(target);
    try {
      take(temporary);
      return temporary;
    } catch (const support::EInOutError& error) {
      if (error.Code() != platform::ErrorFileExists || attempt == 100) throw;
    }
  }
}

// A temporary file of a target while it stands: an interrupt (Ctrl+C,
// SIGTERM) removes it before the program ends. It is named (by `take`, as
// TakeTemporaryName calls it) and marked as one step no interrupt splits.
class Temporary {
 public:
  template <class Take>
  Temporary(const std::string& target, Take take)
      : Temporary(platform::InterruptsHeld(), target, take) {}
  ~Temporary() { platform::UnmarkTemporary(Mark_); }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  const std::string Name;

 private:
  // The section `held` stands until the name is taken and marked.
  template <class Take>
  Temporary(const platform::InterruptsHeld& /*held*/, const std::string& target, Take take)
      : Name(TakeTemporaryName(target, take)), Mark_(platform::MarkTemporary(Name)) {}

  int Mark_;
};

}  // namespace

std::optional<ConversionResult> CheckSourceAndTarget(
    const ConversionRequest& request, std::initializer_list<formats::FileKind> wanted,
    CheckedFile& source, support::ByteSource& bytes, const WholeTarget& target) {
  if (auto device = NamesDevice(request.Source)) return Failure(*device);
  source.Bind(request.Source);
  source.Open();
  if (auto other = formats::WrongKind(bytes, wanted)) return Failure(*other);
  return target.Refusal();
}

WholeTarget::WholeTarget(std::string name, bool force)
    : Name_(std::move(name)),
      Force_(force),
      // A link that leads nowhere is a name taken all the same.
      Existing_(platform::TypeOf(Name_, NameTaken_, Plain_)) {}

ConversionResult WholeTarget::Kept() const {
  return {Outcome::Kept,
          {codes::TargetExists, Name_ + " exists, kept (--force replaces it)"},
          {},
          {},
          {}};
}

std::optional<ConversionResult> WholeTarget::Refusal() const {
  if (Existing_ == platform::EntryType::Directory)
    return Failure({codes::TargetIsFolder, Name_ + " is a folder"});
  if (Existing_ == platform::EntryType::File && !Plain_) {
    return Failure({codes::TargetNotAFile,
                    Name_ + " is no file (a device, pipe or socket): only files are written"});
  }
  if (NameTaken_ && !Force_) return Kept();
  return std::nullopt;
}

std::optional<ConversionResult> WholeTarget::SameAs(const CheckedFile& source) const {
  if (Existing_ == platform::EntryType::File && source.IsSameFileAs(Name_)) {
    return Failure({codes::TargetIsSource, "the target " + Name_ + " is the source itself"});
  }
  return std::nullopt;
}

// The bytes go to a file without a name, so that nothing of them is ever
// seen under any name until they are all there: a failure, an interrupt or a
// kill while they are written leaves nothing behind. A new target is then
// given its name; an existing one is replaced in one step by a rename, from a
// temporary name the file gets only just before. Where the system has no
// such files, the file is written under the temporary name.
ConversionResult WholeTarget::Write(const std::vector<unsigned char>& bytes) const {
  return Write([&](CheckedFile& file) {
    file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  });
}

ConversionResult WholeTarget::Write(const Fill& fill) const {
  try {
    return WriteWhole(fill);
  } catch (const support::EInOutError& error) {
    // The system's refusal, naming the file it refused.
    return Failure({ProblemCode::IoError, "cannot write " + Name_ + ": " + ErrorText(error)});
  }
}

ConversionResult WholeTarget::WriteWhole(const Fill& fill) const {
  CheckedFile file(Name_);
  try {
    file.CreateUnnamed(platform::DirectoryPart(Name_));
  } catch (const support::EInOutError& error) {
    if (error.Code() == platform::ErrorNotSupported) return WriteUnderTemporaryName(fill);
    throw;
  }
  fill(file);
  if (!NameTaken_) {
    try {
      file.GiveName();
      file.Close();
      return Converted();
    } catch (const support::EInOutError& error) {
      // A file that appeared meanwhile is kept, unless forced: then it is
      // replaced as one there from the start would be.
      if (error.Code() != platform::ErrorFileExists) throw;
      if (!Force_) return Kept();
    }
  }
  const Temporary temporary(Name_, [&](const std::string& name) { file.GiveName(name); });
  file.Close();
  return RenameIntoPlace(temporary.Name);
}

ConversionResult WholeTarget::WriteUnderTemporaryName(const Fill& fill) const {
  CheckedFile file;
  const Temporary temporary(Name_, [&](const std::string& name) {
    file.Bind(name);
    file.CreateNew();
  });
  try {
    fill(file);
    file.Close();
  } catch (const support::Exception&) {
    if (file.IsOpen()) file.Close();
    platform::RemoveFile(temporary.Name);
    throw;
  }
  return RenameIntoPlace(temporary.Name);
}

// A new target is never put over a file that appeared in the meantime,
// unless forced.
ConversionResult WholeTarget::RenameIntoPlace(const std::string& temporary) const {
  platform::TakeRightsOf(Name_, temporary);
  const int error = platform::RenameFile(temporary, Name_, Force_);
  if (error == 0) return Converted();
  platform::RemoveFile(temporary);
  if (error == platform::ErrorFileExists) return Kept();
  return Failure({ProblemCode::IoError, Name_ + ": " + ErrorText(error)});
}

}  // namespace matkit
