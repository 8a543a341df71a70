#include "formats/png/png_writer.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "formats/pixels/packed_rows.h"

namespace formats {

namespace {

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

Problem Fault(int error) {
  // zlib's set-up fails for want of memory alone: its settings are fixed.
  if (error == SPNG_EMEM || error == SPNG_EZLIB_INIT) throw std::bad_alloc();
  return {ProblemCode::IoError, std::string("cannot encode the PNG file: ") + spng_strerror(error)};
}

// 5 entries need 4 bits and 17 need 8, as PNG has no indexed depths between.
unsigned DepthFor(std::size_t entries) {
  if (entries <= 2) return 1;
  if (entries <= 4) return 2;
  if (entries <= 16) return 4;
  return 8;
}

}  // namespace

bool IsRecordableName(std::string_view name) {
  return !name.empty() && name.size() <= 79 && std::all_of(name.begin(), name.end(), [](char c) {
    // A plain char may be signed, which would make bytes from 0x80 up negative and fail the
    // comparisons. Bytes 0x7F to 0xA0 are refused: the delete character, the upper control codes
    // and the no-break space.
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x20 && byte <= 0x7E) || byte >= 0xA1;
  });
}

Result<std::vector<unsigned char>> EncodeIndexedPng(std::int32_t width, std::int32_t height,
                                                    std::span<const unsigned char> triplets,
                                                    std::span<const unsigned char> pixels,
                                                    bool flip, std::string_view paletteName,
                                                    std::optional<unsigned char> transparent,
                                                    std::string_view sheet) {
  std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!context) throw std::bad_alloc();
  spng_ctx* png = context.get();
  spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
  // No row filters, as PNG advises for indexed images, and a quicker deflate
  // with a smaller hash: a texture's file comes out some 5 % larger, and
  // export takes a third less time.
  spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE);
  spng_set_option(png, SPNG_IMG_COMPRESSION_LEVEL, 3);
  spng_set_option(png, SPNG_IMG_MEM_LEVEL, 4);

  const auto columns = static_cast<std::size_t>(width);
  const auto rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
  const std::size_t entries = triplets.size() / 3;
  const unsigned bits = DepthFor(entries);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(rows);
  header.bit_depth = static_cast<std::uint8_t>(bits);
  header.color_type = SPNG_COLOR_TYPE_INDEXED;
  if (const int error = spng_set_ihdr(png, &header)) return Fault(error);
  spng_plte palette{};
  palette.n_entries = static_cast<std::uint32_t>(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    palette.entries[i] = {triplets[3 * i], triplets[3 * i + 1], triplets[3 * i + 2], 255};
  }
  if (const int error = spng_set_plte(png, &palette)) return Fault(error);
  if (transparent && *transparent < entries) {
    // The alphas of the entries up to the key colour: the rest are opaque.
    spng_trns alphas{};
    alphas.n_type3_entries = std::uint32_t{*transparent} + 1;
    std::fill_n(alphas.type3_alpha, *transparent, std::uint8_t{255});
    alphas.type3_alpha[*transparent] = 0;
    if (const int error = spng_set_trns(png, &alphas)) return Fault(error);
  }
  std::string order = height > 0 ? "bottom-up" : "top-down";
  std::string name(paletteName);
  std::string layout(sheet);
  spng_text texts[3]{};
  const auto record = [](spng_text& text, std::string_view keyword, std::string& value) {
    std::copy(keyword.begin(), keyword.end(), text.keyword);
    text.type = SPNG_TEXT;
    text.length = value.size();
    text.text = value.data();
  };
  std::uint32_t count = 0;
  record(texts[count++], MatRowsKeyword, order);
  if (IsRecordableName(name)) record(texts[count++], MatPaletteKeyword, name);
  if (!layout.empty()) record(texts[count++], MatSheetKeyword, layout);
  if (const int error = spng_set_text(png, texts, count)) return Fault(error);

  // PNG holds the top row first: a MAT file stored bottom-up is read from
  // its end, unless the picture is to be flipped.
  const bool fromEnd = (height > 0) != flip;
  const std::size_t rowSize = PackedRowSize(columns, bits);
  std::vector<unsigned char> image(rowSize * rows);
  for (std::size_t row = 0; row < rows; ++row) {
    const std::size_t from = (fromEnd ? rows - 1 - row : row) * columns;
    PackRow(pixels.data() + from, columns, bits, image.data() + row * rowSize);
  }
  if (const int error =
          spng_encode_image(png, image.data(), image.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
    return Fault(error);
  }
  std::size_t length = 0;
  int error = 0;
  void* encoded = spng_get_png_buffer(png, &length, &error);
  if (!encoded) return Fault(error);
  const auto* bytes = static_cast<const unsigned char*>(encoded);
  std::vector<unsigned char> file(bytes, bytes + length);
  std::free(encoded);
  return file;
}

}  // namespace formats
