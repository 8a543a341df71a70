/*
 * Turns a BMP file into a Picture: palette and one index per pixel up to 8 bits per pixel, red,
 * green, blue, alpha above that. BmpParser does this in a fixed order, info header, bit masks,
 * palette, pixels, and each step leaves in the members what the later ones rely on, such as the
 * depth, the row count and the pixel offset. A step returns a Problem to refuse the file, and the
 * first one ends the parse. Sizes and offsets are checked against the file's length before pixel
 * data is read, so the reading loops need no checks of their own.
 */
#include "formats/bmp/bmp_reader.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

#include "formats/bmp/bmp_layout.h"
#include "formats/bmp/bmp_rle.h"
#include "formats/pixels/highest_index.h"
#include "formats/pixels/packed_rows.h"
#include "support/byte_order.h"

namespace formats {

using support::GetLittleEndian;

namespace {

using bmp_layout::FileHeaderSize;
constexpr std::uint32_t OldHeaderSize = 12;
constexpr std::uint32_t NoCompression = 0;
constexpr std::uint32_t Rle8 = 1;
constexpr std::uint32_t Rle4 = 2;
constexpr std::uint32_t BitFields = 3;
constexpr std::uint32_t AlphaBitFields = 6;

// What a BMP file that import cannot take holds, where it is a kind of BMP
// file: an image coded in a way BMP files borrow from other formats.
std::optional<Problem> UnreadCoding(std::uint32_t compression, bool os2) {
  // The same number means different things by header: 3 is Huffman coding in an OS/2 file but bit
  // fields in a Windows one. A nullopt only says that the coding is none of these four;
  // ReadInfoHeader may still refuse it.
  std::string what;
  if (os2 && compression == 3) {
    what = "an OS/2 BMP file with Huffman coding";
  } else if (os2 && compression == 4) {
    what = "an OS/2 BMP file with RLE24 compression";
  } else if (!os2 && compression == 4) {
    what = "a BMP file holding a JPEG image";
  } else if (!os2 && compression == 5) {
    what = "a BMP file holding a PNG image";
  } else {
    return std::nullopt;
  }
  return Problem{ProblemCode::BmpUnsupported,
                 what + ", which import does not read: save it as PNG or as a plain BMP file"};
}

// One colour channel of a pixel held in bit fields: the bits of `mask`,
// scaled to 0..255.
class Channel {
 public:
  // Shifts the mask down to its lowest set bit, so 0x7C00 gives a shift of 10 and a largest value
  // of 31. A zero mask has to leave first, as the loop would never end on it; such a channel
  // yields `absent` for every pixel.
  explicit Channel(std::uint32_t mask, unsigned char absent = 0) : Mask_(mask), Absent_(absent) {
    if (mask == 0) return;
    while ((mask & 1u) == 0) {
      mask >>= 1;
      ++Shift_;
    }
    Largest_ = mask;
  }
  bool Present() const { return Mask_ != 0; }
  unsigned char Of(std::uint32_t pixel) const {
    if (Mask_ == 0) return Absent_;
    const std::uint64_t value = (pixel & Mask_) >> Shift_;
    // Adding half the divisor rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The value
    // is 64 bits wide because a mask of many bits times 255 passes 32 bits.
    return static_cast<unsigned char>((value * 255 + Largest_ / 2) / Largest_);
  }

