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

// A walk reads its file in pieces of this size and takes the entry headers
// from the piece, instead of one read of the system per entry.
constexpr std::int32_t PieceSize = 65'536;
constexpr std::int32_t EntryHeaderSize = 12;

constexpr ChunkId FormTag = MakeChunkId("FORM");

// The entry headers of one open file, read ahead. The piece is valid only
// while the file that filled it stays open: Forget it when the file closes.
class HeaderReader {
 public:
  void Forget() {
    Length_ = 0;
    ReachesEnd_ = false;
  }

  // Up to twelve bytes at `position`, as one read of the file there would give
  // them; the piece is read anew when it does not hold them. `header` points
  // at them: into the piece, or into `tail` near the end of the file.
  std::int32_t HeaderAt(ByteSource& file, std::int32_t position,
                        unsigned char (&tail)[EntryHeaderSize], const unsigned char*& header) {
    const std::int64_t pieceEnd = std::int64_t{Start_} + Length_;
    const bool inPiece = position >= Start_;
    if (inPiece && position + std::int64_t{EntryHeaderSize} <= pieceEnd) {
      header = Piece_.get() + (position - Start_);
      return EntryHeaderSize;
    }
    if (!(inPiece && ReachesEnd_ && position <= pieceEnd)) {
      // Not cleared: only bytes read into it are ever looked at.
      if (!Piece_) Piece_ = std::make_unique_for_overwrite<unsigned char[]>(PieceSize);
      Start_ = position;
      Length_ = file.ReadAt(position, Piece_.get(), PieceSize);
      ReachesEnd_ = Length_ < PieceSize;
    }
    const auto got = static_cast<std::int32_t>(
        std::min<std::int64_t>(EntryHeaderSize, std::int64_t{Start_} + Length_ - position));
    std::memcpy(tail, Piece_.get() + (position - Start_), static_cast<std::size_t>(got));
    header = tail;
    return got;
  }

 private:
  std::unique_ptr<unsigned char[]> Piece_;
  std::int32_t Start_ = 0;
  std::int32_t Length_ = 0;
  bool ReachesEnd_ = false;  // the piece holds everything up to the end of the file
};

// Where a walk stands in its file.
struct WalkPosition {
  std::int32_t Cursor = 0;
  bool Ended = false;  // a negative chunk length stopped the walk
};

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

// Odd positive lengths are padded to even; a negative one stays as it is.
std::int32_t MadeEven(std::int32_t length) {
  return length % 2 == 1 ? CheckedAdd(length, 1) : length;
}

ChunkId ToChunkId(const unsigned char* bytes) {
  ChunkId id;
  std::memcpy(id.data(), bytes, id.size());
  return id;
}

// One step of a walk over an open file: the entry at the cursor into `info`,
// the cursor past its header (a FORM) or its data (a chunk). False at the
// end of the walk; `info` and the position are then left as IffNextChunk
// describes. An error leaves both as they were.
[[gnu::always_inline]] inline bool WalkStep(ByteSource& file, HeaderReader& headers,
                                            WalkPosition& walk, ChunkInfo& info) {
  if (walk.Ended) return false;
  std::int32_t pos = walk.Cursor;
  ChunkInfo working{ChunkId{}, 0, 0, info.HeaderSize};
  bool ended = false;

  // The whole entry header at once; what arrived decides as reading its
  // fields one after the other would.
  unsigned char tail[EntryHeaderSize];
  const unsigned char* header = nullptr;
  const std::int32_t got = headers.HeaderAt(file, pos, tail, header);
  if (got < 4) return false;
  bool result = true;
  working.Offset = pos;
  pos = CheckedAdd(pos, 4);

  if (SameId(ToChunkId(header), FormTag)) {
    if (got < 8) throw EInOutError(CodeReadBeyondEnd);
    working.Size = MadeEven(GetBigEndian32(header + 4));
    std::memcpy(working.ID.data(), header + 8, static_cast<std::size_t>(got - 8));
    if (got < 12) {
      throw EIffReader_ErrorInForm(platform::TextFromFile(ChunkIdText(working.ID)),
                                   FormatHex(working.Offset));
    }
    working.HeaderSize = 12;
    pos = CheckedAdd(pos, 8);
  } else {
    working.ID = ToChunkId(header);
    if (header[0] == '\0') {
      result = false;
    } else {
      if (got < 8) {
        throw EIffReader_ErrorInChunk(platform::TextFromFile(ChunkIdText(working.ID)),
                                      FormatHex(working.Offset));
      }
      working.Size = MadeEven(GetBigEndian32(header + 4));
      working.HeaderSize = 8;
      if (working.Size < 0) {
        ended = true;
      } else {
        pos = CheckedAdd(pos, CheckedAdd(working.Size, 4));
      }
    }
  }

  info = working;
  walk.Cursor = pos;
  walk.Ended = ended;
  return result;
}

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
  slot.Walk = {};
  return true;
}

bool IffNextChunk(std::int32_t handle, ChunkInfo& info) {
  IffFileSlot& slot = SlotOf(handle);
  if (slot.Walk.Ended) return false;
  const bool result = WalkStep(SlotFile(slot), slot.Headers, slot.Walk, info);
  if (!result || slot.Walk.Ended) CloseSlotFile(slot);
  return result;
}

bool IffFindChunk(std::int32_t handle, ChunkInfo& info, const ChunkId& id) {
  while (IffNextChunk(handle, info)) {
    if (SameId(info.ID, id)) return true;
  }
  info.Offset = -1;
  info.Size = -1;
  return false;
}

void IffWalk(ByteSource& file, const std::function<bool(const ChunkInfo&)>& visit) {
  HeaderReader headers;
  WalkPosition walk;
  ChunkInfo info;
  while (WalkStep(file, headers, walk, info)) {
    if (!visit(info)) return;
  }
}

bool IffHoldsChunk(ByteSource& file, const ChunkId& id) {
  bool found = false;
  IffWalk(file, [&](const ChunkInfo& info) {
    found = SameId(info.ID, id);
    return !found;
  });
  return found;
}

std::int32_t IffReadBlock(const std::string& fileName, std::int32_t position,
                          std::span<char> buffer, std::int32_t count) {
  const auto capacity = static_cast<std::int32_t>(std::min<std::size_t>(buffer.size(), INT32_MAX));
  count = std::clamp(count, std::int32_t{0}, capacity);
  CheckedFile file(fileName);
  file.Open();
  file.Seek(position);
  const std::int32_t got = file.ReadUpTo(buffer.data(), count);
  file.Close();
  return got;
}

}  // namespace iffreader
