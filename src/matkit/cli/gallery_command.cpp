#include "matkit/cli/gallery_command.h"

#include <map>
#include <memory>
#include <set>

#include "matkit/cli/gallery_page.h"
#include "matkit/jobs/error_text.h"
#include "matkit/jobs/export_mat.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/jobs/whole_target.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"

namespace matkit {

namespace {

// All images go into one folder: a name that an earlier file has taken
// already (wall.bmp from two folders) gets a number, wall-2.bmp. The same
// source named twice keeps export's conflict.
void PlaceImages(TaskList& list, const std::string& images) {
  std::set<std::string> taken;                 // FileNameKey of each image's name
  std::map<std::string, std::string> imageOf;  // by source
  for (FileTask& task : list.Tasks) {
    if (const auto earlier = imageOf.find(task.Source); earlier != imageOf.end()) {
      task.Target = earlier->second;
      task.Conflict = task.Source;
      continue;
    }
    const std::string bare = platform::BareName(task.Target);
    const std::size_t dot = bare.rfind('.');
    std::string name = bare;
    for (int number = 2; taken.count(platform::FileNameKey(name)) != 0; ++number) {
      name = bare.substr(0, dot) + "-" + std::to_string(number) + bare.substr(dot);
    }
    taken.insert(platform::FileNameKey(name));
    task.Target = platform::JoinPath(images, name);
    task.Conflict.clear();
    imageOf.emplace(task.Source, task.Target);
  }
}

// One file: exported, and its tile made from what the export read, or from
// the file's report when the export stopped early.
ConversionResult ExportForTile(const FileTask& task, const ConversionOptions& options,
                               TileMarkup& markup) {
  GalleryTile tile;
  std::optional<ConversionResult> result = PrepareTarget(task, options);
  ExportedMat exported;
  if (!result) {
    result = ExportMat({RequestFor(task, options)}, &exported);
  }
  if (result->Result == ConversionResult::Outcome::Converted) {
    tile.Image = platform::BareName(task.Target);
    tile.Report = {task.Source, std::move(exported.Mat), std::move(exported.Palette), {}};
    markup = MakeTile(tile);
    return *result;
  }
  tile.Report = DescribeFile(task.Source, {options.PaletteDirs, task.Root});
  const bool kept = result->Result == ConversionResult::Outcome::Kept ||
                    result->Result == ConversionResult::Outcome::UpToDate;
  const bool shown = kept && tile.Report.Problems.empty() && task.Conflict.empty();
  if (shown) {
    tile.Image = platform::BareName(task.Target);  // the image a run before wrote
  } else {
    tile.Problem =
        tile.Report.Problems.empty() ? result->Reason.Text : tile.Report.Problems.front().Text;
  }
  markup = MakeTile(tile);
  return *result;
}

// The page is never written over one of the textures it shows.
std::optional<ConversionResult> PageIsASource(const std::string& page, const TaskList& list) {
  platform::FileIdentity written;
  if (!platform::IdentityOf(page, written)) return std::nullopt;
  for (const FileTask& task : list.Tasks) {
    platform::FileIdentity source;
    if (platform::IdentityOf(task.Source, source) && source == written) {
      return Failure({codes::TargetIsSource,
                      "the target " + page + " is the source " + task.Source + " itself"});
    }
  }
  return std::nullopt;
}

// The page of an earlier run: matkit's own (its generator line) and the
// images its tiles show; nothing where there is no page, or another one.
struct EarlierPage {
  bool Ours = false;
  std::set<std::string> Images;
};

EarlierPage ReadEarlierPage(const std::string& page) {
  EarlierPage earlier;
  if (platform::TypeOf(page) != platform::EntryType::File) return earlier;
  support::CheckedFile file(page);
  file.Open();
  std::string text(static_cast<std::size_t>(std::min<std::int64_t>(file.Length(), 64 << 20)), '\0');
  text.resize(static_cast<std::size_t>(
      file.ReadAt(0, text.data(), static_cast<std::int32_t>(text.size()))));
  earlier.Ours = text.find("<meta name=\"generator\" content=\"matkit ") != std::string::npos;
  if (!earlier.Ours) return earlier;
  static constexpr std::string_view link = "src=\"images/";
  for (std::size_t at = text.find(link); at != std::string::npos; at = text.find(link, at + 1)) {
    const std::size_t start = at + link.size();
    earlier.Images.insert(FromUrlPath(text.substr(start, text.find('"', start) - start)));
  }
  return earlier;
}

// The images an earlier page showed whose textures are gone from this one.
void RemoveStaleImages(const EarlierPage& earlier, const TaskList& list,
                       const std::string& images) {
  std::set<std::string> shown;
  for (const FileTask& task : list.Tasks) shown.insert(platform::BareName(task.Target));
  for (const std::string& image : earlier.Images) {
    if (shown.count(image) == 0 && platform::IsPlainFileName(image)) {
      platform::RemoveFile(platform::JoinPath(images, image));
    }
  }
}

// The exit code, as export's: 0 when every file was exported and the page
// written, 1 when anything failed or was kept, 2 when a path leads to nothing.
int RunGallery(const ConversionOptions& options, Messages& messages) {
  const std::string images = platform::JoinPath(options.Output, "images");
  // The images folder is the gallery's own: a link there (a pack that ships
  // images -> ../../home) is never followed, to write or to remove.
  if (platform::IsSymbolicLink(images)) {
    messages.Problem(images, "is a link, not the gallery's own folder: nothing written");
    return 1;
  }
  TaskList list = CollectTasks(options.Paths, {{".mat"}, ".bmp", images, options.Recursive});
  PlaceImages(list, images);
  std::vector<TileMarkup> tiles(list.Tasks.size());
  const int code = RunTasks(
      list, options, [&](std::size_t i) { return ExportForTile(list.Tasks[i], options, tiles[i]); },
      messages);
  if (code == 2 || options.DryRun) return code;

  const std::string page = platform::JoinPath(options.Output, "index.html");
  const std::string text = GalleryPage(tiles);
  const ConversionResult written = WithFaultsAsResults([&] {
    if (const int error = platform::MakeFolderFor(page)) {
      return Failure({codes::FolderNotMade,
                      "cannot make the folder " + options.Output + ": " + ErrorText(error)});
    }
    // A page of an earlier run is made anew; one matkit did not write is kept.
    const EarlierPage earlier = ReadEarlierPage(page);
    const WholeTarget target(page, options.Force || earlier.Ours);
    if (auto refusal = target.Refusal()) return *refusal;
    if (auto source = PageIsASource(page, list)) return *source;
    ConversionResult result = target.Write(std::vector<unsigned char>(text.begin(), text.end()));
    if (result.Result == ConversionResult::Outcome::Converted) {
      RemoveStaleImages(earlier, list, images);
    }
    return result;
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
  return code;
}

}  // namespace

void AddGalleryCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<ConversionOptions>();
  options->Output = "gallery";
  // A gallery is brought up to date: new and changed textures exported, the
  // page made anew; -f exports every texture again.
  options->Update = true;
  CLI::App* command =
      app.add_subcommand("gallery", "one HTML page that shows every MAT file, in the browser");
  DeclareConversion(*command, *options, "MAT", "BMP");
  command->get_option("--output")
      ->description("folder for the page, index.html, and its images/")
      ->capture_default_str();
  command->remove_option(command->get_option("--update"));
  command->get_option("--force")->description(
      "export every texture again, not only new and changed ones");
  command->footer(
      "Examples:\n"
      "  matkit gallery -r pack           every texture of a pack on gallery/index.html\n"
      "  matkit gallery -o shots -f pack  the page in shots, made anew");
  command->callback([options, &run] { run.ExitCode = RunGallery(*options, run.Out); });
}

}  // namespace matkit
