/*
 * Checks only the last part of a path, so the folder makes no difference; on systems other than
 * Windows no path is refused.
 */
#include "matkit/jobs/device_names.h"

#include "matkit/jobs/problem_codes.h"
#include "platform/paths.h"
#include "platform/search.h"

namespace matkit {

std::optional<formats::Problem> NamesDevice(const std::string& path) {
  if (!platform::IsWindows || !platform::NamesWindowsDevice(platform::BareName(path))) {
    return std::nullopt;
  }
  return formats::Problem{codes::NamesDevice, path + " names a device, not a file"};
}

}  // namespace matkit
