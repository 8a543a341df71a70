// matkit's export: one MAT file into a standard BMP file (bmp_writer.h) or
// an indexed PNG file (png_writer.h) that every reader opens, written whole
// or not at all (whole_target.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/mat/mat_description.h"
#include "matkit/jobs/conversion_result.h"
#include "matkit/jobs/palette_source.h"

namespace matkit {

enum class ImageFormat { Bmp, Png };

struct ExportRequest : ConversionRequest {
  ImageFormat Format = ImageFormat::Bmp;
  // The key colour's entry, see-through in a PNG file; where none is given,
  // that of the palette file's sidecar.
  std::optional<unsigned char> TransparentIndex{};
};

// What a converted file held: its description and the palette written
// (at most 256 entries).
struct ExportedMat {
  formats::MatDescription Mat;
  PaletteSource Palette;
  std::optional<formats::EntrySet> Used;  // the entries its pixels use, for an image read whole
  std::vector<unsigned char> Indices{};   // its pixels, rows as it holds them
  std::int64_t Size = -1;                 // the bytes of the file written
  std::string Sha256{};                   // their SHA-256, in hex
};

// Never raises for a fault of the files: every one is a result. `exported`,
// when given, receives what the file held once it is converted.
ConversionResult ExportMat(const ExportRequest& request, ExportedMat* exported = nullptr);

}  // namespace matkit
