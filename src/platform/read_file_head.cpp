// ReadFileHead on either system, from the system's own file operations.
#include "platform/platform.h"

namespace platform {

std::int32_t ReadFileHead(const std::string& name, void* buffer, std::int32_t count) {
  NativeFile file = NoFile;
  if (OpenForReading(name, file) != 0) return 0;
  std::int32_t got = 0;
  if (ReadSome(file, 0, buffer, count, got) != 0) got = 0;
  CloseFile(file);
  return got;
}

}  // namespace platform
