// Names and text on a POSIX system: bytes as they come, a character a byte.
#include "platform/text.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string TextFromFile(std::string_view bytes) { return std::string(bytes); }

std::string OutputText(std::string_view text) { return std::string(text); }

std::string TextForFile(std::string_view text) { return std::string(text); }

std::string FileNameKey(const std::string& name) { return name; }

std::string WithoutLastCharacters(const std::string& name, std::size_t count) {
  return name.substr(0, name.size() > count ? name.size() - count : 0);
}

}  // namespace platform
