#include "formats/png/png_reader.h"

#include <spng.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "formats/pixels/highest_index.h"
#include "formats/pixels/packed_rows.h"
#include "formats/png/png_writer.h"

namespace formats {

namespace {

// A chunk libspng keeps in memory (text, profiles) is at most this long, and
// all of them together: a file's ancillary chunks cost no more than this.
constexpr std::size_t ChunkLimit = 4 << 20;
constexpr std::size_t ChunkCacheLimit = 8 << 20;
// Deflate packs at most 1032 bytes into one: an image whose rows would take
// more than that of the file's length cannot be there, and is refused before
// memory is taken for it.
constexpr std::uint64_t MostDeflateRatio = 1032;

struct ContextFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// The file as libspng is handed it: without the text chunks of keywords
// the reader does not read (an editor's comments, a tool's metadata), so
// that any amount of them costs reading time and no memory, and never
// trips the bound on the chunks libspng keeps. Chunks stay whole, each with
// its own checksum.
class Stream {
 public:
  explicit Stream(support::ByteSource& file) : File_(file) {}

  // Whether a "MAT sheet" text was passed over.
  bool SheetSeen() const { return SheetSeen_; }

  int Read(unsigned char* into, std::size_t length) {
    for (std::size_t done = 0; done < length;) {
      if (Position_ == NextChunk_) SkipUnread();
      const std::size_t wanted = std::min<std::size_t>(
          {length - done, static_cast<std::size_t>(NextChunk_ - Position_), std::size_t{1} << 30});
      const std::int32_t got =
          File_.ReadAt(Position_, into + done, static_cast<std::int32_t>(wanted));
      if (got <= 0) return SPNG_IO_EOF;
      done += static_cast<std::size_t>(got);
      Position_ += got;
    }
    return 0;
  }

 private:
  // Passes over the text chunks at Position_ that the reader does not read,
  // and finds where the next chunk starts.
  void SkipUnread() {
    for (;;) {
      unsigned char head[8 + 80];  // length, type, and a keyword's room
      const std::int32_t got = File_.ReadAt(Position_, head, sizeof head);
      if (got < 8) {
        NextChunk_ = INT64_MAX;  // the end, or a chunk cut short: libspng says which
        return;
      }
      const std::int64_t size = std::int64_t{head[0]} << 24 | std::int64_t{head[1]} << 16 |
                                std::int64_t{head[2]} << 8 | std::int64_t{head[3]};
      const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
      const std::string_view data(reinterpret_cast<const char*>(head + 8),
                                  static_cast<std::size_t>(std::min<std::int64_t>(size, got - 8)));
      const std::string_view keyword = data.substr(0, data.find('\0'));
      const bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
      if (text && keyword == MatSheetKeyword) SheetSeen_ = true;
      if (size > INT32_MAX || !text || keyword.size() == data.size() || keyword == MatRowsKeyword ||
          keyword == MatPaletteKeyword) {
        NextChunk_ = size > INT32_MAX ? INT64_MAX : Position_ + 12 + size;
        return;
      }
      Position_ += 12 + size;
    }
  }

  support::ByteSource& File_;
  bool SheetSeen_ = false;
  std::int64_t Position_ = 0;
  std::int64_t NextChunk_ = 8;  // after the signature
};

int ReadStream(spng_ctx*, void* user, void* into, std::size_t length) {
  return static_cast<Stream*>(user)->Read(static_cast<unsigned char*>(into), length);
}

// An early end gets a code of its own, apart from damage, which carries libspng's own wording.
// ReadStream's SPNG_IO_EOF comes back through the libspng calls to here.
Problem Fault(int error) {
  if (error == SPNG_IO_EOF) return {ProblemCode::CutShort, "cut short: the PNG file ends early"};
  return {ProblemCode::PngDamaged, std::string("damaged PNG file: ") + spng_strerror(error)};
}

std::string PngKind(const spng_ihdr& header) {
  const char* type = "";
  switch (header.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
      type = "a greyscale";
      break;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      type = "an RGB";
      break;
    case SPNG_COLOR_TYPE_INDEXED:
      type = "an indexed";
      break;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      type = "a greyscale and alpha";
      break;
    default:
      type = "an RGBA";
      break;
  }
  return std::string(type) + " PNG file (" + std::to_string(header.bit_depth) + " bits)";
}

// The one value the texts give a keyword: none where no text gives one,
// nor where two disagree (said as a warning on `picture`).
std::optional<std::string_view> Recorded(const std::vector<spng_text>& texts,
                                         std::string_view keyword, Picture& picture) {
  std::optional<std::string_view> value;
  for (const spng_text& text : texts) {
    if (keyword != text.keyword) continue;
    const std::string_view given(text.text, text.length);
    if (value && *value != given) {
      picture.Warnings.push_back(
          {ProblemCode::RecordsDisagree, "its texts record two \"" + std::string(keyword) +
                                             "\" that disagree: neither is taken"});
      return std::nullopt;
    }
    value = given;
  }
  return value;
}

// What the file's texts record of the MAT file it was exported from: its
// row order ("MAT rows") and its palette's NAME ("MAT palette"); whether it
// was stored bottom-up.
bool ReadRecords(spng_ctx* context, Picture& picture) {
  std::uint32_t count = 0;
  if (spng_get_text(context, nullptr, &count) != 0 || count == 0) return false;
  std::vector<spng_text> texts(count);
  if (spng_get_text(context, texts.data(), &count) != 0) return false;
  const std::optional<std::string_view> rows = Recorded(texts, MatRowsKeyword, picture);
  if (const std::optional<std::string_view> name = Recorded(texts, MatPaletteKeyword, picture);
      name && IsRecordableName(*name)) {
    picture.RecordedPaletteName = std::string(*name);
  }
  if (!rows || (*rows != "bottom-up" && *rows != "top-down")) return false;
  picture.RowOrderRecorded = true;
  return *rows == "bottom-up";
}

class PngParser {
 public:
  PngParser(support::ByteSource& file, std::size_t maxPixels)
      : Ahead_(file), Stream_(Ahead_), Length_(file.Length()), MaxPixels_(maxPixels) {}

