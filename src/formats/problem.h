// What stands in the way of reading or converting a file, or is noted on a
// conversion that goes on: a stable code that scripts match, and a text
// that people read. This table holds the codecs' codes; matkit's table
// (matkit/jobs/problem_codes.h) adds its own about targets, and `matkit
// info --json` writes each problem's code beside its text.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace formats {

enum class ProblemCode {
  // The kind of file.
  NotMat,          // no BITM entry
  NotBmp,          // no "BM" at its start
  NotImage,        // neither a BMP nor a PNG file, where import wants an image
  BmpUnsupported,  // a BMP file of a kind import does not read
  // Damage.
  Damaged,             // the IFF walk or the checked arithmetic failed
  BmpDamaged,          // a BMP header or its RLE codes contradict themselves
  PngDamaged,          // libspng refuses the PNG file
  CutShort,            // the file ends before the data its headers announce
  InfoMissing,         // no INFO entry
  InfoCutShort,        // INFO holds fewer than 8 bytes
  SizeInvalid,         // width below 1 or height 0
  ImageTooLarge,       // more pixels than a MAT file holds
  PixelsMissing,       // no PXLS entry
  PixelsInvalid,       // the PXLS length field is unreadable or negative
  PixelsTooFew,        // fewer pixel bytes than width x height
  PixelsExtra,         // (a warning) more pixel bytes than width x height
  IndexBeyondPalette,  // a pixel's index has no palette entry
  // Palettes.
  PaletteMissing,          // no PAL entry, or nothing after it
  PaletteEmpty,            // a palette without entries
  PaletteCutShort,         // a palette entry cut by the end of its file
  PaletteTruncated,        // (a warning) entries beyond 256 dropped
  PaletteTooLarge,         // a palette file of more than 256 entries
  PaletteNameInvalid,      // a palette name that is no file name
  PaletteNotFound,         // no palette file of that name
  PaletteFileWithoutCmap,  // a palette file with no CMAP entry
  PaletteMismatch,         // colours the palette lacks, where only exact ones may be
  PaletteNeeded,           // an image in colour, and no palette to map it onto
  PaletteUseInvalid,       // reserved entries or a key colour that cannot be
  RecordsDisagree,         // (a warning) an image records its texture twice, otherwise
  // Files.
  IoError,      // the system refused to read or write a file
  OutOfMemory,  // no memory for the image
  // The programs on the codecs number codes of their own from here on
  // (matkit's, about the files it writes: matkit/jobs/problem_codes.h).
  FirstOwnCode,
};

// The table of the codecs' codes and their names, in the order of the enum.
struct ProblemCodeEntry {
  ProblemCode Code;
  std::string_view Name;  // as scripts see it: "palette-not-found"
};
std::span<const ProblemCodeEntry> ProblemCodes();

// The name of one of the codecs' codes; empty for a code of a program's own.
std::string_view ProblemCodeName(ProblemCode code);

struct Problem {
  ProblemCode Code;
  std::string Text;
};

// A value, or the problem that stands in its place.
template <class T>
class Result {
 public:
  Result(T value) : Value_(std::move(value)) {}            // NOLINT: a value is a result
  Result(Problem problem) : Value_(std::move(problem)) {}  // NOLINT: so is a problem

  bool Ok() const { return std::holds_alternative<T>(Value_); }
  T& operator*() { return std::get<T>(Value_); }
  const T& operator*() const { return std::get<T>(Value_); }
  T* operator->() { return &std::get<T>(Value_); }
  const T* operator->() const { return &std::get<T>(Value_); }
  const Problem& Error() const { return std::get<Problem>(Value_); }

 private:
  std::variant<T, Problem> Value_;
};

}  // namespace formats
