#include "corvane/lines.h"

#include "support/version.h"

namespace corvane::lines {

std::array<std::string, 5> Banner() {
  return {"", std::string("Corvane - Version ") + support::ClassicVersionText,
          "MAT texture to BMP converter", "Made by the Corvane developers, MIT licence", ""};
}

std::string Conversion(const std::string& source, const std::string& target) {
  return source + " -> " + target;
}

// The wording does not adapt to the count: 1 gives "1 files converted."
std::string FilesConverted(std::int32_t count) {
  return std::to_string(count) + " files converted.";
}

std::string WritingPalette(std::string_view paletteText) {
  return "Writing PAL: " + std::string(paletteText);
}

std::string Done(std::int32_t size) { return "Done, " + std::to_string(size) + " bytes written"; }

std::string PaletteNotFound(const std::string& candidate) {
  return "Can't find file " + candidate + " !";
}

std::string PaletteWithoutCmap(const std::string& candidate) {
  return "No CMAP entry in palette file " + candidate + " !";
}

std::string TargetIsSource(const std::string& target) {
  return "Target file " + target + " is the source file, not overwritten!";
}

std::string TargetIsPaletteFile(const std::string& target) {
  return "Target file " + target + " is the palette file, not overwritten!";
}

std::string TargetIsMatFile(const std::string& target) {
  return "Target file " + target + " is a MAT file, not overwritten!";
}

std::string FatalReport(std::string_view kind, std::string_view module, std::string_view address,
                        std::string_view message) {
  // Emptiness is tested first because back() on an empty view is undefined. An empty message gets
  // no stop, "Disk full" becomes "Disk full." and "Disk full." stays as it is.
  const bool addStop = !message.empty() && message.back() != '.';
  return "Exception " + std::string(kind) + " in module " + std::string(module) + " at " +
         std::string(address) + ".\n" + std::string(message) + (addStop ? "." : "");
}

}  // namespace corvane::lines
