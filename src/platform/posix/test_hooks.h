// Moments and faults that tests reach through the platform layer. The
// program never sets these; a test sets them in its own process only.
#pragma once

#include <cstdint>

namespace platform::test_hooks {

// Called by TruncateFile just before it cuts the file, with the file open
// and locked: a test acts at the moment between the checks of a target and
// its truncation.
extern void (*BeforeTruncate)();

// When not negative: once a copy inside the system has moved this many
// bytes, the target's file system refuses to take more from a pipe or by
// copy_file_range (EINVAL), as file systems without splice support do.
extern std::int64_t SpliceIntoFileRefusedAfter;

}  // namespace platform::test_hooks
