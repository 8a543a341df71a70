#include "convert/convert_file.h"

#include <array>
#include <cstring>
#include <vector>

#include "convert/bmp_header.h"
#include "convert/entry_finder.h"
#include "convert/external_palette.h"
#include "convert/palette_entries.h"
#include "iffreader/iffreader.h"
#include "platform/platform.h"
#include "support/checked_file.h"
#include "support/checked_math.h"
#include "support/number_format.h"

namespace corvane {

namespace {

constexpr ChunkId BitmId = MakeChunkId("BITM");
constexpr ChunkId PalId = MakeChunkId("PAL ");
constexpr ChunkId NameId = MakeChunkId("NAME");
constexpr ChunkId PxlsId = MakeChunkId("PXLS");
constexpr ChunkId InfoId = MakeChunkId("INFO");

constexpr const char* NotAMatFile = "not a MAT file or wrong type of MAT";
constexpr const char* UnknownError = "Unknown Error in MAT file!";

// Where the entries a conversion reads lie in the source.
struct SourceEntries {
  ChunkInfo Palette;  // the entry after "PAL "
  ChunkInfo Pixels;
  ChunkInfo Info;
};

// The first twelve bytes of a MAT file: "FORM", a length, "BITM".
bool IsMatFile(const std::string& name) {
  char head[12];
  return platform::ReadFileHead(name, head, sizeof head) == sizeof head &&
         std::memcmp(head, "FORM", 4) == 0 && std::memcmp(head + 8, "BITM", 4) == 0;
}

class Conversion {
 public:
  Conversion(Console& console, const std::string& sourceName, const std::string& targetName)
      : Console_(console), Source_(sourceName), Target_(targetName) {}

  bool Run();

 private:
  bool LocateEntries();
  bool TargetMayBeWritten(const std::string& paletteFile);
  void OpenSource();
  void ReserveHeaders();
  void WriteInternalPalette();
  void WriteExternalPalette();
  bool CopyPixels();
  void WriteHeaders();

  Console& Console_;
  CheckedFile Source_;
  CheckedFile Target_;
  SourceEntries Entries_;
  ExternalPalette External_;
  std::int32_t PixelCount_ = 0;
};

bool Conversion::Run() {
  if (!LocateEntries()) return false;
  const bool external = Entries_.Palette.ID == NameId;
  if (!TargetMayBeWritten(external ? External_.Path : std::string())) return false;

  if (external) {
    WriteExternalPalette();
  } else {
    WriteInternalPalette();
  }
  if (!CopyPixels()) return false;
  WriteHeaders();
  return true;
}

// Every lookup in the source and the palette file, before any target is
// touched; the walk's file is given back before the target is created.
bool Conversion::LocateEntries() {
  EntryFinder entries(Source_.Name(), {BitmId, PalId, PxlsId, InfoId}, PalId);
  ChunkInfo bitm;
  if (!entries.Find(BitmId, bitm)) {
    Console_.WriteLine(NotAMatFile);
    return false;
  }
  if (!entries.FindFollowing(Entries_.Palette)) {
    Console_.WriteLine(UnknownError);
    return false;
  }

  const bool external = Entries_.Palette.ID == NameId;
  if (external && !LocateExternalPalette(Console_, Source_.Name(), Entries_.Palette, External_)) {
    return false;
  }
  if (!entries.Find(PxlsId, Entries_.Pixels) || !entries.Find(InfoId, Entries_.Info)) {
    Console_.WriteLine(UnknownError);
    return false;
  }
  return true;
}

// Creating the target truncates it: it must be neither the source, nor the
// palette file, nor another MAT file.
bool Conversion::TargetMayBeWritten(const std::string& paletteFile) {
  const std::string& target = Target_.Name();
  if (!platform::EntryExists(target)) return true;
  const char* conflict = nullptr;
  if (platform::SameFile(target, Source_.Name())) {
    conflict = " is the source file, not overwritten!";
  } else if (!paletteFile.empty() && platform::SameFile(target, paletteFile)) {
    conflict = " is the palette file, not overwritten!";
  } else if (IsMatFile(target)) {
    conflict = " is a MAT file, not overwritten!";
  }
  if (conflict == nullptr) return true;
  Console_.WriteLine("Target file " + target + conflict);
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
  Target_.Create();
  ReserveHeaders();
  Console_.WriteLine("Writing PAL: internal pal...");
  OpenSource();
  WritePaletteEntries(Source_, Entries_.Palette, Target_);
}

void Conversion::WriteExternalPalette() {
  Target_.Create();
  Console_.WriteLine("Writing PAL: " + External_.Candidate + "...");
  CheckedFile palette(External_.Path);
  palette.Open();
  ReserveHeaders();
  WritePaletteEntries(palette, External_.Cmap, Target_);
  palette.Close();
}

// False when the pixel data is longer than a BMP of this program may be;
// the target is then removed.
bool Conversion::CopyPixels() {
  Console_.WriteLine("Writing Pixels...");
  OpenSource();
  Source_.Seek(CheckedAdd(Entries_.Pixels.Offset, 4));
  unsigned char half[2];
  Source_.ReadExact(half, 2);
  const std::int32_t high = CheckedMul((half[0] << 8) | half[1], 65'536);
  Source_.ReadExact(half, 2);
  PixelCount_ = CheckedAdd(high, (half[0] << 8) | half[1]);

  if (PixelCount_ > MaxPixelBytes) {
    Console_.WriteLine(UnknownError);
    Source_.Close();
    Target_.Close();
    Target_.Erase();
    return false;
  }

  std::vector<char> buffer(CopyPieceSize);
  if (Source_.CopyTo(Target_, PixelCount_, buffer) < PixelCount_) {
    throw EInOutError(CodeReadBeyondEnd);
  }
  return true;
}

void Conversion::WriteHeaders() {
  Console_.WriteLine("Writing BMP Header...");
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
  Console_.WriteLine("Done, " + FormatDecimal(size) + " bytes written");
  Source_.Close();
  Target_.Close();
}

}  // namespace

bool ConvertFile(Console& console, const std::string& sourceName, const std::string& targetName) {
  return Conversion(console, sourceName, targetName).Run();
}

}  // namespace corvane
