#include "formats/bmp/bmp_rle.h"

#include <string>

namespace formats {

namespace {

// The data as the decoder sees it: a window of bytes read ahead from the
// source, refilled where a code needs more than it holds.
class CodeWindow {
 public:
  CodeWindow(support::ByteSource& data, std::uint64_t start, std::uint64_t length)
      : Data_(data), Next_(start), Left_(length) {}

  // Whether `count` more bytes (at most 260, a code's longest) are there;
  // reads on when the window holds fewer.
  bool Has(std::size_t count) {
    if (Held_.size() - At_ >= count) return true;
    Held_.erase(Held_.begin(), Held_.begin() + static_cast<std::ptrdiff_t>(At_));
    At_ = 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(Left_, PieceSize));
    if (wanted > 0) {
      const std::size_t kept = Held_.size();
      Held_.resize(kept + wanted);
      const std::int32_t got = Data_.ReadAt(static_cast<std::int64_t>(Next_), Held_.data() + kept,
                                            static_cast<std::int32_t>(wanted));
      Held_.resize(kept + static_cast<std::size_t>(std::max(got, 0)));
      Next_ += static_cast<std::uint64_t>(std::max(got, 0));
      Left_ = got <= 0 ? 0 : Left_ - static_cast<std::uint64_t>(got);
    }
    return Held_.size() >= count;
  }
  unsigned char operator[](std::size_t i) const { return Held_[At_ + i]; }
  void Skip(std::size_t count) {
    At_ += count;
    Taken_ += count;
  }
  // The bytes of codes taken so far.
  std::uint64_t Taken() const { return Taken_; }

 private:
  static constexpr std::size_t PieceSize = 65'536;
  support::ByteSource& Data_;
  std::uint64_t Next_;  // where the window's next bytes come from
  std::uint64_t Left_;  // of the data, not read yet
  std::vector<unsigned char> Held_;
  std::size_t At_ = 0;
  std::uint64_t Taken_ = 0;
};

class RleDecoder {
 public:
  RleDecoder(CodeWindow& data, bool fourBits, std::size_t width, std::size_t paddedWidth,
             std::size_t rows, std::vector<unsigned char>& indices)
      : Data_(data),
        FourBits_(fourBits),
        Width_(width),
        RowRoom_(paddedWidth),
        Rows_(rows),
        Indices_(indices) {}

  std::optional<Problem> Decode() {
    // No image needs more codes than four bytes for each pixel with its
    // padding (a move of one pixel) and an end of each row: data that runs
    // on (a sparse file of zeros, moves that go nowhere) is stopped there,
    // in the time of the image, however long the file.
    const std::uint64_t most = 4 * (std::uint64_t{RowRoom_} + 1) * (std::uint64_t{Rows_} + 1) + 16;
    while (true) {
      if (Data_.Taken() > most) {
        return Fault(ProblemCode::BmpDamaged,
                     "RLE data runs on past all that an image of its size can hold");
      }
      if (!Has(2))
        return Fault(ProblemCode::CutShort, "RLE data ends before its end-of-image code");
      const unsigned char count = Data_[0];
      const unsigned char code = Data_[1];
      Data_.Skip(2);
      if (count > 0) {
        if (auto fault = Room(count)) return fault;
        for (std::size_t i = 0; i < count; ++i) Put(FourBits_ ? Nibble(code, i) : code);
        continue;
      }
      switch (code) {
        case 0:
          // The end of the last row may be coded; a row after it may not.
          if (Y_ >= Rows_) {
            return Fault(
                ProblemCode::BmpDamaged,
                "RLE data ends more rows than the image's height of " + std::to_string(Rows_));
          }
          X_ = 0;
          ++Y_;
          break;
        case 1:
          return std::nullopt;
        case 2: {
          if (!Has(2)) return Fault(ProblemCode::CutShort, "RLE data ends inside a move");
          X_ += Data_[0];
          Y_ += Data_[1];
          Data_.Skip(2);
          if (X_ > RowRoom_ || Y_ > Rows_) {
            return Fault(ProblemCode::BmpDamaged, "an RLE move leaves the image");
          }
          break;
        }
        default: {
          // The indices and the pad byte that makes them even, all in the data:
          // the position never passes its end.
          std::size_t bytes = FourBits_ ? (code + 1u) / 2 : code;
          bytes += bytes % 2;
          if (!Has(bytes))
            return Fault(ProblemCode::CutShort, "RLE data ends inside a run of indices");
          if (auto fault = Room(code)) return fault;
          for (std::size_t i = 0; i < code; ++i) {
            Put(FourBits_ ? Nibble(Data_[i / 2], i) : Data_[i]);
          }
          Data_.Skip(bytes);
          break;
        }
      }
    }
  }

 private:
  bool Has(std::size_t bytes) { return Data_.Has(bytes); }

  // Whether `count` more pixels fit in the current row.
  std::optional<Problem> Room(std::size_t count) const {
    if (Y_ >= Rows_) {
      return Fault(ProblemCode::BmpDamaged,
                   "RLE data holds more rows than the image's height of " + std::to_string(Rows_));
    }
    if (X_ + count > RowRoom_) {
      return Fault(ProblemCode::BmpDamaged, "an RLE run passes the end of row " +
                                                std::to_string(Y_ + 1) + " (" +
                                                std::to_string(Width_) + " pixels, " +
                                                std::to_string(RowRoom_) + " with its padding)");
    }
    return std::nullopt;
  }

  static Problem Fault(ProblemCode code, std::string text) { return {code, std::move(text)}; }

  static unsigned char Nibble(unsigned char byte, std::size_t i) {
    return static_cast<unsigned char>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
  }

  // Pixels in the row's padding are dropped, as an uncompressed row's are.
  void Put(unsigned char index) {
    if (X_ < Width_) Indices_[Y_ * Width_ + X_] = index;
    ++X_;
  }

  CodeWindow& Data_;
  bool FourBits_;
  std::size_t Width_;
  std::size_t RowRoom_;  // the pixels of a row with its padding
  std::size_t Rows_;
  std::vector<unsigned char>& Indices_;
  std::size_t X_ = 0;
  std::size_t Y_ = 0;
};

}  // namespace

std::optional<Problem> DecodeRle(support::ByteSource& data, std::uint64_t start,
                                 std::uint64_t length, bool fourBits, std::size_t width,
                                 std::size_t paddedWidth, std::size_t rows,
                                 std::vector<unsigned char>& indices) {
  CodeWindow window(data, start, length);
  return RleDecoder(window, fourBits, width, paddedWidth, rows, indices).Decode();
}

}  // namespace formats
