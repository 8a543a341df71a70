// The question an interactive save asks: the palette the texture is
// written on, or the image's colormap as the texture's own palette.
#pragma once

#include <optional>
#include <string>

namespace gimp_plugin {

// Asks, saying what the texture is written on (`onto`, a phrase such as
// "the palette \"metal\" it came with"); true for the colormap, false for
// `onto`, nothing where the user cancels.
std::optional<bool> AskForOwnPalette(const std::string& onto);

}  // namespace gimp_plugin
