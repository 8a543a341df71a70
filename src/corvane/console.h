// Where the program's lines go. The conversion and the front end write
// through this interface; the line ending is the console's business.
#pragma once

#include <string_view>

namespace corvane {

class Console {
 public:
  virtual ~Console() = default;
  virtual void WriteLine(std::string_view text) = 0;
};

}  // namespace corvane
