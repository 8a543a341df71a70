#include "platform/posix/test_hooks.h"

namespace platform::test_hooks {

void (*BeforeTruncate)() = nullptr;
std::int64_t SpliceIntoFileRefusedAfter = -1;
bool UnnamedFilesUnsupported = false;
bool NamingByDescriptorRefused = false;
void (*BeforeWrite)() = nullptr;
bool (*ReadFails)(std::intptr_t file) = nullptr;
void (*BeforeNaming)() = nullptr;
void (*BeforeRename)() = nullptr;
bool ChangesUntold = false;

}  // namespace platform::test_hooks
