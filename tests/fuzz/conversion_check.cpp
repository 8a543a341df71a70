/*
 * Puts one fuzz input through corvane's conversion and matkit's export and import, and compares
 * the files they write with what the input's own bytes demand. CheckOneConversion enters a private
 * working directory and hands over to CheckInWorkingDirectory, which splits the input into a MAT
 * source and an optional palette file, runs the programs' code on them and calls the checkers.
 * Require throws RuleBroken at the first rule that fails, and CheckOneConversion turns that into
 * the returned text; an empty result means that every rule checked held. The files have fixed
 * relative names, so the checks depend on the current directory, which belongs to the whole
 * process: one input at a time.
 */
#include "fuzz/conversion_check.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "corvane/convert_file.h"
#include "formats/mat/mat_description.h"
#include "fuzz/fuzz_input.h"
#include "iffreader/iffreader.h"
#include "matkit/jobs/export_mat.h"
#include "matkit/jobs/import_image.h"
#include "support/errors.h"

namespace fuzzing {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// These names are relative and resolve in the private "work" folder. CheckNothingElseWritten lists
// them all, so a name added here must be added there too.
const char* const SourceName = "in.mat";
const char* const TargetName = "out.bmp";
const char* const MatkitTargetName = "mk.bmp";
const char* const BmpSourceName = "in.bmp";
const char* const ImportedName = "im.mat";
const char* const ImportedBmpName = "im.bmp";
const char* const ReimportedName = "im2.mat";
const char* const MappedPaletteName = "game.pal";
const std::string PaletteFileName = std::string(PaletteBaseName) + ".pal";

// A rule the conversion broke: ends the check of one input.
struct RuleBroken {
  // Not owned: it must point to text that outlives the throw, as the string literals passed to
  // Require do.
  const char* Rule;
};

void Require(bool holds, const char* rule) {
  if (!holds) throw RuleBroken{rule};
}

class SilentConsole : public corvane::Console {
 public:
  // Each line replaces the one before, so after a complete conversion this holds the "Done" line
  // that CheckCompleteTarget compares.
  void WriteLine(std::string_view text) override { Last = text; }
  std::string Last;
};

// A private folder that holds only the working directory, made once.
// The conversion runs with that directory as the working directory (palette
// files are looked up there); the caller's is restored after each run, so
// the fuzzer finds its own files.
const fs::path& PrivateRoot() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
    // A throw here leaves the static uninitialised, so the next input tries again; the caller
    // reports it like any broken rule.
    Require(::mkdtemp(pattern.data()) != nullptr, "private directory can be made");
    fs::create_directory(fs::path(pattern) / "work");
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(PrivateRoot(), ignored);
    });
    return fs::path(pattern);
  }();
  return root;
}

// A file that is missing or cannot be opened reads as empty, so the callers' comparisons and size
// checks have to notice it.
Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  // Flushed before the test, because an error that shows up only when the stream closes would go
  // unseen.
  Require(static_cast<bool>(out.flush()), "input files can be written");
}

