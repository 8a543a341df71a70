// The indices of a gallery image, for the large view's read-out and entry
// marking: a script beside the image (images/NAME.js) that hands the page
// the image's indices, top row first as the image shows them, in base64. A
// page opened from the disk may load a script, but the browser does not let
// it read its own images' pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace matkit {

// The script's name beside its image's.
std::string IndexScriptName(const std::string& image);

// The script for a texture's pixels, rows as the MAT file holds them (a
// positive height: the bottom row first), written as the image was (`flip`).
std::vector<unsigned char> IndexScript(std::int32_t width, std::int32_t height, bool flip,
                                       std::vector<unsigned char> indices);

// Whether the file at `path` is such a script, as the gallery wrote it.
bool IsIndexScript(const std::string& path);

}  // namespace matkit
