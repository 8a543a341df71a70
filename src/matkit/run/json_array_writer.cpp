#include "matkit/run/json_array_writer.h"

namespace matkit {

void JsonArrayWriter::Add(const nlohmann::json& object) {
  // Names that are not valid UTF-8 are written with replacement characters.
  const std::string text = object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string indented = First_ ? "[\n  " : ",\n  ";
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented += "  ";
  }
  Messages_.Utf8Text(indented);
  First_ = false;
}

void JsonArrayWriter::End() { Messages_.Utf8Result(First_ ? "[]" : "\n]"); }

}  // namespace matkit
