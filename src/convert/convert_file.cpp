#include "convert/convert_file.h"

#include <array>
#include <cstring>
#include <vector>

#include "convert/bmp_header.h"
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

bool LookUp(const std::string& fileName, const ChunkId& id, ChunkInfo& info) {
  const std::int32_t handle = IffOpen(fileName);
  IffRewind(handle);
  const bool found = IffFindChunk(handle, info, id);
  IffClose(handle);
  return found;
}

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
  bool FindPaletteEntry(std::int32_t handle);
  bool TargetMayBeWritten(const std::string& paletteFile);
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
  const std::int32_t handle = IffOpen(Source_.Name());
  IffRewind(handle);
  if (!IffFindChunk(handle, Entries_.Palette, BitmId)) {
    Console_.WriteLine(NotAMatFile);
    IffClose(handle);
    return false;
  }
  const bool hasPalette = FindPaletteEntry(handle);
  IffClose(handle);
  if (!hasPalette) {
    Console_.WriteLine(UnknownError);
    return false;
  }

  const bool external = Entries_.Palette.ID == NameId;
  if (external && !LocateExternalPalette(Console_, Source_.Name(), Entries_.Palette, External_)) {
    return false;
  }
  if (!LookUp(Source_.Name(), PxlsId, Entries_.Pixels) ||
      !LookUp(Source_.Name(), InfoId, Entries_.Info)) {
    Console_.WriteLine(UnknownError);
    return false;
  }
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

// The entry after "PAL " in the walk; false when either is missing.
bool Conversion::FindPaletteEntry(std::int32_t handle) {
  IffRewind(handle);
  return IffFindChunk(handle, Entries_.Palette, PalId) && IffNextChunk(handle, Entries_.Palette);
}

// Creating the target truncates it: it must be neither the source, nor the
// palette file, nor another MAT file.
bool Conversion::TargetMayBeWritten(const std::string& paletteFile) {
  const std::string& target = Target_.Name();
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

void Conversion::WriteInternalPalette() {
  Target_.Create();
  const BmpHeaders reserved{};
  Target_.Write(reserved.data(), BmpHeadersSize);
  Console_.WriteLine("Writing PAL: internal pal...");
  Source_.Open();
  WritePaletteEntries(Source_, Entries_.Palette, Target_);
  Source_.Close();
}

void Conversion::WriteExternalPalette() {
  Target_.Create();
  Console_.WriteLine("Writing PAL: " + External_.Candidate + "...");
  CheckedFile palette(External_.Path);
  palette.Open();
  const BmpHeaders reserved{};
  Target_.Write(reserved.data(), BmpHeadersSize);
  WritePaletteEntries(palette, External_.Cmap, Target_);
  palette.Close();
}

// False when the pixel data is longer than a BMP of this program may be;
// the target is then removed.
bool Conversion::CopyPixels() {
  Console_.WriteLine("Writing Pixels...");
  Source_.Open();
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
  std::int32_t remaining = PixelCount_;
  do {
    const std::int32_t got = Source_.ReadUpTo(buffer.data(), std::min(remaining, CopyPieceSize));
    Target_.Write(buffer.data(), got);
    remaining = CheckedSub(remaining, got);
    if (got == 0 && remaining > 0) throw EInOutError(CodeReadBeyondEnd);
  } while (remaining > 0);
  Source_.Close();
  return true;
}

void Conversion::WriteHeaders() {
  Console_.WriteLine("Writing BMP Header...");
  const std::int32_t pixelOffset = CheckedSub(Target_.Size(), PixelCount_);
  Source_.Open();
  Source_.Seek(CheckedAdd(Entries_.Info.Offset, 8));
  std::array<unsigned char, 4> width;
  std::array<unsigned char, 4> height;
  Source_.ReadExact(width.data(), 4);
  Source_.ReadExact(height.data(), 4);
  const BmpHeaders headers = MakeBmpHeaders(pixelOffset, width, height);
  Target_.Seek(0);
  Target_.Write(headers.data(), BmpHeadersSize);
  Console_.WriteLine("Done, " + FormatDecimal(Target_.Size()) + " bytes written");
  Source_.Close();
  Target_.Close();
}

}  // namespace

bool ConvertFile(Console& console, const std::string& sourceName, const std::string& targetName) {
  return Conversion(console, sourceName, targetName).Run();
}

}  // namespace corvane
