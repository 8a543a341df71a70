/*
 * Turns a BMP file into a MAT file whose palette is either embedded or named. The source is read
 * whole and closed before decoding, and the MAT is encoded in memory before the target is written.
 * When a palette name is given, the file it leads to must first prove to hold the image's colours,
 * since the pixels are indices into it.
 */
#include "convert/import_bmp.h"

#include <algorithm>

#include "convert/bmp_reader.h"
#include "convert/mat_writer.h"
#include "convert/palette_file.h"
#include "convert/whole_target.h"
#include "platform/platform.h"
#include "support/checked_file.h"

namespace corvane {

namespace {

// Entry 2, for example, is made of bytes 6, 7 and 8; the caller keeps entry within the triplets.
std::string Colour(std::span<const unsigned char> triplets, std::size_t entry) {
  return std::to_string(triplets[3 * entry]) + "," + std::to_string(triplets[3 * entry + 1]) + "," +
         std::to_string(triplets[3 * entry + 2]);
}

// Why the palette file that a "NAME" entry leads to would change the
// image's colours; empty when it holds them.
std::string PaletteFileMismatch(const BmpImage& image, const ImportRequest& request) {
  // The search starts from the target's path because the MAT file will lie there, and
  // ReadMatPalette later searches from the MAT file's own path.
  const PaletteFileSearch search = FindPaletteFile(request.Target, request.PaletteName);
  if (search.Path.empty()) return search.Problem;
  const PaletteFileContent file = ReadPaletteFile(search.Path);
  if (!file.Problem.empty()) return file.Problem;
  const std::vector<unsigned char>& theirs = file.Triplets.Bytes;
  // The highest index decides how many entries are needed: 15 means 16. There must be at least one
  // pixel, as the maximum is dereferenced.
  const std::size_t used =
      std::size_t{*std::max_element(image.Indices.begin(), image.Indices.end())} + 1;
  if (theirs.size() / 3 < used) {
    return "index " + std::to_string(used - 1) + " is used, the palette file " + search.Path +
           " has " + std::to_string(theirs.size() / 3) + " entries";
  }
  // Only entries present in both palettes are compared, but that includes ones no pixel uses. With
  // 256 entries in the BMP, 64 in the file and a highest index of 63, entries 0 to 63 must agree.
  const std::size_t common = std::min(theirs.size(), image.Palette.size()) / 3;
  for (std::size_t entry = 0; entry < common; ++entry) {
    if (!std::equal(theirs.begin() + static_cast<std::ptrdiff_t>(3 * entry),
                    theirs.begin() + static_cast<std::ptrdiff_t>(3 * entry + 3),
                    image.Palette.begin() + static_cast<std::ptrdiff_t>(3 * entry))) {
      return "palette entry " + std::to_string(entry) + " is " + Colour(image.Palette, entry) +
             " in the BMP file and " + Colour(theirs, entry) + " in " + search.Path;
    }
  }
  return {};
}

ConversionResult Import(const ImportRequest& request) {
  const WholeTarget target(request.Target, request.Force);
  if (auto refusal = target.Refusal()) return *refusal;
  CheckedFile source(request.Source);
  source.Open();
  if (auto same = target.SameAs(source)) return *same;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(source.Size()));
  source.ReadExact(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  source.Close();

  const BmpImage image = ReadBmp(bytes, MaxMatPixels);
  if (!image.Problem.empty()) return Failure(image.Problem);
  if (!request.PaletteName.empty()) {
    if (std::string mismatch = PaletteFileMismatch(image, request); !mismatch.empty()) {
      return Failure(mismatch);
    }
  }
  // The name is converted to the file's encoding only here; the palette search above uses it as
  // given.
  return target.Write(EncodeMat({image.Width, image.Height, image.Palette,
                                 platform::TextForFile(request.PaletteName), image.Indices},
                                request.Flip));
}

}  // namespace

ConversionResult ImportBmp(const ImportRequest& request) {
  return WithFaultsAsResults([&] { return Import(request); });
}

std::string PaletteNameProblem(const std::string& name) {
  if (name.empty()) return "an empty palette name";
  if (!IsBareFileName(name)) {
    return "palette name \"" + name + "\" is not a bare file name";
  }
  // A round trip through the file's encoding shows whether the name survives: a character that
  // cannot be written comes back different.
  if (platform::TextFromFile(platform::TextForFile(name)) != name) {
    return "palette name \"" + name + "\" holds characters this system's code page cannot write";
  }
  return {};
}

}  // namespace corvane