 private:
  std::uint32_t Mask_;
  unsigned char Absent_;
  unsigned Shift_ = 0;
  std::uint64_t Largest_ = 1;
};

std::string BmpKind(std::uint32_t bits) {
  return std::string(bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit BMP file";
}

// The largest header read: the file header and the longest info header.
constexpr std::size_t MostHeaderBytes = FileHeaderSize + 124;
// Rows are read in pieces of about this many bytes.
constexpr std::size_t RowPieceSize = 1 << 20;

// Reads only the bytes its headers say the image occupies: the headers, the
// palette and the pixel data, so that a file padded far beyond its image
// (a sparse file of gigabytes) costs what its image costs.
class BmpParser {
 public:
  BmpParser(support::ByteSource& file, std::size_t maxPixels, PixelReading reading)
      : File_(file), Length_(file.Length()), MaxPixels_(maxPixels), Reading_(reading) {}

  // Moves the picture out at the end, so a parser serves one call only.
  Result<Picture> Parse() {
    Head_.resize(MostHeaderBytes);
    // Shrunk to the bytes that arrived, so that Head_.size() tells the later steps which header
    // fields exist. A small file is no error yet.
    Head_.resize(static_cast<std::size_t>(
        File_.ReadAt(0, Head_.data(), static_cast<std::int32_t>(Head_.size()))));
    if (Head_.size() < 2 || Head_[0] != 'B' || Head_[1] != 'M') {
      return Problem{ProblemCode::NotBmp, "not a BMP file (no \"BM\" at its start)"};
    }
    // 18 bytes reach just past the info header's own size field at offset 14, which ReadInfoHeader
    // reads before it can know how much more it needs.
    if (Head_.size() < FileHeaderSize + 4) {
      return Problem{ProblemCode::CutShort, "cut short: " + std::to_string(Length_) +
                                                " bytes, too few for a BMP file's headers"};
    }
    // Only a size larger than the file is refused. A smaller one, 0 included, passes, and the
    // later checks go by the real length.
    const std::uint32_t sizeField = Field(2, 4);
    if (sizeField > Length_) {
      return Problem{ProblemCode::CutShort, "cut short: its header gives " +
                                                std::to_string(sizeField) +
                                                " bytes, the file has " + std::to_string(Length_)};
    }
    if (auto fault = ReadInfoHeader()) return *fault;
    if (auto fault = ReadMasks()) return *fault;
    if (auto fault = ReadPalette()) return *fault;
    // Colours have no palette to exceed, so this branch ends without CheckIndices.
    if (Bits_ > 8) {
      if (auto fault = ReadColours()) return *fault;
      return std::move(Image_);
    }
    if (auto fault = ReadPixels()) return *fault;
    if (auto fault = CheckIndices()) return *fault;
    return std::move(Image_);
  }

 private:
  // Does not check the position: the caller must first have compared Head_.size() with the end of
  // the field.
  std::uint32_t Field(std::size_t position, std::size_t width) const {
    return GetLittleEndian(Head_.data() + position, width);
  }

  static Problem Damaged(std::string text) { return {ProblemCode::BmpDamaged, std::move(text)}; }

  std::optional<Problem> ReadInfoHeader() {
    HeaderSize_ = Field(14, 4);
    static constexpr std::uint32_t known[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(known), std::end(known), HeaderSize_) == std::end(known)) {
      return Problem{ProblemCode::BmpUnsupported,
                     "an info header of " + std::to_string(HeaderSize_) +
                         " bytes: import reads those of 12, 16 and 64 (OS/2), 40, 52, 56, 108 "
                         "and 124 bytes"};
    }
    // From here on each field inside the info header can be read with Field.
    if (Head_.size() < FileHeaderSize + HeaderSize_) {
      return Problem{ProblemCode::CutShort, "cut short inside its info header"};
    }
    std::uint32_t planes = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t coloursUsed = 0;
    if (HeaderSize_ == OldHeaderSize) {
      // The 12-byte header has unsigned 16-bit sizes, so its height cannot be negative, and it has
      // no compression or colour count: those keep their defaults of 0.
      width = Field(18, 2);
      height = Field(20, 2);
      planes = Field(22, 2);
      Bits_ = Field(24, 2);
    } else {
      // The cast to a signed 32-bit value comes before the widening, so that 0xFFFFFFFF becomes -1
      // and not 4294967295. A negative height means that the rows are stored top-down.
      width = static_cast<std::int32_t>(Field(18, 4));
      height = static_cast<std::int32_t>(Field(22, 4));
      planes = Field(26, 2);
      Bits_ = Field(28, 2);
      // The 16-byte header ends after the bit depth, so it too keeps the defaults for these three.
      if (HeaderSize_ >= 40) {
        Compression_ = Field(30, 4);
        ImageSize_ = Field(34, 4);
        coloursUsed = Field(46, 4);
      }
    }
    const bool os2 = HeaderSize_ == 16 || HeaderSize_ == 64;
    // Comes before the depth check, because a BMP file holding a JPEG or PNG image may give 0 bits
    // per pixel and would otherwise be refused for its depth.
    if (auto refusal = UnreadCoding(Compression_, os2)) return refusal;
    static constexpr std::uint32_t depths[] = {1, 2, 4, 8, 16, 24, 32};
    if (std::find(std::begin(depths), std::end(depths), Bits_) == std::end(depths)) {
      return Problem{
          ProblemCode::BmpUnsupported,
          std::to_string(Bits_) + " bits per pixel: import reads 1, 2, 4, 8, 16, 24 and 32"};
    }
    // What passes: with a 12-byte header, no 16 or 32 bits; 24-bit and OS/2 colour files only
    // uncompressed; other 16- and 32-bit files plain or with bit fields; up to 8 bits plain or
    // RLE. ReadMasks and ReadPixels rely on this and do not test the pairs again.
    if ((HeaderSize_ == OldHeaderSize && Bits_ != 24 && Bits_ > 8) ||
        (Bits_ > 8 && (Bits_ == 24 || os2) && Compression_ != NoCompression) ||
        (Bits_ > 8 && Compression_ != NoCompression && Compression_ != BitFields &&
         Compression_ != AlphaBitFields) ||
        (Bits_ <= 8 && Compression_ != NoCompression && Compression_ != Rle8 &&
         Compression_ != Rle4)) {
      return Damaged("compression " + std::to_string(Compression_) + " with " +
                     std::to_string(Bits_) + " bits per pixel, which no BMP file has");
    }
    // The test above lets either RLE kind through for any depth up to 8; here each is tied to its
    // own, so RLE8 with 4 bits stops.
    if ((Compression_ == Rle8 && Bits_ != 8) || (Compression_ == Rle4 && Bits_ != 4)) {
      return Damaged(std::string(Compression_ == Rle8 ? "RLE8" : "RLE4") + " compression with " +
                     std::to_string(Bits_) + " bits per pixel");
    }
    if (planes != 1) return Damaged(std::to_string(planes) + " planes: a BMP file has 1");
    if (width < 1) {
      return Problem{ProblemCode::SizeInvalid,
                     "width " + std::to_string(width) + ": at least 1 needed"};
    }
    if (height == 0) return Problem{ProblemCode::SizeInvalid, "height 0"};
    if (height < 0 && (Compression_ == Rle8 || Compression_ == Rle4)) {
      return Damaged("rows top-down (a negative height) in an RLE-compressed file");
    }
    // Taken in 64 bits, where the absolute value of the lowest 32-bit height, 2147483648, still
    // fits. The product below is at most about 2^62, so it cannot wrap and slip under the limit.
    const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(height));
    if (static_cast<std::uint64_t>(width) * rows > MaxPixels_) {
      return Problem{ProblemCode::ImageTooLarge, "an image of " + std::to_string(width) + " x " +
                                                     std::to_string(rows) +
                                                     " pixels, more than a MAT file holds"};
    }
    Image_.Width = static_cast<std::int32_t>(width);
    // Keeps its sign, which is how the picture tells top-down rows from bottom-up ones; Rows_
    // holds the plain count.
    Image_.Height = static_cast<std::int32_t>(height);
    Image_.Kind = BmpKind(Bits_);
    Image_.RowOrderRecorded = true;  // its height, as export writes the MAT file's
    Columns_ = static_cast<std::size_t>(width);
    Rows_ = static_cast<std::size_t>(rows);
    if (Bits_ > 8) return std::nullopt;
    const std::uint32_t most = std::uint32_t{1} << Bits_;
    // A count of 0 stands for the full table: 16 entries at 4 bits, 256 at 8. With 300 at 8 bits
    // the warning is added and 256 are used.
    PaletteSize_ = coloursUsed == 0 ? most : coloursUsed;
    if (PaletteSize_ > most) {
      Image_.Warnings.push_back({ProblemCode::PaletteTruncated,
                                 "a colour table of " + std::to_string(coloursUsed) +
                                     " entries: the first " + std::to_string(most) + " used, as " +
                                     std::to_string(Bits_) + " bits per pixel reach no more"});
      PaletteSize_ = most;
    }
    return std::nullopt;
  }

