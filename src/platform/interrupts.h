// Interrupts (Ctrl+C, SIGTERM, SIGHUP; on Windows the console's Ctrl+C,
// Ctrl+Break and close) end the program as they would, after removing the
// temporary files of the writes under way: an interrupted run leaves no
// part of a file behind. A run may ask to be stopped instead, to say what it
// did before it ends. A program asks for it; corvane does not, as what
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

// While one stands, an interrupt waits for it: a temporary file named and
// marked in it is named and marked as one step, so that no interrupt
// removes the marked files between the two and leaves the file behind.
// After an interrupt, a thread that makes one waits for the program's end.
// One at a time on a thread.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// From now on, the first interrupt only asks the run to stop (StopAsked):
// the run starts no more files, finishes those under way and says what it
// did, and the program then ends as interrupted (EndIfStopAsked). A second
// interrupt, or one before this is called, ends the program at once. For
// the runs that ask StopAsked as they go, and have little left to do after.
void TakeInterruptsAsStops();

// Whether an interrupt has asked the run to stop.
bool StopAsked();

// Where one has, ends the program as that interrupt would have (after the
// program has said what it did).
void EndIfStopAsked();

}  // namespace platform
