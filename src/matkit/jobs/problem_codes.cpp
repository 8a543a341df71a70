#include "matkit/jobs/problem_codes.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace matkit {

namespace {

constexpr formats::ProblemCodeEntry Own[] = {
    {codes::TargetExists, "target-exists"},       {codes::TargetIsFolder, "target-is-folder"},
    {codes::NamesDevice, "names-device"},         {codes::TargetIsSource, "target-is-source"},
    {codes::TargetTaken, "target-taken"},         {codes::FolderNotMade, "folder-not-made"},
    {codes::TargetNotAFile, "target-not-a-file"}, {codes::TargetForeign, "target-foreign"},
    {codes::EditsDiffer, "edits-differ"},         {codes::KeyColourDropped, "key-colour-dropped"},
    {codes::SheetInvalid, "sheet-invalid"},
};

constexpr std::size_t CodecCodes = static_cast<std::size_t>(formats::ProblemCode::FirstOwnCode);

// The codecs' table and matkit's, one after the other.
const std::array<formats::ProblemCodeEntry, CodecCodes + std::size(Own)>& Table() {
  // Built on the first call and kept for the whole run, so spans over it stay valid.
  static const auto table = [] {
    std::array<formats::ProblemCodeEntry, CodecCodes + std::size(Own)> joined{};
    const std::span<const formats::ProblemCodeEntry> codecs = formats::ProblemCodes();
    std::copy(codecs.begin(), codecs.end(), joined.begin());
    std::copy(std::begin(Own), std::end(Own), joined.begin() + CodecCodes);
    return joined;
  }();
  return table;
}

}  // namespace

std::span<const formats::ProblemCodeEntry> ProblemCodes() { return Table(); }

std::string_view ProblemCodeName(formats::ProblemCode code) {
  const auto index = static_cast<std::size_t>(code);
  // A number past the table gives an empty name.
  return index < Table().size() ? Table()[index].Name : std::string_view();
}

}  // namespace matkit
