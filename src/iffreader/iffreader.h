// IffReader: walks the entries of an IFF file one by one.
//
// Layout understood (lengths big-endian, signed 32-bit):
//
//   offset  width  field
//   ------  -----  -----------------------------------------------
//   FORM    0      4  "FORM"
//           4      4  length
//           8      4  type: reported as the entry's ID; the walk then
//                     goes on with the first entry inside the FORM
//   chunk   0      4  identifier (any other four bytes)
//           4      4  length of the data, odd lengths padded to even
//           8      n  data: skipped whole by the walk
//
// The walk is flat and in file order, and a FORM's length bounds nothing.
// An identifier whose first byte is NUL (the rest may be anything), or
// fewer than four bytes left, end the walk. A chunk whose length has its top bit set is reported
// with its negative Size and ends the walk too, so a walk never loops.
//
// The module holds MaxIffFiles slots, handles 1..MaxIffFiles. A slot binds a
// file name to a read cursor. A walk opens its file at its first step and
// keeps it open until the walk ends (a step returns false) or IffClose; it
// reads the file ahead in pieces and takes the entry headers from them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "iffreader/chunk_info.h"
#include "iffreader/walk_step.h"
#include "support/byte_source.h"

namespace iffreader {

inline constexpr int MaxIffFiles = 32;

// An identifier as text: its bytes up to the first NUL, at most four.
std::string ChunkIdText(const ChunkId& id);

// Start-up: every slot free, every cursor 0, no name bound.
void IffInit();

std::int32_t IffOpen(const std::string& fileName);
void IffClose(std::int32_t handle);
bool IffRewind(std::int32_t handle);
bool IffNextChunk(std::int32_t handle, ChunkInfo& info);
bool IffFindChunk(std::int32_t handle, ChunkInfo& info, const ChunkId& id);
// IffNextChunk until an entry of one of `ids` or the end of the walk: the
// entries between are walked as IffNextChunk walks them, in one call.
bool IffNextChunkOf(std::int32_t handle, ChunkInfo& info, std::span<const ChunkId> ids);

// Walks bytes (a file already open, or bytes in memory) from their start, as
// IffRewind and IffNextChunk would on a slot bound to such a file, and hands
// each entry to `visit` until it returns false or the walk ends. Raises what
// such a walk would raise; the entries before the error have been handed
// over. Uses no slot, so walks of different files may run at once.
template <class Visit>
void IffWalk(support::ByteSource& bytes, Visit&& visit) {
  walk::HeaderReader headers;
  walk::WalkPosition position;
  ChunkInfo info;
  while (walk::WalkStep(bytes, headers, position, info)) {
    if (!visit(static_cast<const ChunkInfo&>(info))) return;
    if (!walk::WalkRun(headers, position, info, visit)) return;
  }
}

// True when a walk of the bytes (IffWalk) meets an entry of that identifier.
bool IffHoldsChunk(support::ByteSource& bytes, const ChunkId& id);

// Reads up to `count` bytes of the named file at `position` into `buffer`
// and returns how many arrived. `count` is held to 0..`buffer`'s size.
std::int32_t IffReadBlock(const std::string& fileName, std::int32_t position,
                          std::span<char> buffer, std::int32_t count);

}  // namespace iffreader