  // The bit fields of a 16- or 32-bit file: in the header or after it.
  std::optional<Problem> ReadMasks() {
    if (Bits_ <= 8 || Bits_ == 24) return std::nullopt;
    const bool fields = Compression_ == BitFields || Compression_ == AlphaBitFields;
    // Without masks the layout is fixed: five bits a channel at 16 bits, eight at 32 with the top
    // byte as possible alpha. A 16-bit pixel has no alpha mask, so its alpha reads as 255.
    if (!fields) {
      Red_ = Channel(Bits_ == 16 ? 0x7C00 : 0xFF0000);
      Green_ = Channel(Bits_ == 16 ? 0x03E0 : 0xFF00);
      Blue_ = Channel(Bits_ == 16 ? 0x001F : 0xFF);
      Alpha_ = Channel(Bits_ == 32 ? 0xFF000000 : 0, 255);
      AlphaWhereAny_ = Bits_ == 32;
      return std::nullopt;
    }
    // The colour masks start at offset 54 either way: right behind a 40-byte header, or inside a
    // longer one. Only in the first case do they push the palette start back, by 12 bytes, or by
    // 16 with an alpha mask.
    const bool withAlpha = HeaderSize_ >= 56 || Compression_ == AlphaBitFields;
    if (HeaderSize_ < 52) MasksAfterHeader_ = withAlpha ? 16 : 12;
    if (Head_.size() < FileHeaderSize + 40 + (withAlpha ? 16 : 12)) {
      return Problem{ProblemCode::CutShort, "cut short inside its bit-field masks"};
    }
    Red_ = Channel(Field(54, 4));
    Green_ = Channel(Field(58, 4));
    Blue_ = Channel(Field(62, 4));
    Alpha_ = Channel(withAlpha ? Field(66, 4) : 0, 255);
    // One or two missing colour masks are accepted and read as 0; only a file lacking all three is
    // refused.
    if (!Red_.Present() && !Green_.Present() && !Blue_.Present()) {
      return Damaged("bit fields without a colour mask");
    }
    return std::nullopt;
  }