  Result<Picture> Parse() {
    Context context(spng_ctx_new(0));
    if (!context) throw std::bad_alloc();
    spng_ctx* png = context.get();
    spng_set_chunk_limits(png, ChunkLimit, ChunkCacheLimit);
    spng_set_png_stream(png, ReadStream, &Stream_);
    spng_ihdr header{};
    if (const int error = spng_get_ihdr(png, &header)) return Fault(error);
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels > MaxPixels_ || header.width > INT32_MAX || header.height > INT32_MAX) {
      return Problem{ProblemCode::ImageTooLarge, "an image of " + std::to_string(header.width) +
                                                     " x " + std::to_string(header.height) +
                                                     " pixels, more than a MAT file holds"};
    }
    const std::uint64_t rowBytes =
        (std::uint64_t{header.width} * header.bit_depth *
             (header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA   ? 4
              : header.color_type == SPNG_COLOR_TYPE_TRUECOLOR       ? 3
              : header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ? 2
                                                                     : 1) +
         7) /
            8 +
        1;
    if (rowBytes * header.height > MostDeflateRatio * static_cast<std::uint64_t>(Length_)) {
      return Problem{ProblemCode::CutShort, "its data of " + std::to_string(Length_) +
                                                " bytes cannot hold an image of " +
                                                std::to_string(header.width) + " x " +
                                                std::to_string(header.height) + " pixels"};
    }
    Image_.Width = static_cast<std::int32_t>(header.width);
    Image_.Height = -static_cast<std::int32_t>(header.height);
    Image_.Kind = PngKind(header);
    if (header.color_type == SPNG_COLOR_TYPE_INDEXED) {
      if (auto fault = ReadIndexed(png, header)) return *fault;
    } else {
      Image_.Colours.resize(4 * static_cast<std::size_t>(pixels));
      if (const int error = spng_decode_image(png, Image_.Colours.data(), Image_.Colours.size(),
                                              SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
        return Fault(error);
      }
    }
    if (ReadRecords(png, Image_)) {
      Image_.Height = -Image_.Height;
      ReverseRows(Image_);
    }
    Image_.RecordsSheet = Stream_.SheetSeen();
    return std::move(Image_);
  }

 private:
  // Fills in the palette, the opacities and the indices, in that order, then checks that each
  // index has an entry.
  std::optional<Problem> ReadIndexed(spng_ctx* png, const spng_ihdr& header) {
    spng_plte palette{};
    if (const int error = spng_get_plte(png, &palette)) return Fault(error);
    if (palette.n_entries == 0) return Problem{ProblemCode::PaletteEmpty, "an empty palette"};
    for (std::uint32_t i = 0; i < palette.n_entries; ++i) {
      Image_.Palette.insert(Image_.Palette.end(), {palette.entries[i].red, palette.entries[i].green,
                                                   palette.entries[i].blue});
    }
    spng_trns transparency{};
    // A missing tRNS is usual and leaves PaletteAlpha empty. A tRNS may be shorter than the
    // palette: with 3 alphas for 16 entries, entries 3 to 15 stay at 255.
    if (spng_get_trns(png, &transparency) == 0 && transparency.n_type3_entries > 0) {
      Image_.PaletteAlpha.assign(palette.n_entries, 255);
      std::copy_n(transparency.type3_alpha,
                  std::min(transparency.n_type3_entries, palette.n_entries),
                  Image_.PaletteAlpha.begin());
    }
    std::size_t size = 0;
    // SPNG_FMT_PNG keeps the file's own bit depth, so indices are not turned into colours, and
    // rows below 8 bits arrive packed.
    if (const int error = spng_decoded_image_size(png, SPNG_FMT_PNG, &size)) return Fault(error);
    std::vector<unsigned char> packed(size);
    if (const int error = spng_decode_image(png, packed.data(), size, SPNG_FMT_PNG, 0)) {
      return Fault(error);
    }
    const std::size_t columns = header.width;
    const std::size_t rows = header.height;
    // Each decoded row starts on a whole byte, so the size divides evenly. Zero rows cannot occur,
    // as libspng refuses a header with a zero side.
    const std::size_t rowSize = size / rows;
    Image_.Indices.resize(columns * rows);
    for (std::size_t y = 0; y < rows; ++y) {
      UnpackRow(packed.data() + y * rowSize, columns, header.bit_depth,
                Image_.Indices.data() + y * columns);
    }
    Image_.Highest = *std::max_element(Image_.Indices.begin(), Image_.Indices.end());
    return PixelBeyondPalette(Image_.Indices, columns, Image_.Highest, Image_.Entries());
  }

  // Stream_ keeps a reference to this member, so a parser has to stay where it was built; ReadPng
  // uses it once, in place.
  support::ReadAheadBytes Ahead_;  // libspng asks for a few bytes at a time
  Stream Stream_;
  std::int64_t Length_;
  std::size_t MaxPixels_;
  Picture Image_;
};

}  // namespace

Result<Picture> ReadPng(support::ByteSource& file, std::size_t maxPixels) {
  return PngParser(file, maxPixels).Parse();
}

}  // namespace formats
