// Pictures into GIMP images and back: the plug-in's only contact with
// GIMP's pixels. Rows go top-down in GIMP, in the MAT file's order in a
// picture (a positive height: bottom row first).
#pragma once

#include <libgimp/gimp.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/pixels/picture.h"

namespace gimp_plugin {

// An INDEXED image of an indexed picture (its palette the colormap), named
// `filename`; -1 where GIMP refuses it.
gint32 ImageOfPicture(const formats::Picture& picture, const std::string& filename);

// The picture of an image as its exporters see it: its visible layers
// merged, INDEXED as indices and colormap, anything else as red, green,
// blue and alpha; rows top-down, stored bottom-up where `bottomUp`.
formats::Picture PictureOfImage(gint32 image, bool bottomUp);

// Parasites, kept with the image (and in its XCF file): bytes, and text
// (its bytes and a NUL).
void AttachBytes(gint32 image, const char* name, const std::vector<unsigned char>& bytes);
std::optional<std::vector<unsigned char>> BytesOf(gint32 image, const char* name);
void AttachText(gint32 image, const char* name, const std::string& text);
std::optional<std::string> TextOf(gint32 image, const char* name);

}  // namespace gimp_plugin
