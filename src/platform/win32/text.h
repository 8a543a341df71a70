// Names between the program's UTF-8 and the system's wide characters.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring Wide(std::string_view name);
std::string FromWide(std::wstring_view wide);

}  // namespace platform::win32
