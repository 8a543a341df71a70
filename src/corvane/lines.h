// Every line the program writes to standard output, in one place beside the
// error messages of errors.cpp: scripts read these lines, so each one stays
// exactly as it is. The console adds the line ending.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::lines {

// The start of every run: an empty line, the version, two credits, an empty line.
std::array<std::string, 5> Banner();
// Any number of arguments but one or two.
inline constexpr std::array<std::string_view, 3> Usage{
    "Usage: Corvane <.mat file> <.bmp file>",
    "    or Corvane <.mat file> filename can contain wildcard characters",
    "PAL files must be located in the same directory or a sub-directory Pal\\"};

// The two-file mode's source does not exist.
inline constexpr std::string_view SourceNotFound = "File not found!";

// The batch mode: nothing matched; each match's first line; the count.
inline constexpr std::string_view NoFilesFound = "No files found!";
std::string Conversion(const std::string& source, const std::string& target);
std::string FilesConverted(std::int32_t count);

// A conversion's steps. PaletteText is "internal pal..." or the palette
// file's name followed by "...".
inline constexpr std::string_view InternalPalette = "internal pal...";
std::string WritingPalette(std::string_view paletteText);
inline constexpr std::string_view WritingPixels = "Writing Pixels...";
inline constexpr std::string_view WritingHeader = "Writing BMP Header...";
std::string Done(std::int32_t size);

// A conversion that does not take place.
inline constexpr std::string_view NotAMatFile = "not a MAT file or wrong type of MAT";
inline constexpr std::string_view UnknownError = "Unknown Error in MAT file!";
std::string PaletteNotFound(const std::string& candidate);
std::string PaletteWithoutCmap(const std::string& candidate);
std::string TargetIsSource(const std::string& target);
std::string TargetIsPaletteFile(const std::string& target);
std::string TargetIsMatFile(const std::string& target);

// The report that ends a run after an error, one line with a bare line feed
// inside: "Exception <kind> in module <module> at <address>.", LF, the
// message and a full stop when it does not already end in one.
std::string FatalReport(std::string_view kind, std::string_view module, std::string_view address,
                        std::string_view message);

}  // namespace corvane::lines
