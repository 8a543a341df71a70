// The images a page of differences shows of a texture: each side as the
// indexed PNG file export writes, and its changes: "before" faded to grey
// with every pixel whose index changed in red (the picture diff tools'
// convention), top row first.
#pragma once

#include <vector>

#include "formats/pixels/picture.h"
#include "formats/problem.h"

namespace matkit {

formats::Result<std::vector<unsigned char>> SideImage(const formats::Picture& picture);

// `before` and `after` of one size.
formats::Result<std::vector<unsigned char>> ChangesImage(const formats::Picture& before,
                                                         const formats::Picture& after);

}  // namespace matkit
