// The identifiers of the entries a MAT file holds (see convert_file.h and
// mat_description.h for what each one means).
#pragma once

#include "iffreader/iffreader.h"

namespace iffreader::mat_layout {

inline constexpr ChunkId Bitm = MakeChunkId("BITM");
inline constexpr ChunkId Pal = MakeChunkId("PAL ");
inline constexpr ChunkId Name = MakeChunkId("NAME");
inline constexpr ChunkId Cmap = MakeChunkId("CMAP");
inline constexpr ChunkId Pxls = MakeChunkId("PXLS");
inline constexpr ChunkId Info = MakeChunkId("INFO");

}  // namespace iffreader::mat_layout
