/*
 * Runs resumable walks over IFF files, each held in a slot of a shared table and reached by its
 * handle, and also reads blocks of a file without a slot. IffOpen only binds a name; the first
 * step opens the file, WalkStep moves the cursor, and the file is closed again when the walk ends.
 * Header bytes come from a piece read ahead, which must be dropped whenever its file closes.
 * IffWalk callers bring their own source and leave the slots alone.
 */
#include "iffreader/iffreader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/text.h"
#include "support/byte_order.h"
#include "support/checked_file.h"
#include "support/checked_math.h"
#include "support/errors.h"
#include "support/number_format.h"

namespace iffreader {

using namespace support;

namespace {

using walk::HeaderReader;
using walk::WalkPosition;
using walk::WalkStep;

struct IffFileSlot {
  std::string FileName;
  bool Bound = false;  // a name has been given to the slot at least once
  bool Free = true;
  WalkPosition Walk;
  // Open from the first step of a walk until its end or IffClose.
  std::optional<CheckedFile> File;
  HeaderReader Headers;
};

std::array<IffFileSlot, MaxIffFiles> Slots;

IffFileSlot& SlotOf(std::int32_t handle) {
  if (handle < 1 || handle > MaxIffFiles) throw ERangeError();
  return Slots[static_cast<std::size_t>(handle - 1)];
}

// File and piece go together: HeaderReader does not know which file filled its piece, and would
// answer for the next file with the old one's headers.
void CloseSlotFile(IffFileSlot& slot) {
  slot.File.reset();
  slot.Headers.Forget();
}

// Opens the slot's file where the walk does not hold it open yet: a missing
// file, or a slot never bound, fails here as it would on every step.
CheckedFile& SlotFile(IffFileSlot& slot) {
  if (!slot.File || !slot.File->IsOpen()) {
    CloseSlotFile(slot);
    slot.File.emplace();
    if (slot.Bound) slot.File->Bind(slot.FileName);
    slot.File->Open();
  }
  return *slot.File;
}

}  // namespace

namespace walk {

std::int32_t HeaderReader::HeaderNearEnd(ByteSource& file, std::int32_t position,
                                         unsigned char (&tail)[EntryHeaderSize],
                                         const unsigned char*& header) {
  // A piece that reaches the end of the file already holds all there is after `position`, so only
  // other positions cause a read. A position equal to PieceEnd() gives 0 bytes, which ends the
  // walk.
  if (!(position >= Start_ && ReachesEnd_ && position <= PieceEnd())) {
    // Not cleared: only bytes read into it are ever looked at.
    if (!Piece_) Piece_ = std::make_unique_for_overwrite<unsigned char[]>(PieceSize);
    Start_ = position;
    Length_ = file.ReadAt(position, Piece_.get(), PieceSize);
    ReachesEnd_ = Length_ < PieceSize;
    // For a piece of 100 bytes this is 89: positions 0 to 88 have twelve bytes after them, while
    // position 96 takes the path below and gets 4. The max keeps a piece shorter than a header
    // from wrapping to a huge unsigned count.
    Whole_ = static_cast<std::uint32_t>(std::max(Length_ - EntryHeaderSize + 1, 0));
    if (position + std::int64_t{EntryHeaderSize} <= PieceEnd()) {
      header = Piece_.get();
      return EntryHeaderSize;
    }
  }
  const auto got =
      static_cast<std::int32_t>(std::min<std::int64_t>(EntryHeaderSize, PieceEnd() - position));
  std::memcpy(tail, Piece_.get() + (position - Start_), static_cast<std::size_t>(got));
  header = tail;
  return got;
}

void ReadBeyondEnd() { throw EInOutError(CodeReadBeyondEnd); }

void ErrorInForm(const ChunkId& id, std::int32_t offset) {
  throw EIffReader_ErrorInForm(platform::TextFromFile(ChunkIdText(id)), FormatHex(offset));
}

void ErrorInChunk(const ChunkId& id, std::int32_t offset) {
  throw EIffReader_ErrorInChunk(platform::TextFromFile(ChunkIdText(id)), FormatHex(offset));
}

}  // namespace walk

// WalkStep zero-fills an identifier before copying, so a FORM cut off two bytes into the type
// "BITM" is named "BI" in the error.
std::string ChunkIdText(const ChunkId& id) {
  const auto end = std::find(id.begin(), id.end(), '\0');
  return std::string(id.begin(), end);
}

void IffInit() {
  for (IffFileSlot& slot : Slots) {
    CloseSlotFile(slot);
    slot.FileName.clear();
    slot.Bound = false;
    slot.Free = true;
    slot.Walk = {};
  }
}

// Takes the lowest free slot; index 0 becomes handle 1. The file is not touched here, so a missing
// one shows only at the first step.
std::int32_t IffOpen(const std::string& fileName) {
  for (std::size_t index = 0; index < Slots.size(); ++index) {
    IffFileSlot& slot = Slots[index];
    if (!slot.Free) continue;
    CloseSlotFile(slot);
    slot.FileName = fileName;
    slot.Bound = true;
    slot.Free = false;
    slot.Walk = {};
    return static_cast<std::int32_t>(index + 1);
  }
  throw EIffReader_NoFreeFileHandles(fileName);
}

void IffClose(std::int32_t handle) {
  IffFileSlot& slot = SlotOf(handle);
  slot.Free = true;
  slot.Walk = {};
  CloseSlotFile(slot);
}

bool IffRewind(std::int32_t handle) {
  IffFileSlot& slot = SlotOf(handle);
  // Clears Ended as well as the cursor, so a finished walk can start again. A file still open
  // stays open, along with its piece.
  slot.Walk = {};
  return true;
}

bool IffNextChunk(std::int32_t handle, ChunkInfo& info) {
  IffFileSlot& slot = SlotOf(handle);
  // An entry with a negative length is itself returned with true; the call after it stops here,
  // before SlotFile would reopen the file.
  if (slot.Walk.Ended) return false;
  const bool result = WalkStep(SlotFile(slot), slot.Headers, slot.Walk, info);
  if (!result || slot.Walk.Ended) CloseSlotFile(slot);
  return result;
}

bool IffNextChunkOf(std::int32_t handle, ChunkInfo& info, std::span<const ChunkId> ids) {
  IffFileSlot& slot = SlotOf(handle);
  if (slot.Walk.Ended) return false;
  ByteSource& file = SlotFile(slot);
  // The position in a local for the walk, and in the slot again however
  // the walk stops (a step that fails leaves it as it was).
  WalkPosition walk = slot.Walk;
  struct Kept {
    IffFileSlot& Slot;
    const WalkPosition& Walk;
    ~Kept() { Slot.Walk = Walk; }
  } kept{slot, walk};
  const auto sought = [&](const ChunkId& id) {
    return std::any_of(ids.begin(), ids.end(), [&](const ChunkId& one) { return SameId(one, id); });
  };
  bool result = false;
  while ((result = WalkStep(file, slot.Headers, walk, info)) && !sought(info.ID)) {
  }
  if (!result || walk.Ended) CloseSlotFile(slot);
  return result;
}

// Searches onward from the cursor, so repeated calls find successive entries and an earlier one
// needs IffRewind first. On a miss only Offset and Size are set to -1; the other fields keep what
// the walk left in them.
bool IffFindChunk(std::int32_t handle, ChunkInfo& info, const ChunkId& id) {
  if (IffNextChunkOf(handle, info, {&id, 1})) return true;
  info.Offset = -1;
  info.Size = -1;
  return false;
}

bool IffHoldsChunk(ByteSource& file, const ChunkId& id) {
  bool found = false;
  IffWalk(file, [&](const ChunkInfo& info) {
    // Overwritten at each entry, but the walk stops at the first match, so the last value is the
    // answer.
    found = SameId(info.ID, id);
    return !found;
  });
  return found;
}

std::int32_t IffReadBlock(const std::string& fileName, std::int32_t position,
                          std::span<char> buffer, std::int32_t count) {
  const auto capacity = static_cast<std::int32_t>(std::min<std::size_t>(buffer.size(), INT32_MAX));
  // With a buffer of 100 bytes, a count of 150 becomes 100 and a negative count becomes 0.
  count = std::clamp(count, std::int32_t{0}, capacity);
  CheckedFile file(fileName);
  file.Open();
  file.Seek(position);
  const std::int32_t got = file.ReadUpTo(buffer.data(), count);
  file.Close();
  return got;
}

}  // namespace iffreader
