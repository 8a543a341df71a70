// corvane-test-holder FILE: opens FILE for reading as the program does and
// keeps it open until its standard input ends, so that a test can have
// another program meet the file in use. Writes "held" once it holds it.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::NativeFile file = platform::NoFile;
  if (platform::OpenForReading(argv[1], file) != 0) return 1;
  platform::WriteStandardOutput("held\n");
  while (std::getchar() != EOF) {
  }
  platform::CloseFile(file);
  return 0;
}
