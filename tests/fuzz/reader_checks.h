// Each reader over bytes in memory, on its own: the BMP reader, the PNG
// reader, the MAT describer and the palette formats. An input gets a value
// whose parts agree with each other, or a problem; never a crash, a hang or
// memory out of proportion (the fuzzers run them under the sanitizers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace fuzzing {

enum class Reader { Bmp, Png, MatDescription, PaletteFormats };

inline constexpr Reader EveryReader[] = {Reader::Bmp, Reader::Png, Reader::MatDescription,
                                         Reader::PaletteFormats};

// What is wrong with the reader's answer for `input`, if anything.
std::optional<std::string> CheckReader(Reader reader, std::span<const std::uint8_t> input);

}  // namespace fuzzing
