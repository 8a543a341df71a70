#include "corvane/standard_output_console.h"

#include "platform/process.h"
#include "platform/text.h"

namespace corvane {

StandardOutputConsole::StandardOutputConsole()
    : LineByLine_(platform::StandardOutputIsCharacterDevice()) {
  Pending_.reserve(BufferSize);
}

StandardOutputConsole::~StandardOutputConsole() { Flush(); }

void StandardOutputConsole::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t room = BufferSize - Pending_.size();
    const std::size_t taken = std::min(room, bytes.size());
    Pending_.append(bytes.substr(0, taken));
    bytes.remove_prefix(taken);
    if (Pending_.size() == BufferSize) Flush();
  }
}

void StandardOutputConsole::WriteLine(std::string_view text) {
  Append(platform::OutputText(text));
  Append("\r\n");
  if (LineByLine_) Flush();
}

void StandardOutputConsole::Flush() {
  if (Pending_.empty()) return;
  // A reader that went away or a full device loses the text, never the
  // conversion: a failed write of a line is not reported.
  platform::WriteStandardOutput(Pending_);
  Pending_.clear();
}

}  // namespace corvane
