/*
 * Fills in the 54 header bytes of an 8-bit BMP. The array starts zeroed and only nonzero fields
 * are set, so file size, compression and colour counts stay 0.
 */
#include "corvane/classic_bmp_header.h"

#include <algorithm>

#include "support/byte_order.h"

namespace corvane {

BmpHeaders MakeBmpHeaders(std::int32_t pixelOffset, const std::array<unsigned char, 4>& width,
                          const std::array<unsigned char, 4>& height) {
  BmpHeaders headers{};
  headers[0] = 'B';
  headers[1] = 'M';
  PutLittleEndian(headers, 10, static_cast<std::uint32_t>(pixelOffset), 4);
  PutLittleEndian(headers, 14, BmpInfoHeaderSize, 4);
  // Copied as raw bytes, so no range or sign check happens here.
  std::copy(width.begin(), width.end(), headers.begin() + 18);
  std::copy(height.begin(), height.end(), headers.begin() + 22);
  PutLittleEndian(headers, 26, 1, 2);
  PutLittleEndian(headers, 28, 8, 2);
  PutLittleEndian(headers, 38, 255, 4);
  PutLittleEndian(headers, 42, 255, 4);
  return headers;
}

}  // namespace corvane
