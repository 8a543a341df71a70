/*
 * Encodes small PNG files with libspng and packs samples into the rows it expects. MakePng sets
 * the header, then the palette and transparency if given, then encodes into memory. The first
 * error skips the steps after it and ends as one exception, while the context frees itself on each
 * way out.
 */
#include "support/png_builder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testing_support {

matgen::Bytes MakePng(const PngFixture& fixture) {
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> context(spng_ctx_new(SPNG_CTX_ENCODER),
                                                         spng_ctx_free);
  spng_ctx* png = context.get();
  // Lets libspng keep the output in memory, where spng_get_png_buffer fetches it below; it must be
  // set before encoding.
  spng_set_option(png, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr header{fixture.Width,
                   fixture.Height,
                   fixture.Bits,
                   fixture.Type,
                   0,
                   0,
                   static_cast<std::uint8_t>(fixture.Interlaced ? 1 : 0)};
  int error = spng_set_ihdr(png, &header);
  if (error == 0 && !fixture.Palette.empty()) {
    spng_plte palette{};
    // libspng's table holds 256 entries, so the fixture may give at most 256 triplets.
    palette.n_entries = static_cast<std::uint32_t>(fixture.Palette.size() / 3);
    for (std::size_t i = 0; i < palette.n_entries; ++i) {
      palette.entries[i] = {fixture.Palette[3 * i], fixture.Palette[3 * i + 1],
                            fixture.Palette[3 * i + 2], 255};
    }
    error = spng_set_plte(png, &palette);
  }
  if (error == 0 && fixture.Transparency) {
    // A copy, because spng_set_trns takes a pointer to non-const and the fixture is const.
    spng_trns transparency = *fixture.Transparency;
    error = spng_set_trns(png, &transparency);
  }
  if (error == 0) {
    // Finalizing writes the end chunk, without which the buffer is not complete.
    error = spng_encode_image(png, fixture.Samples.data(), fixture.Samples.size(), SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE);
  }
  std::size_t length = 0;
  auto* bytes =
      error == 0 ? static_cast<unsigned char*>(spng_get_png_buffer(png, &length, &error)) : nullptr;
  if (!bytes) throw std::runtime_error(std::string("libspng: ") + spng_strerror(error));
  matgen::Bytes file(bytes, bytes + length);
  // The buffer belongs to the caller once fetched and comes from malloc, hence free after the
  // copy.
  std::free(bytes);
  return file;
}

// The count of values must be a multiple of perRow, because each row reads perRow of them.
matgen::Bytes PackSamples(const std::vector<unsigned>& values, std::uint32_t perRow,
                          unsigned bits) {
  matgen::Bytes rows;
  for (std::size_t start = 0; start < values.size(); start += perRow) {
    const std::size_t at = rows.size();
    // Rows are padded to whole bytes, not to four as in a BMP file: three samples of 4 bits take 2
    // bytes, so 0, 5, 9 become 05 90.
    rows.resize(at + (perRow * bits + 7) / 8, 0);
    for (std::size_t i = 0; i < perRow; ++i) {
      const unsigned value = values[start + i];
      if (bits == 16) {
        const auto sample = static_cast<std::uint16_t>(value);
        std::memcpy(rows.data() + at + 2 * i, &sample, 2);
      } else if (bits == 8) {
        rows[at + i] = static_cast<unsigned char>(value);
      } else {
        const std::size_t bit = i * bits;
        rows[at + bit / 8] |= static_cast<unsigned char>(value << (8 - bits - bit % 8));
      }
    }
  }
  return rows;
}

}  // namespace testing_support