  // Runs for colour files too, because it sets and checks PixelOffset_: ReadPixels and ReadColours
  // subtract it from Length_ and need a result that is not negative.
  std::optional<Problem> ReadPalette() {
    PixelOffset_ = Field(10, 4);
    const std::size_t start = FileHeaderSize + HeaderSize_ + MasksAfterHeader_;
    if (PixelOffset_ < start) {
      return Damaged("its pixels at offset " + std::to_string(PixelOffset_) +
                     " lie inside its headers");
    }
    if (PixelOffset_ > Length_) {
      return Damaged("its pixels at offset " + std::to_string(PixelOffset_) +
                     " lie beyond the end of the file (" + std::to_string(Length_) + " bytes)");
    }
    // A colour table beside pixels in colour only suggests colours: unread.
    if (Bits_ > 8) return std::nullopt;
    // The 12-byte header goes with three-byte entries, the others with four, of which the last
    // byte is ignored.
    const std::size_t entrySize = HeaderSize_ == OldHeaderSize ? 3 : 4;
    // The table cannot run into the pixels, whatever count the header gives. With a 40-byte header
    // and pixels at offset 118, (118 - 54) / 4 leaves 16 entries even if 256 were announced.
    const std::size_t entries =
        std::min<std::size_t>(PaletteSize_, (PixelOffset_ - start) / entrySize);
    if (entries == 0) return Problem{ProblemCode::PaletteEmpty, "no palette before its pixels"};
    // Inside the file, before the pixels: all of it arrives.
    std::vector<unsigned char> table(entries * entrySize);
    File_.ReadAt(static_cast<std::int64_t>(start), table.data(),
                 static_cast<std::int32_t>(table.size()));
    Image_.Palette.resize(3 * entries);
    for (std::size_t i = 0; i < entries; ++i) {
      const unsigned char* entry = table.data() + i * entrySize;
      // Entries are stored blue, green, red and turned round here.
      Image_.Palette[3 * i] = entry[2];
      Image_.Palette[3 * i + 1] = entry[1];
      Image_.Palette[3 * i + 2] = entry[0];
    }
    return std::nullopt;
  }

