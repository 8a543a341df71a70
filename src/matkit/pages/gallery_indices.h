// The indices of the gallery's images, for the large view's read-out and
// entry marking: scripts in images/ that hand the page each image's
// indices, top row first as the image shows them, in base64. A page opened
// from the disk may load a script, but the browser does not let it read its
// own images' pixels. Images share a script, a bundle of about 64 of them
// picked by their names: a gallery writes a few files more than its
// images, not twice as many, and a large view loads a few hundred KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace matkit {

// How many bundles the images of a gallery of `images` textures share: a
// power of two, so that an image keeps its bundle while the number of
// textures stays within a doubling.
std::size_t IndexBundleCount(std::size_t images);

// The name in images/ of the bundle that holds the image named `image`, of
// `bundles`: the same for a name in any letter case.
std::string IndexBundleName(const std::string& image, std::size_t bundles);

// A texture's indices as a bundle holds them, from its pixels with rows as
// the MAT file holds them (a positive height: the bottom row first),
// written as the image was (`flip`).
std::string IndexText(std::int32_t width, std::int32_t height, bool flip,
                      std::vector<unsigned char> indices);

// A bundle: each image's address on the page with its IndexText.
std::vector<unsigned char> IndexBundle(
    const std::vector<std::pair<std::string, std::string_view>>& images);

}  // namespace matkit
