#include "matkit/gallery_command.h"

#include <map>
#include <set>

#include "convert/export_mat.h"
#include "convert/whole_target.h"
#include "matkit/gallery_page.h"
#include "platform/platform.h"

namespace matkit {

namespace {

using corvane::ConversionResult;

// All images go into one folder: a name that an earlier file has taken
// already (wall.bmp from two folders) gets a number, wall-2.bmp. The same
// source named twice keeps export's conflict.
void PlaceImages(JobList& list, const std::string& images) {
  std::set<std::string> taken;                 // FileNameKey of each image's name
  std::map<std::string, std::string> imageOf;  // by source
  for (Job& job : list.Jobs) {
    if (const auto earlier = imageOf.find(job.Source); earlier != imageOf.end()) {
      job.Target = earlier->second;
      job.Conflict = job.Source;
      continue;
    }
    const std::string bare = BareName(job.Target);
    const std::size_t dot = bare.rfind('.');
    std::string name = bare;
    for (int number = 2; taken.count(platform::FileNameKey(name)) != 0; ++number) {
      name = bare.substr(0, dot) + "-" + std::to_string(number) + bare.substr(dot);
    }
    taken.insert(platform::FileNameKey(name));
    job.Target = JoinPath(images, name);
    job.Conflict.clear();
    imageOf.emplace(job.Source, job.Target);
  }
}

// One file: exported, and its tile made from what the export read, or from
// the file's report when the export stopped early.
ConversionResult ExportForTile(const Job& job, const ConversionOptions& options,
                               TileMarkup& markup) {
  GalleryTile tile;
  std::optional<ConversionResult> result = PrepareTarget(job);
  corvane::ExportedMat exported;
  if (!result) {
    result = corvane::ExportMat({job.Source, job.Target, options.Flip, options.Force}, &exported);
  }
  if (result->Result == ConversionResult::Outcome::Converted) {
    tile.Image = BareName(job.Target);
    tile.Report = {job.Source, std::move(exported.Mat), std::move(exported.Palette), {}};
    markup = MakeTile(tile);
    return *result;
  }
  tile.Report = DescribeFile(job.Source);
  const bool shown = result->Result == ConversionResult::Outcome::Kept &&
                     tile.Report.Problems.empty() && job.Conflict.empty();
  if (shown) {
    tile.Image = BareName(job.Target);  // the image a run before wrote
  } else {
    tile.Problem = tile.Report.Problems.empty() ? result->Problem : tile.Report.Problems.front();
  }
  markup = MakeTile(tile);
  return *result;
}

}  // namespace

int RunGallery(const ConversionOptions& options, Messages& messages) {
  const std::string images = JoinPath(options.Output, "images");
  JobList list = CollectJobs(options.Paths, {".mat", ".bmp", images, options.Recursive});
  PlaceImages(list, images);
  std::vector<TileMarkup> tiles(list.Jobs.size());
  const int code = RunJobs(
      list, options, [&](std::size_t i) { return ExportForTile(list.Jobs[i], options, tiles[i]); },
      messages);
  if (code == 2) return code;

  const std::string page = JoinPath(options.Output, "index.html");
  const std::string text = GalleryPage(tiles);
  const ConversionResult written = corvane::WithFaultsAsResults([&] {
    if (const int error = MakeFolderFor(page)) {
      return corvane::Failure("cannot make the folder " + options.Output + ": " +
                              corvane::InOutErrorMessage(error));
    }
    const corvane::WholeTarget target(page, options.Force);
    if (auto refusal = target.Refusal()) return *refusal;
    return target.Write(std::vector<unsigned char>(text.begin(), text.end()));
  });
  if (written.Result == ConversionResult::Outcome::Kept) {
    messages.Note(written.Problem);
    return 1;
  }
  if (written.Result == ConversionResult::Outcome::Failed) {
    messages.Problem(page, written.Problem);
    return 1;
  }
  if (!options.Quiet) messages.Result(page);
  return code;
}

}  // namespace matkit
