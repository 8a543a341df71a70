// Interrupts (Ctrl+C, SIGTERM, SIGHUP; on Windows the console's Ctrl+C,
// Ctrl+Break and close) end the program as they would, after removing the
// temporary files of the writes under way: an interrupted run leaves no
// part of a file behind. A program asks for it; corvane does not, as what
// it wrote before an interrupt stays by its contract.
#pragma once

#include <string>

namespace platform {

// Installs the handlers.
void RemoveTemporariesOnInterrupt();

// `path` (just made) is removed on an interrupt until it is unmarked; the
// mark, or -1 where there is no room for one (the file is then left to the
// interrupt, as without handlers).
int MarkTemporary(const std::string& path);
void UnmarkTemporary(int mark);

}  // namespace platform