  std::optional<Problem> ReadPixels() {
    const auto inFile = static_cast<std::uint64_t>(Length_ - PixelOffset_);
    // Rows padded to four bytes; in 64 bits: width x bits passes a 32-bit
    // size for a wide image.
    std::uint64_t stride = (std::uint64_t{Columns_} * Bits_ + 31) / 32 * 4;
    if (Compression_ != NoCompression) {
      // A size of 0 passes and then means that the data runs to the end of the file.
      if (ImageSize_ > inFile) {
        return Problem{ProblemCode::CutShort, "RLE data of " + std::to_string(ImageSize_) +
                                                  " bytes runs past the end of the file"};
      }
      Image_.Indices.resize(Columns_ * Rows_);
      // The padded row width is passed in pixels as well: 5 columns at 4 bits have a stride of 4
      // bytes, which is 8 pixels.
      return DecodeRle(File_, PixelOffset_, ImageSize_ == 0 ? inFile : ImageSize_,
                       Compression_ == Rle4, Columns_, static_cast<std::size_t>(stride * 8 / Bits_),
                       Rows_, Image_.Indices);
    }
    // Accepts 8-bit rows written without padding, recognised by the exact byte count. For 10 x 5
    // pixels the stride is 12 and padded rows need 60 bytes; if exactly 50 follow the offset, the
    // stride becomes 10.
    if (Bits_ == 8 && Columns_ % 4 != 0 && inFile == Columns_ * Rows_) stride = Columns_;
    // Counts whole rows, padding included, and ignores bytes beyond the last one. Past this check,
    // every row read below lies inside the file.
    if (inFile / stride < Rows_) {
      return Problem{ProblemCode::CutShort, "its pixel data holds " +
                                                std::to_string(inFile / stride) + " of its " +
                                                std::to_string(Rows_) + " rows"};
    }
    // Without padding the pixels are one unbroken run of bytes, so they can be read in one go or
    // left where they are. PlainRowsAt is set in both cases.
    if (Bits_ == 8 && stride == Columns_) {
      Image_.PlainRowsAt = PixelOffset_;
      // Left only where a 32-bit position reaches them, as every file's do
      // but a sparse giant's.
      if (Reading_ == PixelReading::LeavePlainRows && PixelOffset_ <= INT32_MAX) {
        Image_.Highest =
            HighestIndex(File_, PixelOffset_, static_cast<std::int64_t>(Columns_ * Rows_));
        // Only a fault to tell needs the pixels themselves.
        if (Image_.Highest < Image_.Palette.size() / 3) {
          // Tells CheckIndices to stay out: Indices is empty then, and there would be no highest
          // element to take.
          Skipped_ = true;
          return std::nullopt;
        }
      }
      Image_.Indices.resize(Columns_ * Rows_);
      ReadInto(PixelOffset_, Image_.Indices.data(), Image_.Indices.size());
      return std::nullopt;
    }
    Image_.Indices.resize(Columns_ * Rows_);
    // At least one row, for rows longer than a piece. A stride of 4096 gives 256 rows a piece.
    const std::size_t rowsAPiece =
        std::max<std::size_t>(1, static_cast<std::size_t>(RowPieceSize / stride));
    std::vector<unsigned char> piece(static_cast<std::size_t>(stride) *
                                     std::min(rowsAPiece, Rows_));
    for (std::size_t first = 0; first < Rows_; first += rowsAPiece) {
      const std::size_t rows = std::min(rowsAPiece, Rows_ - first);
      ReadInto(PixelOffset_ + first * stride, piece.data(),
               static_cast<std::size_t>(rows * stride));
      for (std::size_t y = 0; y < rows; ++y) {
        // Rows keep the order of the file; nothing is flipped here.
        UnpackRow(piece.data() + static_cast<std::size_t>(y * stride), Columns_, Bits_,
                  Image_.Indices.data() + (first + y) * Columns_);
      }
    }
    return std::nullopt;
  }

