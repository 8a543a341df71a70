#include "corvane/convert_file.h"

#include <array>
#include <cstring>
#include <memory>

#include "corvane/classic_bmp_header.h"
#include "corvane/entry_finder.h"
#include "corvane/external_palette.h"
#include "corvane/lines.h"
#include "corvane/palette_entries.h"
#include "corvane/target_guard.h"
#include "iffreader/iffreader.h"
#include "iffreader/mat_layout.h"
#include "support/checked_file.h"
#include "support/checked_math.h"

namespace corvane {

namespace {

// The longest pixel data a BMP of this program holds, and the pieces in
// which pixels are copied where the system cannot copy them itself.
constexpr std::int32_t MaxPixelBytes = 10'000'000;
constexpr std::int32_t CopyPieceSize = 65'536;

// Where the entries a conversion reads lie in the source.
struct SourceEntries {
  ChunkInfo Palette;  // the entry after "PAL "
  ChunkInfo Pixels;
  ChunkInfo Info;
};

// The pixel length as the length field gives it, in two 16-bit halves: the
// upper half is multiplied out first, so a field with its top bit set
// overflows before the lower half is read.
std::int32_t ReadPixelLength(CheckedFile& source, const ChunkInfo& pixels) {
  source.Seek(CheckedAdd(pixels.Offset, 4));
  unsigned char half[2];
  source.ReadExact(half, 2);
  const std::int32_t high = CheckedMul((half[0] << 8) | half[1], 65'536);
  source.ReadExact(half, 2);
  return CheckedAdd(high, (half[0] << 8) | half[1]);
}

// True when the pixel entry's length field holds more than a BMP of this
// program may: known from the walk before any target is touched. The walk
// read that very field whole (also for a FORM, whose length lies where a
// chunk's does) and made it even, which moves no length across the even
// limit. A field with its top bit set is negative here and fails later,
// where the pixels are copied.
bool PixelDataTooLong(const ChunkInfo& pixels) { return pixels.Size > MaxPixelBytes; }

static_assert(MaxPixelBytes % 2 == 0);

class Conversion {
 public:
  Conversion(Console& console, const std::string& sourceName, const std::string& targetName,
             platform::Links targetLinks)
      : Console_(console), Source_(sourceName), Target_(targetName), TargetLinks_(targetLinks) {}

  bool Run();

 private:
  bool LocateEntries();
  bool OpenTarget(const std::string& paletteFile);
  void OpenSource();
  void ReserveHeaders();
  void WriteInternalPalette();
  void WriteExternalPalette();
  void CopyPixels();
  void WriteHeaders();

  Console& Console_;
  CheckedFile Source_;
  CheckedFile Target_;
  platform::Links TargetLinks_;
  SourceEntries Entries_;
  ExternalPalette External_;
  std::int32_t PixelCount_ = 0;
};

bool Conversion::Run() {
  if (!LocateEntries()) return false;
  const bool external = Entries_.Palette.ID == mat_layout::Name;
  if (!OpenTarget(external ? External_.Path : std::string())) return false;

  if (external) {
    WriteExternalPalette();
  } else {
    WriteInternalPalette();
  }
  CopyPixels();
  WriteHeaders();
  return true;
}

// Every lookup in the source and the palette file, before any target is
// touched; the walk's file is given back before the target is created.
bool Conversion::LocateEntries() {
  EntryFinder entries(Source_.Name(),
                      {mat_layout::Bitm, mat_layout::Pal, mat_layout::Pxls, mat_layout::Info},
                      mat_layout::Pal);
  ChunkInfo bitm;
  if (!entries.Find(mat_layout::Bitm, bitm)) {
    Console_.WriteLine(lines::NotAMatFile);
    return false;
  }
  if (!entries.FindFollowing(Entries_.Palette)) {
    Console_.WriteLine(lines::UnknownError);
    return false;
  }

  const bool external = Entries_.Palette.ID == mat_layout::Name;
  if (external && !LocateExternalPalette(Console_, Source_.Name(), Entries_.Palette, External_)) {
    return false;
  }
  if (!entries.Find(mat_layout::Pxls, Entries_.Pixels) ||
      !entries.Find(mat_layout::Info, Entries_.Info) || PixelDataTooLong(Entries_.Pixels)) {
    Console_.WriteLine(lines::UnknownError);
    return false;
  }
  return true;
}

// Opens the target, creating it when missing, and truncates it only once
// it is known to be neither the source, nor the palette file, nor another
// MAT file; such a target is closed again untouched.
bool Conversion::OpenTarget(const std::string& paletteFile) {
  Target_.OpenForReplacing(TargetLinks_);
  // An empty file (a new one above all) is nothing to protect, since the
  // source and the palette file hold entries; nor is it truncated: ext4
  // pushes a file rewritten after truncation to the disk when it is
  // closed, at a high price in a batch.
  if (Target_.Size() == 0) return true;
  const std::string& name = Target_.Name();
  std::string refusal;
  switch (CheckOpenTarget(Target_, Source_.Name(), paletteFile)) {
    case TargetConflict::None:
      Target_.Truncate();
      return true;
    case TargetConflict::IsSource:
      refusal = lines::TargetIsSource(name);
      break;
    case TargetConflict::IsPaletteFile:
      refusal = lines::TargetIsPaletteFile(name);
      break;
    case TargetConflict::IsMatFile:
      refusal = lines::TargetIsMatFile(name);
      break;
  }
  Target_.Close();
  Console_.WriteLine(refusal);
  return false;
}

// The source is opened where its data is first read and stays open for the
// rest of the conversion: palette, pixels and header data are read through
// one opening.
void Conversion::OpenSource() {
  if (!Source_.IsOpen()) Source_.Open();
}

// The header space, filled in once the pixels are written.
void Conversion::ReserveHeaders() {
  const BmpHeaders reserved{};
  Target_.Write(reserved.data(), BmpHeadersSize);
}

void Conversion::WriteInternalPalette() {
  ReserveHeaders();
  Console_.WriteLine(lines::WritingPalette(lines::InternalPalette));
  OpenSource();
  WritePaletteEntries(Source_, Entries_.Palette, Target_);
}

void Conversion::WriteExternalPalette() {
  Console_.WriteLine(lines::WritingPalette(External_.Candidate + "..."));
  CheckedFile palette(External_.Path);
  palette.Open();
  ReserveHeaders();
  WritePaletteEntries(palette, External_.Cmap, Target_);
  palette.Close();
}

void Conversion::CopyPixels() {
  Console_.WriteLine(lines::WritingPixels);
  OpenSource();
  PixelCount_ = ReadPixelLength(Source_, Entries_.Pixels);
  // Not cleared: it carries only bytes read into it, where the system
  // cannot copy between the files itself.
  const auto buffer = std::make_unique_for_overwrite<char[]>(CopyPieceSize);
  if (Source_.CopyTo(Target_, PixelCount_, {buffer.get(), CopyPieceSize}) < PixelCount_) {
    throw EInOutError(CodeReadBeyondEnd);
  }
}

void Conversion::WriteHeaders() {
  Console_.WriteLine(lines::WritingHeader);
  // Rewriting the headers leaves the size as it is after the pixels.
  const std::int32_t size = Target_.Size();
  const std::int32_t pixelOffset = CheckedSub(size, PixelCount_);
  OpenSource();
  Source_.Seek(CheckedAdd(Entries_.Info.Offset, 8));
  std::array<unsigned char, 4> width;
  std::array<unsigned char, 4> height;
  Source_.ReadExact(width.data(), 4);
  Source_.ReadExact(height.data(), 4);
  const BmpHeaders headers = MakeBmpHeaders(pixelOffset, width, height);
  Target_.Seek(0);
  Target_.Write(headers.data(), BmpHeadersSize);
  Console_.WriteLine(lines::Done(size));
  Source_.Close();
  Target_.Close();
}

}  // namespace

bool ConvertFile(Console& console, const std::string& sourceName, const std::string& targetName,
                 platform::Links targetLinks) {
  return Conversion(console, sourceName, targetName, targetLinks).Run();
}

}  // namespace corvane
