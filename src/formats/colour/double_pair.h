// Two doubles worked on at once: one instruction of the processor's pairs
// (SSE2, NEON) does each sum of both, rounded as each alone would be.
// Aligned as a double, not as the pair: 32-bit Windows allocates at 8 bytes,
// and an aligned load from such memory faults.
#pragma once

namespace formats {

typedef double DoublePair __attribute__((vector_size(16), aligned(8)));

}  // namespace formats