// Reads width bytes, at most 4, lowest first: 36 04 00 00 gives 0x436, which is 1078. The range is
// not checked, so callers compare sizes first.
std::uint32_t LittleEndian(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

// The entries of an IFF file in walk order, found by a walker of the
// check's own, so that a fault in the program's walk cannot hide in the
// expectation too. It needs to know only files that converted: their walks
// end at the end of the file, at an identifier whose first byte is NUL, or
// at a negative chunk length.
struct WalkedEntry {
  std::string Id;  // a FORM's type, or a chunk's identifier
  std::size_t Offset = 0;
  std::int64_t Size = 0;  // the length field, odd lengths made even
};

std::int64_t BigEndianLength(const Bytes& bytes, std::size_t at) {
  // The field is signed: FF FF FF FE is -2 and stays negative, which ends the walk. An odd 5
  // becomes 6, and the result has 64 bits because the largest odd value, 0x7FFFFFFF, would
  // overflow 32 when raised by one.
  const auto value = static_cast<std::int32_t>(
      (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
      (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]});
  return value > 0 && value % 2 == 1 ? std::int64_t{value} + 1 : value;
}

// A FORM is entered, not skipped: the walk moves 12 bytes, past its identifier, length and type,
// and lists its contents as further entries on the same level. Another chunk is passed over whole.
// With a FORM at 0 and an INFO of length 8 at 12, the next entry is looked for at 28.
std::vector<WalkedEntry> Walk(const Bytes& file) {
  std::vector<WalkedEntry> entries;
  std::size_t pos = 0;
  while (pos + 8 <= file.size() && file[pos] != 0) {
    WalkedEntry entry{std::string(file.begin() + static_cast<std::ptrdiff_t>(pos),
                                  file.begin() + static_cast<std::ptrdiff_t>(pos + 4)),
                      pos, BigEndianLength(file, pos + 4)};
    if (entry.Id == "FORM") {
      // A FORM cut off before its type is not listed at all.
      if (pos + 12 > file.size()) break;
      entry.Id.assign(file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(pos + 12));
      pos += 12;
    } else if (entry.Size < 0) {
      // The chunk with the negative length is still listed, so Find can return it.
      entries.push_back(entry);
      break;
    } else {
      // The length may lead past the end of the file. The loop then stops, but the entry stays in
      // the list, so whoever uses it must check that its data lies inside.
      pos += 8 + static_cast<std::size_t>(entry.Size);
    }
    entries.push_back(entry);
  }
  return entries;
}

// The first entry of that identifier, or of the one after it with Following.
bool Find(const Bytes& file, const std::string& id, WalkedEntry& found, bool following = false) {
  const std::vector<WalkedEntry> entries = Walk(file);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].Id != id) continue;
    // The match is the last entry, so nothing follows it; found is left as it was.
    if (following && i + 1 == entries.size()) return false;
    found = entries[following ? i + 1 : i];
    return true;
  }
  return false;
}

// The palette triplets a complete conversion must have written.
Bytes ExpectedTriplets(const Bytes& source, const Bytes& paletteFile) {
  WalkedEntry entry;
  Require(Find(source, "PAL ", entry, true), "a converted file has an entry after PAL");
  const Bytes* from = &source;
  // The entry after PAL decides where the colours come from: NAME sends the search to the CMAP of
  // the palette file, and anything else is taken to hold the triplets itself. From here the
  // entry's offset counts in whichever file was chosen.
  if (entry.Id == "NAME") {
    Require(Find(paletteFile, "CMAP", entry), "the palette file has CMAP");
    from = &paletteFile;
  }
  const std::size_t begin = entry.Offset + 8;
  // A negative length gives no triplets, and the rest is cut to whole ones: 8 gives 6 bytes. The
  // length is the evened one, so a field of 5 counts as 6 and makes two triplets.
  const std::size_t length =
      static_cast<std::size_t>(std::max<std::int64_t>(entry.Size, 0) / 3 * 3);
  Require(begin + length <= from->size(), "palette triplets lie inside their file");
  return Bytes(from->begin() + static_cast<std::ptrdiff_t>(begin),
               from->begin() + static_cast<std::ptrdiff_t>(begin + length));
}

