#include "matkit/run/messages.h"

#include <algorithm>
#include <cstdio>

#include "matkit/jobs/error_text.h"
#include "matkit/run/utf8.h"
#include "platform/process.h"
#include "platform/text.h"

namespace matkit {

namespace {

constexpr std::size_t OutputPiece = 64 * 1024;

// Text for a terminal: a control character (an escape sequence in a file's
// name or a palette's, a line break; also the C1 controls, the 8-bit CSI
// among them, as a stray byte or as UTF-8) is shown as \xNN, never acted on.
std::string Shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  const auto escape = [&](unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    shown += "\\x";
    shown += digits[byte >> 4];
    shown += digits[byte & 0x0F];
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80 ? 1 : Utf8Length(text, at);
    const std::size_t taken = std::max<std::size_t>(length, 1);
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (byte < 0x20 || byte == 0x7F || (length == 0 && byte < 0xA0) || c1) {
      for (std::size_t i = 0; i < taken; ++i) escape(static_cast<unsigned char>(text[at + i]));
    } else {
      shown.append(text, at, taken);
    }
    at += taken;
  }
  return shown;
}

void WriteError(std::string_view text) {
  platform::WriteStandardError(
      platform::OutputText(std::string(text) + std::string(platform::NewLine)));
}

}  // namespace

Messages::Messages()
    : OutputLineByLine_(platform::StandardOutputIsCharacterDevice()),
      Started_(std::chrono::steady_clock::now()) {}

Messages::~Messages() {
  EndProgress();
  Flush();
}

void Messages::Flush() {
  if (Pending_.empty()) return;
  const int error = platform::WriteStandardOutput(Pending_);
  if (error != 0 && OutputError_ == 0) OutputError_ = error;
  Pending_.clear();
}

int Messages::Finish(int exitCode) {
  EndProgress();
  Flush();
  if (OutputError_ == 0) return exitCode;
  // Where standard output is the product (a listing, JSON), losing it is a failure.
  Note("standard output: " + ErrorText(OutputError_));
  return exitCode == 0 ? 1 : exitCode;
}

void Messages::Result(std::string_view line) { Utf8Result(platform::OutputText(Shown(line))); }

void Messages::Help(std::string_view text) { Utf8Result(platform::OutputText(text)); }

void Messages::Utf8Result(std::string_view line) {
  Utf8Text(std::string(line) + std::string(platform::NewLine));
}

void Messages::Utf8Text(std::string_view text) {
  if (OutputLineByLine_) ClearProgress();
  Pending_ += text;
  if (OutputLineByLine_ || Pending_.size() >= OutputPiece) Flush();
}

void Messages::Problem(std::string_view file, std::string_view text) {
  Note(std::string(file) + ": " + std::string(text));
}

void Messages::Warning(std::string_view file, std::string_view text) {
  Note(std::string(file) + ": warning: " + std::string(text));
}

void Messages::Note(std::string_view text) {
  ClearProgress();
  WriteError("matkit: " + Shown(text));
}

void Messages::Summary(std::string_view text) {
  ClearProgress();
  WriteError(Shown(text));
}

void Messages::ShowProgress(std::size_t done, std::size_t total) {
  const auto now = std::chrono::steady_clock::now();
  if (ProgressShown_ && now - LastShown_ < std::chrono::milliseconds(100) && done < total) return;
  LastShown_ = now;
  const double seconds = std::chrono::duration<double>(now - Started_).count();
  char line[96];
  std::snprintf(line, sizeof line, "\r%zu/%zu files, %.0f files/s\x1b[K", done, total,
                seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
  platform::WriteStandardError(line);
  ProgressShown_ = true;
}

void Messages::EndProgress() { ClearProgress(); }

void Messages::ClearProgress() {
  if (!ProgressShown_) return;
  platform::WriteStandardError("\r\x1b[K");
  ProgressShown_ = false;
}

}  // namespace matkit
