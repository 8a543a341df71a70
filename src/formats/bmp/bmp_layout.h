// The sizes of a BMP file's headers that the reader and the writer share
// (the fields are tabled in bmp_reader.h and bmp_writer.h).
#pragma once

#include <cstddef>

namespace formats::bmp_layout {

inline constexpr std::size_t FileHeaderSize = 14;
inline constexpr std::size_t InfoHeaderSize = 40;  // the Windows header matkit writes
inline constexpr std::size_t HeadersSize = FileHeaderSize + InfoHeaderSize;

}  // namespace formats::bmp_layout
