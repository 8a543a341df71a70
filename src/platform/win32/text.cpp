// Names and text on Windows: UTF-8 inside the program, wide characters for
// the system's file functions, the ANSI code page for the command line,
// standard output and the text that files hold.
#include "platform/win32/text.h"

#include <windows.h>

#include "platform/text.h"

namespace platform {

namespace win32 {

namespace {

std::wstring FromCodePage(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

std::string ToCodePage(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // UTF-8 takes no replacement character: it can show every character.
  const char* replacement = codePage == CP_UTF8 ? nullptr : "?";
  const int length =
      ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, replacement, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, replacement, nullptr);
  return bytes;
}

}  // namespace

std::wstring Wide(std::string_view name) { return FromCodePage(CP_UTF8, name); }

std::string FromWide(std::wstring_view wide) { return ToCodePage(CP_UTF8, wide); }

}  // namespace win32

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(TextFromFile(argv[i]));
  return arguments;
}

std::string TextFromFile(std::string_view bytes) {
  return win32::FromWide(win32::FromCodePage(CP_ACP, bytes));
}

std::string OutputText(std::string_view text) {
  return win32::ToCodePage(CP_ACP, win32::Wide(text));
}

std::string TextForFile(std::string_view text) { return OutputText(text); }

std::string FileNameKey(const std::string& name) {
  // The system drops a name's trailing dots and spaces: "wall.bmp. " is
  // "wall.bmp".
  const std::size_t kept = name.find_last_not_of(". ");
  const std::wstring wide =
      win32::Wide(kept == std::string::npos ? name : name.substr(0, kept + 1));
  if (wide.empty()) return {};
  std::wstring lower(wide.size(), L'\0');
  ::LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                 lower.data(), static_cast<int>(lower.size()));
  return win32::FromWide(lower);
}

std::string WithoutLastCharacters(const std::string& name, std::size_t count) {
  // A character is a lead byte and the continuation bytes (10xxxxxx) after it.
  std::size_t end = name.size();
  for (std::size_t dropped = 0; dropped < count && end > 0; ++dropped) {
    do {
      --end;
    } while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80);
  }
  return name.substr(0, end);
}

}  // namespace platform