void CheckCompleteTarget(const Bytes& source, const Bytes& paletteFile,
                         const std::string& doneLine) {
  const Bytes bmp = ReadAll(TargetName);
  Require(doneLine == "Done, " + std::to_string(bmp.size()) + " bytes written",
          "Done line gives the size");
  // Comes before any field is read, since LittleEndian does not check its range; 54 is the 14-byte
  // file header plus the 40-byte info header.
  Require(bmp.size() >= 54, "target holds both headers");
  const std::uint32_t pixelOffset = LittleEndian(bmp, 10, 4);
  // corvane's files carry 0 in the size field, whereas CheckStandardBmp, for matkit's files,
  // demands the real size there.
  Require(bmp[0] == 'B' && bmp[1] == 'M' && LittleEndian(bmp, 2, 4) == 0 &&
              LittleEndian(bmp, 6, 4) == 0,
          "file header type, size 0, reserved 0");
  Require(LittleEndian(bmp, 14, 4) == 40 && LittleEndian(bmp, 26, 2) == 1 &&
              LittleEndian(bmp, 28, 2) == 8 && LittleEndian(bmp, 30, 4) == 0 &&
              LittleEndian(bmp, 34, 4) == 0 && LittleEndian(bmp, 38, 4) == 255 &&
              LittleEndian(bmp, 42, 4) == 255 && LittleEndian(bmp, 46, 4) == 0 &&
              LittleEndian(bmp, 50, 4) == 0,
          "info header fields as the format has them");

  const Bytes triplets = ExpectedTriplets(source, paletteFile);
  const std::size_t entries = triplets.size() / 3;
  // With 256 entries the pixels begin at 54 + 1024 = 1078.
  Require(pixelOffset == 54 + 4 * entries, "pixel offset is 54 + 4 x palette entries");
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = 54 + 4 * i;
    Require(bmp[at] == triplets[3 * i + 2] && bmp[at + 1] == triplets[3 * i + 1] &&
                bmp[at + 2] == triplets[3 * i] && bmp[at + 3] == 0,
            "palette entries are blue, green, red, 0");
  }

  WalkedEntry pxls;
  WalkedEntry info;
  Require(Find(source, "PXLS", pxls) && Find(source, "INFO", info),
          "a converted file has PXLS and INFO");
  const std::size_t lengthAt = pxls.Offset + 4;
  Require(lengthAt + 4 <= source.size(), "pixel length lies inside the source");
  // Read directly instead of through BigEndianLength, which would round it up: a field of 5 must
  // give exactly 5 pixel bytes in the target.
  const std::size_t pixelCount = (std::size_t{source[lengthAt]} << 24) |
                                 (std::size_t{source[lengthAt + 1]} << 16) |
                                 (std::size_t{source[lengthAt + 2]} << 8) | source[lengthAt + 3];
  Require(bmp.size() == 54 + 4 * entries + pixelCount, "size is 54 + 4 x entries + pixel length");
  Require(std::equal(bmp.begin() + static_cast<std::ptrdiff_t>(pixelOffset), bmp.end(),
                     source.begin() + static_cast<std::ptrdiff_t>(lengthAt + 4)),
          "pixels are the PXLS bytes unchanged");
  // The first 8 data bytes of INFO must stand at offsets 18 to 25 of the target in the same order,
  // with no change of byte order.
  const std::size_t infoAt = info.Offset + 8;
  Require(infoAt + 8 <= source.size() &&
              std::equal(bmp.begin() + 18, bmp.begin() + 26,
                         source.begin() + static_cast<std::ptrdiff_t>(infoAt)),
          "width and height are the INFO bytes");
}

// Only the files a run may touch are in the working directory, and nothing
// outside it.
void CheckNothingElseWritten(const fs::path& root) {
  const std::set<std::string> allowed{SourceName,      TargetName,     MatkitTargetName,
                                      PaletteFileName, BmpSourceName,  ImportedName,
                                      ImportedBmpName, ReimportedName, MappedPaletteName};
  for (const auto& entry : fs::directory_iterator(fs::current_path())) {
    Require(allowed.count(entry.path().filename().string()) == 1,
            "nothing but the targets is created");
  }
  // Looks at the private root alone, one level deep, where "work" is the only entry there should
  // be.
  for (const auto& entry : fs::directory_iterator(root)) {
    Require(entry.path().filename() == "work", "nothing is written outside the working directory");
  }
}

// Needed for BMP heights, where a negative value means that the rows run from top to bottom.
std::int32_t Signed32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::int32_t>(LittleEndian(bytes, at, 4));
}

