#include "matkit/run/report_json.h"

#include "matkit/jobs/problem_codes.h"
#include "platform/text.h"

namespace matkit {

namespace {

using formats::Problem;
using iffreader::ChunkInfo;
using nlohmann::json;

// Bytes as hex digits: a name exactly, where it is not UTF-8 text.
std::string HexOf(const std::string& bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += Digits[byte >> 4];
    hex += Digits[byte & 15];
  }
  return hex;
}

// The texts of the problems, and beside them their codes, for scripts to match.
json Texts(const std::vector<Problem>& problems) {
  json texts = json::array();
  for (const Problem& problem : problems) texts.push_back(problem.Text);
  return texts;
}

json Codes(const std::vector<Problem>& problems) {
  json codes = json::array();
  for (const Problem& problem : problems) codes.push_back(matkit::ProblemCodeName(problem.Code));
  return codes;
}

}  // namespace

std::string EntryIdText(const ChunkInfo& entry) {
  return platform::TextFromFile(iffreader::ChunkIdText(entry.ID));
}

json ReportJson(const FileReport& report) {
  json file = {{"path", report.Path},
               {"problems", Texts(report.Problems)},
               {"problem_codes", Codes(report.Problems)}};
  if (report.Image) {
    file["image"] = {{"kind", report.Image->Kind},
                     {"width", report.Image->Width},
                     {"height", report.Image->Height},
                     {"indexed", report.Image->Indexed}};
  }
  if (report.IsPaletteFile()) {
    file["palette_file"] = {{"kind", report.Palette->Kind},
                            {"colours", report.Palette->HeldEntries}};
    for (const auto& [what, value] : report.Palette->Records) {
      file["palette_file"]["records"][what] =
          what == "palette" ? platform::TextFromFile(value) : value;
    }
  }
  if (!report.Mat) return file;
  const formats::MatDescription& mat = *report.Mat;
  file["size"] = mat.FileSize;
  file["mat"] = mat.IsMat;
  file["warnings"] = Texts(mat.Warnings);
  file["warning_codes"] = Codes(mat.Warnings);
  if (mat.Width) file["width"] = *mat.Width;
  if (mat.Height) file["height"] = *mat.Height;
  if (mat.Pixels) file["pixel_bytes"] = mat.PixelBytes;
  if (mat.Width && mat.Height) file["pixels"] = formats::PixelsNeeded(*mat.Width, *mat.Height);
  if (report.Used) {
    file["entries_used"] = report.Used->count();
    file["entries_unused"] = report.Palette && !report.Palette->Fault
                                 ? json(formats::EntryRangesText(formats::UnusedEntries(
                                       *report.Used, report.Palette->Entries())))
                                 : json(nullptr);
  }
  if (report.Palette) {
    const PaletteSource& palette = *report.Palette;
    json described = {{"colours", palette.HeldEntries}};
    if (palette.Name) {
      described["kind"] = "file";
      described["name"] = *palette.Name;
      described["name_hex"] = HexOf(*palette.Name);
      described["file"] = palette.Search.Found.Ok() ? json(*palette.Search.Found) : json(nullptr);
      described["looked_in"] = palette.Search.LookedIn;
    } else {
      described["kind"] = "internal";
    }
    described["reserved"] = formats::EntryRangesText(palette.Use.Reserved);
    described["transparent"] =
        palette.Use.Transparent ? json(*palette.Use.Transparent) : json(nullptr);
    file["palette"] = described;
  }
  json entries = json::array();
  for (const ChunkInfo& entry : mat.Entries) {
    entries.push_back({{"id", EntryIdText(entry)},
                       {"form", entry.HeaderSize == 12},
                       {"offset", entry.Offset},
                       {"length", entry.Size}});
  }
  file["entries"] = entries;
  file["entry_count"] = mat.EntryCount;
  return file;
}

}  // namespace matkit
