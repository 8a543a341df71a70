// The palette of a BMP file from the red, green, blue triplets of an IFF
// palette entry.
#pragma once

#include "corvane/layers.h"
#include "iffreader/iffreader.h"
#include "support/checked_file.h"

namespace corvane {

// Writes one blue, green, red, 0 entry to `target` for each of the Size div 3
// triplets of `entry`'s data in the open file `from`. The target ends as if each
// triplet had been read and each entry written one at a time (the stop rule
// of checked_file.h, an entry a piece): a triplet cut short raises code 100
// with every entry before it written.
void WritePaletteEntries(CheckedFile& from, const ChunkInfo& entry, CheckedFile& target);

}  // namespace corvane