// A well-formed standard 8-bit indexed BMP, read by the check's own parser.
void CheckStandardBmp(const Bytes& bmp) {
  Require(bmp.size() >= 54 && bmp[0] == 'B' && bmp[1] == 'M', "matkit writes a BMP file");
  Require(LittleEndian(bmp, 2, 4) == bmp.size(), "the size field is the file's size");
  const std::uint32_t entries = LittleEndian(bmp, 46, 4);
  // Zero entries would pass as 1 bit here, but the check of the colour count below refuses them.
  const std::uint32_t bits = entries <= 2 ? 1 : 8;
  Require(LittleEndian(bmp, 14, 4) == 40 && LittleEndian(bmp, 26, 2) == 1 &&
              LittleEndian(bmp, 28, 2) == bits && LittleEndian(bmp, 30, 4) == 0,
          "a 40-byte info header, one plane, 8 bits (1 for two colours), no compression");
  const std::int32_t width = Signed32(bmp, 18);
  const std::int32_t height = Signed32(bmp, 22);
  Require(width >= 1 && height != 0, "width at least 1 and height not 0");
  Require(entries >= 1 && entries <= 256, "1 to 256 colours used");
  const std::size_t offset = LittleEndian(bmp, 10, 4);
  Require(offset == 54 + 4 * std::size_t{entries}, "the pixels follow the palette");
  // Rows fill whole bytes and then whole groups of four: 10 pixels at 1 bit use 2 bytes in a row
  // of 4, and 5 pixels at 8 bits use 5 in a row of 8.
  const std::size_t used = (static_cast<std::size_t>(width) * bits + 7) / 8;
  const std::size_t rowSize = (used + 3) / 4 * 4;
  // Widened to 64 bits first, because the lowest 32-bit height has no positive counterpart of the
  // same width.
  const std::size_t rows = static_cast<std::size_t>(std::abs(std::int64_t{height}));
  // Once this holds, the file is exactly as long as its header says, and the loops below can index
  // it without further checks.
  Require(LittleEndian(bmp, 34, 4) == rowSize * rows && bmp.size() == offset + rowSize * rows,
          "image size and file size are those of padded rows");
  for (std::size_t i = 0; i < entries; ++i) {
    Require(bmp[54 + 4 * i + 3] == 0, "the fourth byte of a palette entry is 0");
  }
  // Covers the bytes after the used ones; spare bits inside the last used byte of a 1-bit row are
  // not looked at.
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t x = used; x < rowSize; ++x) {
      Require(bmp[offset + row * rowSize + x] == 0, "rows are padded with zero bytes");
    }
  }
}

// The pixels a BMP header claims, at most: a larger image is left out of
// import, whose RLE images can be far larger than their files and would
// only measure the fuzzer's memory.
constexpr std::uint64_t MostImportedPixels = 1 << 22;

std::uint64_t ClaimedPixels(const Bytes& bmp) {
  // A PNG has its width and height at 16 and 20, high byte first. BigEndianLength rounds odd
  // values up, so 5 x 5 counts as 36, which is close enough for a bound.
  if (bmp.size() >= 24 && bmp[0] == 0x89 && bmp[1] == 'P') {
    return static_cast<std::uint64_t>(BigEndianLength(bmp, 16)) *
           static_cast<std::uint64_t>(BigEndianLength(bmp, 20));
  }
  // Too short to claim a size, so it counts as 0 and still goes to import, which has to cope with
  // it.
  if (bmp.size() < 26) return 0;
  // The 12-byte info header has 16-bit sizes, next to each other at 18 and 20.
  if (LittleEndian(bmp, 14, 4) == 12)
    return std::uint64_t{LittleEndian(bmp, 18, 2)} * LittleEndian(bmp, 20, 2);
  return std::uint64_t(std::abs(std::int64_t{Signed32(bmp, 18)})) *
         std::uint64_t(std::abs(std::int64_t{Signed32(bmp, 22)}));
}

// A MAT file in the canonical layout: the identifiers in order, each
// length what it must be, nothing after PXLS.
void CheckCanonicalMat(const Bytes& mat) {
  // Walk lists a FORM by its type, so BITM and PAL stand here beside the chunks they contain.
  const std::vector<WalkedEntry> entries = Walk(mat);
  Require(entries.size() == 5 && entries[0].Id == "BITM" && entries[1].Id == "INFO" &&
              entries[2].Id == "PAL " && entries[3].Id == "CMAP" && entries[4].Id == "PXLS",
          "an imported file holds BITM, INFO, PAL, CMAP and PXLS in that order");
  // The outer length leaves out its own identifier and length, 8 bytes. That of PAL counts its
  // type (4), the head of CMAP (8) and the colours: 256 colours make 768 bytes in CMAP and 780 in
  // PAL.
  Require(entries[0].Offset == 0 && entries[0].Size == std::int64_t(mat.size()) - 8 &&
              entries[1].Size == 8 && entries[2].Size == std::int64_t(entries[3].Size) + 12,
          "the FORM lengths count what they hold");
  // The size is the evened one, so an odd number of pixels must be followed by a pad byte.
  Require(entries[4].Offset + 8 + std::size_t(entries[4].Size) == mat.size(),
          "the file ends with its pixels");
}

