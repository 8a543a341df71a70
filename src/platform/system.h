// Which system the program is built for: the one place that asks.
#pragma once

namespace platform {

#ifdef _WIN32
inline constexpr bool IsWindows = true;
#else
inline constexpr bool IsWindows = false;
#endif

}  // namespace platform
