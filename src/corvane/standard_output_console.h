// The console on standard output. Lines end in carriage return and line
// feed. On a terminal or other character device each line is handed over
// when it is complete; to a file or pipe lines collect in a 128-byte buffer
// that is written whenever it fills and by Flush.
#pragma once

#include <string>
#include <string_view>

#include "corvane/console.h"
#include "corvane/layers.h"

namespace corvane {

class StandardOutputConsole : public Console {
 public:
  static constexpr std::size_t BufferSize = 128;

  StandardOutputConsole();
  ~StandardOutputConsole() override;
  void WriteLine(std::string_view text) override;
  void Flush();

 private:
  void Append(std::string_view bytes);

  bool LineByLine_;
  std::string Pending_;
};

}  // namespace corvane
