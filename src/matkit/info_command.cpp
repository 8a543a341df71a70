/*
 * Describes MAT files without converting them, as lines of text or as one JSON document. RunInfo
 * collects the files, has DescribeFile make a report for each and passes it to WriteText or
 * ToJson. Both take the report as it is and leave out what it does not hold, so a damaged file is
 * still described as far as it could be read.
 */
#include "matkit/info_command.h"

#include <nlohmann/json.hpp>

#include "matkit/file_report.h"
#include "matkit/job_list.h"
#include "platform/platform.h"

namespace matkit {

namespace {

using corvane::ChunkInfo;
using nlohmann::json;

std::string IdText(const ChunkInfo& entry) {
  return platform::TextFromFile(corvane::ChunkIdText(entry.ID));
}

void WriteText(const FileReport& report, Messages& messages) {
  // Without a description there is nothing more to print than the first problem, and DescribeFile
  // puts one in whenever Mat is empty.
  if (!report.Mat) {
    messages.Result(report.Path + ": " + report.Problems.front());
    return;
  }
  const corvane::MatDescription& mat = *report.Mat;
  messages.Result(report.Path + ": " + (mat.IsMat ? "MAT file" : "not a MAT file") + ", " +
                  std::to_string(mat.FileSize) + " bytes");
  if (mat.Width && mat.Height) {
    // The two numbers can be compared: an image of 64 x 64 needs 4096 pixels, and fewer pixel
    // bytes than that mean a shortfall.
    messages.Result("  image    " + std::to_string(*mat.Width) + " x " +
                    std::to_string(*mat.Height) + ", pixel bytes " +
                    std::to_string(mat.PixelBytes) + " for " +
                    std::to_string(corvane::PixelsNeeded(*mat.Width, *mat.Height)) + " pixels");
  }
  if (report.Palette) messages.Result("  palette  " + PaletteText(report));
  for (const ChunkInfo& entry : mat.Entries) {
    // A FORM has a header of 12 bytes, the usual 8 of id and length and 4 more for its type.
    messages.Result("  entry    " + IdText(entry) + (entry.HeaderSize == 12 ? " (FORM)" : "") +
                    " at " + std::to_string(entry.Offset) + ", length " +
                    std::to_string(entry.Size));
  }
  for (const std::string& problem : report.Problems) messages.Result("  problem  " + problem);
  for (const std::string& warning : mat.Warnings) messages.Result("  warning  " + warning);
}

json ToJson(const FileReport& report) {
  json file = {{"path", report.Path}, {"problems", report.Problems}};
  // An unreadable file has just a path and its problems. Further down too, a key that is absent
  // means that the value is not known, so readers must test for it.
  if (!report.Mat) return file;
  const corvane::MatDescription& mat = *report.Mat;
  file["size"] = mat.FileSize;
  file["mat"] = mat.IsMat;
  file["warnings"] = mat.Warnings;
  if (mat.Width) file["width"] = *mat.Width;
  if (mat.Height) file["height"] = *mat.Height;
  if (mat.Pixels) file["pixel_bytes"] = mat.PixelBytes;
  if (mat.Width && mat.Height) file["pixels"] = corvane::PixelsNeeded(*mat.Width, *mat.Height);
  if (report.Palette) {
    const corvane::MatPalette& palette = *report.Palette;
    json described = {{"colours", palette.Triplets.Bytes.size() / 3}};
    if (palette.Name) {
      described["kind"] = "file";
      described["name"] = *palette.Name;
      // A search without a path gives null, while looked_in still tells where the search went.
      described["file"] = palette.Search.Path.empty() ? json(nullptr) : json(palette.Search.Path);
      described["looked_in"] = palette.Search.LookedIn;
    } else {
      described["kind"] = "internal";
    }
    file["palette"] = described;
  }
  // Made as an array from the start, since a default json value would print as null, not [], for a
  // file without entries.
  json entries = json::array();
  for (const ChunkInfo& entry : mat.Entries) {
    entries.push_back({{"id", IdText(entry)},
                       {"form", entry.HeaderSize == 12},
                       {"offset", entry.Offset},
                       {"length", entry.Size}});
  }
  file["entries"] = entries;
  return file;
}

}  // namespace

int RunInfo(const InfoOptions& options, Messages& messages) {
  // With no target extension the jobs get no targets, and so no conflicts either.
  const JobList list = CollectJobs(options.Paths, {".mat", "", "", options.Recursive});
  for (const std::string& missing : list.Missing)
    messages.Problem(missing, "no such file or folder");
  // The missing paths are all named first; if there are any, no file is described.
  if (!list.Missing.empty()) return 2;
  bool anyProblem = false;
  json all = json::array();
  for (const Job& job : list.Jobs) {
    const FileReport report = DescribeFile(job.Source);
    anyProblem = anyProblem || !report.Problems.empty();
    if (options.Json) {
      // The reports are gathered and printed after the loop as one array, whereas text goes out
      // file by file.
      all.push_back(ToJson(report));
    } else {
      WriteText(report, messages);
    }
  }
  // Names that are not valid UTF-8 are written with replacement characters.
  if (options.Json) messages.Utf8Result(all.dump(2, ' ', false, json::error_handler_t::replace));
  // Problems decide the exit code; warnings alone leave it at 0.
  return anyProblem ? 1 : 0;
}

}  // namespace matkit
