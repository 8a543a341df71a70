// One JSON array on standard output, written an object at a time as each
// file is done: the same text as the whole array's dump with an indent of 2,
// in the memory of one object.
#pragma once

#include <nlohmann/json.hpp>

#include "matkit/run/messages.h"

namespace matkit {

class JsonArrayWriter {
 public:
  explicit JsonArrayWriter(Messages& messages) : Messages_(messages) {}

  void Add(const nlohmann::json& object);
  // The array closed ("[]" where it holds nothing).
  void End();

 private:
  Messages& Messages_;
  bool First_ = true;
};

}  // namespace matkit
