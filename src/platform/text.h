// Text at the program's edges: arguments, names in files, output lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

namespace platform {

// The end of a line of text that people read, as this system writes it.
inline constexpr std::string_view NewLine = IsWindows ? "\r\n" : "\n";

// Names and text inside the program are in one encoding: UTF-8 on Windows,
// whose file system holds names in wide characters that its ANSI code page
// may not all show; the bytes as they come elsewhere. These convert at the
// edges.
//
// The program's arguments after its own name, as the system split them.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// Bytes that a file holds as text (a palette name, a chunk identifier): in
// the ANSI code page on Windows.
std::string TextFromFile(std::string_view bytes);
// Text as a file holds it (the reverse of TextFromFile), with '?' on Windows
// for a character that the ANSI code page cannot show.
std::string TextForFile(std::string_view text);
// A line as standard output takes it: on Windows in the ANSI code page, with
// '?' for a character that it cannot show.
std::string OutputText(std::string_view text);
// The name without its last `count` characters; empty when it has no more.
std::string WithoutLastCharacters(const std::string& name, std::size_t count);
// A key equal for two names exactly when the file system takes them for one
// name: the name itself, or on Windows the name in lower case without its
// trailing dots and spaces.
std::string FileNameKey(const std::string& name);

}  // namespace platform
