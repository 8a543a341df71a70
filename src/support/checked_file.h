// A file addressed in bytes whose every failure raises EInOutError.
//
// It keeps no buffer of its own: each read and write goes straight to the
// system, so after an error a file holds exactly what was written before.
// A file is bound to a name first and opened later; the name reaches the
// system whole.
//
// The stop rule. Many pieces are written (or copied) at once, but a write
// that stops part way fails as writing the pieces one at a time would have
// failed: stopped inside a piece, code 101 ("Disk full": the system took
// that piece only in part); stopped between two pieces, the system's own
// number for the piece it refused outright.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/byte_source.h"

namespace support {

class CheckedFile final : public ByteSource {
 public:
  CheckedFile() = default;
  explicit CheckedFile(std::string name) : Name_(std::move(name)), Bound_(true) {}
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  // A file still open when its owner is left (an error passing through)
  // is given back to the system; its content stays as written.
  ~CheckedFile() override;

  void Bind(std::string name);
  const std::string& Name() const { return Name_; }
  bool IsOpen() const { return File_ != platform::NoFile; }

  // Opens an existing file for reading, at position 0.
  void Open();
  // Opens the file for reading and writing, creating it when missing, at
  // position 0, and keeps others from it while it is open. Its content stays
  // until Truncate: the caller may look at what it would replace first.
  void OpenForReplacing(platform::Links links = platform::Links::Follow);
  // Creates a file that must not exist yet (code 80 when it does), for
  // reading and writing, at position 0, and keeps others from it.
  void CreateNew();
  // A new file without a name in `directory`, bound to the name it will be
  // given (code 50 where the system has no such files); Name gives it that
  // name, never over an existing file (code 80).
  void CreateUnnamed(const std::string& directory);
  void GiveName();
  // Gives it another name than the one it is bound to, as GiveName does.
  void GiveName(const std::string& name);
  // Cuts the open file to length 0, at position 0.
  void Truncate();
  // True when `name` leads to this open file, however it is spelled.
  bool IsSameFileAs(const std::string& name) const;
  // Reads exactly `count` bytes; fewer raises code 100.
  void ReadExact(void* buffer, std::int32_t count);
  // Reads up to `count` bytes and returns how many arrived.
  std::int32_t ReadUpTo(void* buffer, std::int32_t count);
  // Writes `count` bytes as one piece (the stop rule).
  void Write(const void* buffer, std::int32_t count);
  // Writes `count` bytes, pieces of `recordSize` bytes each (the stop rule).
  void WriteRecords(const void* buffer, std::int32_t count, std::int32_t recordSize);
  // Copies `count` bytes to `target` as a loop would that reads up to the
  // size of `buffer` (a piece) and writes what arrived, until `count` bytes are moved
  // or the file ends (the stop rule). The system copies between the files
  // in one go where it can; `buffer` carries the pieces where it cannot.
  // Returns the bytes moved, fewer than `count` only at the end of the file.
  std::int32_t CopyTo(CheckedFile& target, std::int32_t count, std::span<char> buffer);
  void Seek(std::int32_t position);
  std::int32_t Size();
  // The size whatever it is, and ReadUpTo from any position.
  std::int64_t Length() override;
  std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
  void Close();

 private:
  template <class Opening>
  void OpenBy(Opening opening);
  std::int32_t CopyInPieces(CheckedFile& target, std::int32_t count, std::int32_t done,
                            std::span<char> buffer);
  void RequireOpen() const;
  void RequireBound() const;

  std::string Name_;
  bool Bound_ = false;
  platform::NativeFile File_ = platform::NoFile;
  std::int64_t Position_ = 0;  // where the next read or write takes place
};

// The bytes of the file `name` where it holds at most `most`; none where it
// holds more. Raises what opening or reading it raises.
std::optional<std::vector<unsigned char>> ReadSmallFile(const std::string& name, std::int64_t most);

}  // namespace support
