/*
 * Exports MAT files as BMP images into one folder and writes an HTML page that shows them.
 * CollectJobs lists the files, PlaceImages gives their images distinct names, and RunJobs calls
 * ExportForTile, which exports a file and leaves its markup in the slot of the same index. The
 * page is put together after the jobs have run, because it needs their tiles. A file that fails
 * still gets a tile, with the problem in place of the image.
 */
#include "matkit/gallery_command.h"

#include <map>
#include <memory>
#include <set>

#include "matkit/error_text.h"
#include "matkit/export_mat.h"
#include "matkit/gallery_page.h"
#include "matkit/whole_target.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace matkit {

namespace {

// All images go into one folder: a name that an earlier file has taken
// already (wall.bmp from two folders) gets a number, wall-2.bmp. The same
// source named twice keeps export's conflict.
void PlaceImages(JobList& list, const std::string& images) {
  std::set<std::string> taken;                 // FileNameKey of each image's name
  std::map<std::string, std::string> imageOf;  // by source
  for (Job& job : list.Jobs) {
    // A repeated source shares the first one's target and names itself as the conflict, so no
    // second image name is made for it.
    if (const auto earlier = imageOf.find(job.Source); earlier != imageOf.end()) {
      job.Target = earlier->second;
      job.Conflict = job.Source;
      continue;
    }
    const std::string bare = platform::BareName(job.Target);
    // The targets come from CollectJobs with the .bmp extension, so a dot is always found. The
    // number goes before the last one: "a.b.bmp" becomes "a.b-2.bmp". The loop counts on while a
    // name is taken, so a third wall.bmp becomes wall-3.bmp.
    const std::size_t dot = bare.rfind('.');
    std::string name = bare;
    for (int number = 2; taken.count(platform::FileNameKey(name)) != 0; ++number) {
      name = bare.substr(0, dot) + "-" + std::to_string(number) + bare.substr(dot);
    }
    taken.insert(platform::FileNameKey(name));
    job.Target = platform::JoinPath(images, name);
    // CollectJobs may have marked two sources that met at one target; the new name is unique among
    // the images, which settles that.
    job.Conflict.clear();
    imageOf.emplace(job.Source, job.Target);
  }
}

// One file: exported, and its tile made from what the export read, or from
// the file's report when the export stopped early.
ConversionResult ExportForTile(const Job& job, const ConversionOptions& options,
                               TileMarkup& markup) {
  GalleryTile tile;
  // A result here means the job is decided before any export. ExportMat is then not called,
  // exported stays empty, and the tile is made from DescribeFile.
  std::optional<ConversionResult> result = PrepareTarget(job);
  ExportedMat exported;
  if (!result) {
    result = ExportMat({job.Source, job.Target, options.Flip, options.Force}, &exported);
  }
  if (result->Result == ConversionResult::Outcome::Converted) {
    tile.Image = platform::BareName(job.Target);
    tile.Report = {job.Source, std::move(exported.Mat), std::move(exported.Palette), {}};
    markup = MakeTile(tile);
    return *result;
  }
  tile.Report = DescribeFile(job.Source);
  // A kept image is shown if the source itself has no problem and the job has no conflict;
  // otherwise the tile carries a text.
  const bool shown = result->Result == ConversionResult::Outcome::Kept &&
                     tile.Report.Problems.empty() && job.Conflict.empty();
  if (shown) {
    tile.Image = platform::BareName(job.Target);  // the image a run before wrote
  } else {
    // The file's own problem goes before the result's reason, which serves when the file is sound
    // and the trouble lies elsewhere, for instance with the target.
    tile.Problem =
        tile.Report.Problems.empty() ? result->Reason.Text : tile.Report.Problems.front().Text;
  }
  markup = MakeTile(tile);
  return *result;
}

// The page is never written over one of the textures it shows.
std::optional<ConversionResult> PageIsASource(const std::string& page, const JobList& list) {
  // Files are compared by identity, not by the text of their paths. If the page has no identity to
  // compare, the check passes.
  platform::FileIdentity written;
  if (!platform::IdentityOf(page, written)) return std::nullopt;
  for (const Job& job : list.Jobs) {
    platform::FileIdentity source;
    if (platform::IdentityOf(job.Source, source) && source == written) {
      return Failure({ProblemCode::TargetIsSource,
                      "the target " + page + " is the source " + job.Source + " itself"});
    }
  }
  return std::nullopt;
}

}  // namespace

int RunGallery(const ConversionOptions& options, Messages& messages) {
  const std::string images = platform::JoinPath(options.Output, "images");
  JobList list = CollectJobs(options.Paths, {".mat", ".bmp", images, options.Recursive});
  PlaceImages(list, images);
  // The slots are made before the jobs run and not resized during them, so each job can write to
  // its own by index.
  std::vector<TileMarkup> tiles(list.Jobs.size());
  const int code = RunJobs(
      list, options, [&](std::size_t i) { return ExportForTile(list.Jobs[i], options, tiles[i]); },
      messages);
  // With code 2 no page is written.
  if (code == 2) return code;

  const std::string page = platform::JoinPath(options.Output, "index.html");
  const std::string text = GalleryPage(tiles);
  const ConversionResult written = WithFaultsAsResults([&] {
    // The folder has to exist before the page is written into it; zero means it is there.
    if (const int error = platform::MakeFolderFor(page)) {
      return Failure({ProblemCode::FolderNotMade,
                      "cannot make the folder " + options.Output + ": " + ErrorText(error)});
    }
    const WholeTarget target(page, options.Force);
    if (auto refusal = target.Refusal()) return *refusal;
    if (auto source = PageIsASource(page, list)) return *source;
    return target.Write(std::vector<unsigned char>(text.begin(), text.end()));
  });
  if (written.Result == ConversionResult::Outcome::Kept) {
    messages.Note(written.Reason.Text);
    return 1;
  }
  if (written.Result == ConversionResult::Outcome::Failed) {
    messages.Problem(page, written.Reason.Text);
    return 1;
  }
  if (!options.Quiet) messages.Result(page);
  // A written page does not hide failed images: the code of the jobs is passed on.
  return code;
}

void AddGalleryCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ConversionOptions>();
  // The default is set before the options are declared, so that capture_default_str finds it and
  // the help shows it.
  options->Output = "gallery";
  CLI::App* command =
      app.add_subcommand("gallery", "one HTML page that shows every MAT file, in the browser");
  DeclareConversion(*command, *options, "MAT", "BMP");
  command->get_option("--output")
      ->description("folder for the page, index.html, and its images/")
      ->capture_default_str();
  command->get_option("--force")->description("replace an existing page and its images");
  command->footer(
      "Examples:\n"
      "  matkit gallery -r pack           every texture of a pack on gallery/index.html\n"
      "  matkit gallery -o shots -f pack  the page in shots, made anew");
  command->callback([options, &run] { run.ExitCode = RunGallery(*options, run.Out); });
}

}  // namespace matkit
