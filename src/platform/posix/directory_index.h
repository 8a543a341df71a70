// The names of directories, read once per run for the lookups that ignore
// letter case: a batch that looks up a palette name spelled in another case
// for each of its files reads the working directory once, not once a file.
// Names the program itself creates are added as it creates them, so an
// answer is that of a fresh read as far as the program's own actions go
// (it removes no file).
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

// The names in `directory` ("" for the working one; otherwise ending in a
// separator) that equal `name` when ASCII case is ignored, sorted by bytes.
// Empty when the directory cannot be read.
std::vector<std::string> NamesIgnoringCase(const std::string& directory, const std::string& name);

// The program opened the file of this path for writing, creating it if it
// was missing.
void NoteCreated(const std::string& path);

}  // namespace platform::posix