// Import of the input as an image, onto its own palette or, for one in
// colour, onto a palette file's; what it writes, corvane converts to the same
// indices and palette, and export as BMP or PNG and import again give it back.
void CheckImport(const Bytes& input, const fs::path& root) {
  // Returning here breaks no rule: the input is merely left out of the import checks.
  if (ClaimedPixels(input) > MostImportedPixels) return;
  WriteAll(BmpSourceName, input);
  WriteAll(MappedPaletteName, matgen::MakePaletteFile(matgen::SamplePalette(40)));
  matkit::ConversionResult imported =
      matkit::ImportImage({{BmpSourceName, ImportedName, false, true}, {}, {}, false});
  // The first attempt names no palette. Only when import answers that it needs one is it run
  // again, with the colours of the palette file just written.
  if (imported.Reason.Code == formats::ProblemCode::PaletteNeeded) {
    imported = matkit::ImportImage({{BmpSourceName, ImportedName, false, true},
                                    {matkit::PaletteChoice::From::FromFile, MappedPaletteName},
                                    {true, 3, {}},
                                    false});
  }
  Require(ReadAll(BmpSourceName) == input, "import leaves the source unchanged");
  CheckNothingElseWritten(root);
  // Refusing the input is a valid outcome, provided that no target is left behind.
  if (imported.Result != matkit::ConversionResult::Outcome::Converted) {
    Require(!fs::exists(ImportedName), "an import that fails leaves nothing");
    return;
  }
  const Bytes mat = ReadAll(ImportedName);
  CheckCanonicalMat(mat);
  WalkedEntry pxls;
  WalkedEntry cmap;
  Require(Find(mat, "PXLS", pxls) && Find(mat, "CMAP", cmap), "PXLS and CMAP are found");
  // The length fields as written, before odd ones are made even.
  const auto length = [&](const WalkedEntry& entry) {
    return static_cast<std::size_t>(BigEndianLength(mat, entry.Offset + 4) -
                                    (mat[entry.Offset + 7] % 2));
  };
  const auto at = [&](std::size_t position) { return mat.begin() + std::ptrdiff_t(position); };
  const Bytes indices(at(pxls.Offset + 8), at(pxls.Offset + 8 + length(pxls)));
  const Bytes triplets(at(cmap.Offset + 8), at(cmap.Offset + 8 + length(cmap)));
  const std::size_t entries = triplets.size() / 3;
  Require(triplets.size() % 3 == 0 && entries >= 1 && entries <= 256,
          "CMAP holds 1 to 256 whole triplets");
  Require(std::all_of(indices.begin(), indices.end(),
                      [&](unsigned char index) { return index < entries; }),
          "every index imported has a palette entry");

  iffreader::IffInit();
  SilentConsole console;
  Require(corvane::ConvertFile(console, ImportedName, ImportedBmpName, platform::Links::Follow),
          "corvane converts every imported file");
  const Bytes bmp = ReadAll(ImportedBmpName);
  // The size is compared first; only then is it certain that stepping back from the end, and the
  // palette loop below, stay inside the file.
  Require(
      bmp.size() == 54 + 4 * entries + indices.size() &&
          std::equal(indices.begin(), indices.end(), bmp.end() - std::ptrdiff_t(indices.size())),
      "corvane writes the indices import read");
  for (std::size_t i = 0; i < entries; ++i) {
    Require(bmp[54 + 4 * i] == triplets[3 * i + 2] && bmp[54 + 4 * i + 1] == triplets[3 * i + 1] &&
                bmp[54 + 4 * i + 2] == triplets[3 * i],
            "corvane writes the colours import read");
  }

  // Both formats are written under the same .bmp name. The old files are removed before each pass,
  // so that what is read back was written in that pass and not by the conversion above or the pass
  // before.
  for (const matkit::ImageFormat format : {matkit::ImageFormat::Bmp, matkit::ImageFormat::Png}) {
    fs::remove(ImportedBmpName);
    fs::remove(ReimportedName);
    Require(matkit::ExportMat({{ImportedName, ImportedBmpName, false, true}, format}).Result ==
                matkit::ConversionResult::Outcome::Converted,
            "matkit exports every imported file, as BMP and as PNG");
    // The whole file is compared, so layout, palette order and padding must survive the round trip
    // as well as the picture.
    Require(matkit::ImportImage({{ImportedBmpName, ReimportedName, false, true}, {}, {}, false})
                        .Result == matkit::ConversionResult::Outcome::Converted &&
                ReadAll(ReimportedName) == mat,
            "export and import give an imported file back byte for byte");
  }
}

