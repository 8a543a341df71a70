// Two doubles worked on at once: one instruction of the processor's pairs
// (SSE2, NEON) does each sum of both, rounded as each alone would be.
#pragma once

namespace support {

using DoublePair = double __attribute__((vector_size(16)));

}  // namespace support
