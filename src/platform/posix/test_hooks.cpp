#include "platform/posix/test_hooks.h"

namespace platform::test_hooks {

void (*BeforeTruncate)() = nullptr;
std::int64_t SpliceIntoFileRefusedAfter = -1;

}  // namespace platform::test_hooks