// Restores the caller's directory when the scope is left, also when a broken rule is thrown
// through it.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& path) : Saved_(fs::current_path()) {
    fs::current_path(path);
  }
  ~WorkingDirectory() { fs::current_path(Saved_); }

 private:
  fs::path Saved_;
};

void CheckInWorkingDirectory(const std::uint8_t* data, std::size_t size, const fs::path& root) {
  const Bytes input(data, data + size);
  // The first marker splits the input and belongs to neither part: "AB", marker, "CD" gives the
  // source "AB" and the palette file "CD". Without a marker everything is source and no palette
  // file is written.
  const auto marker =
      std::search(input.begin(), input.end(), PaletteMarker.begin(), PaletteMarker.end());
  const Bytes source(input.begin(), marker);
  const Bytes paletteFile =
      marker == input.end()
          ? Bytes{}
          : Bytes(marker + static_cast<std::ptrdiff_t>(PaletteMarker.size()), input.end());

  // Cleared before the run and not after it, so files left by an input whose check ended early are
  // gone too. Otherwise the tests for missing targets below would find them.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(fs::current_path()))
    fs::remove_all(entry.path(), ignored);
  WriteAll(SourceName, source);
  if (marker != input.end()) WriteAll(PaletteFileName, paletteFile);

  iffreader::IffInit();
  SilentConsole console;
  bool converted = false;
  bool raised = false;
  try {
    converted = corvane::ConvertFile(console, SourceName, TargetName, platform::Links::Follow);
  } catch (const support::Exception&) {
    raised = true;
  }

  // Checked whichever way the conversion ended, after an exception too.
  Require(ReadAll(SourceName) == source, "the source is unchanged");
  if (marker != input.end())
    Require(ReadAll(PaletteFileName) == paletteFile, "the palette file is unchanged");
  CheckNothingElseWritten(root);
  // There are three outcomes: a complete target is checked in full, a plain failure must leave
  // none, and after an exception the target is not looked at.
  if (converted) {
    CheckCompleteTarget(source, paletteFile, console.Last);
  } else if (!raised) {
    Require(!fs::exists(TargetName), "a conversion that fails leaves no target");
  }

  // matkit on the same files.
  support::CheckedFile described(SourceName);
  described.Open();
  // Described before the export, for comparison with its outcome below.
  const formats::MatDescription mat = formats::DescribeMat(described);
  described.Close();
  const matkit::ConversionResult exported =
      matkit::ExportMat({{SourceName, MatkitTargetName, false, true}});
  Require(ReadAll(SourceName) == source, "matkit leaves the source unchanged");
  if (marker != input.end()) {
    Require(ReadAll(PaletteFileName) == paletteFile, "matkit leaves the palette file unchanged");
  }
  CheckNothingElseWritten(root);
  if (exported.Result == matkit::ConversionResult::Outcome::Converted) {
    // This holds in one direction only: a file that is readable by this description may still fail
    // to export.
    Require(mat.Readable, "matkit exports only files that info finds no problem in");
    CheckStandardBmp(ReadAll(MatkitTargetName));
  } else {
    Require(!fs::exists(MatkitTargetName), "an export that fails leaves nothing");
  }
  // Import gets the whole input as an image, with the marker and palette part still in it, and not
  // just the MAT source.
  CheckImport(input, root);
}

}  // namespace

std::optional<std::string> CheckOneConversion(const std::uint8_t* data, std::size_t size) {
  try {
    const fs::path& root = PrivateRoot();
    // Declared inside the try block, so the caller's directory is back before the handler below
    // runs.
    const WorkingDirectory inside(root / "work");
    CheckInWorkingDirectory(data, size, root);
  } catch (const RuleBroken& broken) {
    return broken.Rule;
  }
  return std::nullopt;
}

}  // namespace fuzzing
