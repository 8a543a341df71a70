// The targets of matkit's conversions: a new file is written whole or not
// at all. It is written without a name (or under a temporary one in its own
// folder) and given its name once every byte is there, so a failure never
// leaves a part of a file behind and never changes an existing one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/file_kind.h"
#include "matkit/jobs/conversion_result.h"
#include "matkit/jobs/device_names.h"
#include "platform/files.h"
#include "support/checked_file.h"

namespace matkit {

class WholeTarget;

// What every conversion checks first, in this order: the source's name, the
// source opened (into `source`) and of the kind wanted, read through `bytes`
// (a read ahead of `source`), the target free to be written. The refusal
// where one fails.
std::optional<ConversionResult> CheckSourceAndTarget(
    const ConversionRequest& request, std::initializer_list<formats::FileKind> wanted,
    support::CheckedFile& source, support::ByteSource& bytes, const WholeTarget& target);

class WholeTarget {
 public:
  // `force`: an existing file of that name is replaced.
  WholeTarget(std::string name, bool force);

  // Why the target cannot be written, known before any work is done:
  // a folder, a device, a pipe or a socket of that name (never replaced:
  // only files are written), or an existing file without `force`.
  std::optional<ConversionResult> Refusal() const;
  // Why `source` (open) must not be converted into the target: it is the
  // target itself, under another name.
  std::optional<ConversionResult> SameAs(const support::CheckedFile& source) const;
  // Whether a file (not a folder) of that name was there when looked at.
  bool ReplacesFile() const { return Existing_ == platform::EntryType::File; }
  // Writes the file; Converted, Kept when a file of that name appeared in
  // the meantime (without `force`), or Failed. Raises EInOutError.
  ConversionResult Write(const std::vector<unsigned char>& bytes) const;
  // The same, the bytes written by `fill` into the open file, from its start.
  using Fill = std::function<void(support::CheckedFile& file)>;
  ConversionResult Write(const Fill& fill) const;

 private:
  ConversionResult WriteWhole(const Fill& fill) const;
  ConversionResult WriteUnderTemporaryName(const Fill& fill) const;
  ConversionResult RenameIntoPlace(const std::string& temporary) const;
  ConversionResult Kept() const;

  std::string Name_;
  bool Force_;
  bool NameTaken_ = false;  // a file, folder or link of that name is there
  bool Plain_ = false;      // what is there is a plain file (set with Existing_)
  platform::EntryType Existing_;
};

}  // namespace matkit