  // The pixels of a file without a palette, as red, green, blue, alpha.
  std::optional<Problem> ReadColours() {
    const auto inFile = static_cast<std::uint64_t>(Length_ - PixelOffset_);
    const std::uint64_t stride = (std::uint64_t{Columns_} * Bits_ + 31) / 32 * 4;
    if (inFile / stride < Rows_) {
      return Problem{ProblemCode::CutShort, "its pixel data holds " +
                                                std::to_string(inFile / stride) + " of its " +
                                                std::to_string(Rows_) + " rows"};
    }
    Image_.Colours.resize(4 * Columns_ * Rows_);
    const std::size_t rowsAPiece =
        std::max<std::size_t>(1, static_cast<std::size_t>(RowPieceSize / stride));
    std::vector<unsigned char> piece(static_cast<std::size_t>(stride) *
                                     std::min(rowsAPiece, Rows_));
    const std::size_t bytesAPixel = Bits_ / 8;
    bool anyAlpha = false;
    for (std::size_t first = 0; first < Rows_; first += rowsAPiece) {
      const std::size_t rows = std::min(rowsAPiece, Rows_ - first);
      ReadInto(PixelOffset_ + first * stride, piece.data(),
               static_cast<std::size_t>(rows * stride));
      for (std::size_t y = 0; y < rows; ++y) {
        const unsigned char* row = piece.data() + static_cast<std::size_t>(y * stride);
        unsigned char* out = Image_.Colours.data() + 4 * (first + y) * Columns_;
        for (std::size_t x = 0; x < Columns_; ++x, out += 4) {
          const unsigned char* at = row + x * bytesAPixel;
          // 24-bit pixels have fixed byte places and no alpha, so they skip the channels and are
          // set opaque.
          if (Bits_ == 24) {
            out[0] = at[2];
            out[1] = at[1];
            out[2] = at[0];
            out[3] = 255;
            continue;
          }
          const std::uint32_t pixel = GetLittleEndian(at, bytesAPixel);
          out[0] = Red_.Of(pixel);
          out[1] = Green_.Of(pixel);
          out[2] = Blue_.Of(pixel);
          out[3] = Alpha_.Of(pixel);
          // Looks at the scaled value over the whole image, so the decision below can only be made
          // after the last row.
          anyAlpha = anyAlpha || out[3] != 0;
        }
      }
    }
    // The fourth byte of a plain 32-bit file is alpha only where some pixel
    // uses it: most writers leave it 0 for an opaque image.
    if (AlphaWhereAny_ && !anyAlpha) {
      for (std::size_t i = 3; i < Image_.Colours.size(); i += 4) Image_.Colours[i] = 255;
    }
    return std::nullopt;
  }

  // Bytes the file is known to hold, read in pieces a read can take.
  void ReadInto(std::uint64_t position, unsigned char* into, std::size_t count) {
    // ReadAt takes a signed 32-bit count, which 2^30 fits.
    constexpr std::size_t most = 1 << 30;
    for (std::size_t done = 0; done < count;) {
      const std::size_t wanted = std::min(count - done, most);
      const std::int32_t got = File_.ReadAt(static_cast<std::int64_t>(position + done), into + done,
                                            static_cast<std::int32_t>(wanted));
      // A short read is continued from where it stopped; one that brings nothing ends the loop,
      // which would otherwise never finish.
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
  }

  std::optional<Problem> CheckIndices() {
    if (Skipped_) return std::nullopt;
    // The highest index first, which the machine finds many bytes at a time.
    Image_.Highest = *std::max_element(Image_.Indices.begin(), Image_.Indices.end());
    return PixelBeyondPalette(Image_.Indices, Columns_, Image_.Highest, Image_.Entries());
  }

  // Held by reference, so the source must outlive the parser.
  support::ByteSource& File_;
  std::int64_t Length_;
  std::vector<unsigned char> Head_;  // the file header and the info header, as far as they go
  std::size_t MaxPixels_;
  PixelReading Reading_;
  bool Skipped_ = false;  // the plain rows were left in the file
  Picture Image_;
  std::uint32_t HeaderSize_ = 0;
  std::uint32_t Bits_ = 0;
  std::uint32_t Compression_ = NoCompression;
  // Read only for RLE files.
  std::uint32_t ImageSize_ = 0;
  // The entries wanted, at most 2 to the power of Bits_; ReadPalette may find room for fewer.
  std::uint32_t PaletteSize_ = 0;
  std::uint32_t PixelOffset_ = 0;
  std::uint32_t MasksAfterHeader_ = 0;  // bytes of bit fields between the header and the palette
  Channel Red_{0};
  Channel Green_{0};
  Channel Blue_{0};
  Channel Alpha_{0, 255};
  bool AlphaWhereAny_ = false;  // alpha counts only where some pixel's is not 0
  std::size_t Columns_ = 0;
  std::size_t Rows_ = 0;
};

}  // namespace

Result<Picture> ReadBmp(support::ByteSource& file, std::size_t maxPixels, PixelReading reading) {
  return BmpParser(file, maxPixels, reading).Parse();
}

}  // namespace formats
