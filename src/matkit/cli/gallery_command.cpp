#include "matkit/cli/gallery_command.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "matkit/jobs/error_text.h"
#include "matkit/jobs/export_mat.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/jobs/sheet_import.h"
#include "matkit/jobs/whole_target.h"
#include "matkit/pages/gallery_bundles.h"
#include "matkit/pages/gallery_indices.h"
#include "matkit/pages/gallery_page.h"
#include "matkit/pages/gallery_record.h"
#include "matkit/pages/gallery_sheets.h"
#include "matkit/pages/page_folder.h"
#include "platform/case_folding.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "platform/wildcard_match.h"
#include "support/checked_file.h"

namespace matkit {

namespace {

// The images go into folders of images/, one for each folder of textures
// by its name (ImageFolderFor), so that a pack's images are written into
// as many folders as its textures are read from. Folders of one name in any
// letter case are one. In a folder, a name that an earlier image has taken
// already, in any letter case (wall.png from two packs' f000/, WALL.png),
// gets a number, wall-2.png, so that the page holds on any file system. The
// same source named twice keeps export's conflict.
void PlaceImages(TaskList& list, const std::string& images) {
  std::set<std::string> taken;                 // each image's name in images/, in lower case
  std::map<std::string, int> tried;            // the last number tried, by the name
  std::map<std::string, std::string> spelled;  // each folder as first spelled, by its lower case
  std::map<std::string, std::string> imageOf;  // by source
  // The last source's folder ("\n" before the first: no path's) and the
  // folder of its images: a pack's sources come a folder at a time.
  std::string directory = "\n";
  std::string folder;
  for (FileTask& task : list.Tasks) {
    if (const auto earlier = imageOf.find(task.Source); earlier != imageOf.end()) {
      task.Target = earlier->second;
      task.Conflict = task.Source;
      continue;
    }
    if (std::string source = platform::DirectoryPart(task.Source); source != directory) {
      directory = std::move(source);
      const std::string own = ImageFolderFor(task.Source);
      folder = spelled.try_emplace(platform::FoldedCase(own), own).first->second;
    }
    const std::string bare = platform::BareName(task.Target);
    const std::size_t dot = bare.rfind('.');
    const auto key = [&](const std::string& name) {
      return platform::FoldedCase(folder + "/" + name);
    };
    std::string name = bare;
    // (A pack's folders often hold the same names: each is numbered on from
    // the last number it took, not from 2 again.)
    int& number = tried.try_emplace(key(bare), 1).first->second;
    while (taken.count(key(name)) != 0) {
      name = bare.substr(0, dot) + "-" + std::to_string(++number) + bare.substr(dot);
    }
    taken.insert(key(name));
    task.Target =
        platform::JoinPath(folder.empty() ? images : platform::JoinPath(images, folder), name);
    task.Conflict.clear();
    task.Alike.clear();  // the folder is the gallery's: its names are as it made them
    imageOf.emplace(task.Source, task.Target);
  }
}

// The name in `images` of an image PlaceImages placed there, as the page and
// its record name it: "f000/t000.png", or "t000.png" in images/ itself.
std::string ImageNameOf(const std::string& target, const std::string& images) {
  std::string name = target.substr(platform::JoinPath(images, "").size());
  std::replace(name.begin(), name.end(), platform::PathSeparator, '/');
  return name;
}

// What the record keeps of an image written or kept: the file, and the
// palette file it was made from; and its indices for its bundle, where it
// was written.
struct MadeImage {
  WrittenFile Written;
  std::string Palette;
  IndicesMade Indices{};
};

// The palette file a texture's colours come from; empty for its own.
std::string PaletteFileUsed(const std::optional<PaletteSource>& palette) {
  return palette && palette->Origin == PaletteSource::From::MatName ? palette->File : "";
}

// Whether an image up to date by its times was made as this run would make
// it: from the same palette file, written before the image, and with the
// same options.
bool MadeAsNow(const std::string& image, const RecordedImage* recorded, const FileReport& report) {
  const std::string palette = PaletteFileUsed(report.Palette);
  return recorded && recorded->Palette == palette &&
         (palette.empty() || WrittenSince(image, palette));
}

// One file: exported, and its tile made from what the export read, or from
// the file's report when the export stopped early. The tile names the
// bundle of its indices (of `bundles`).
ConversionResult ExportForTile(const FileTask& task, const GalleryOptions& given,
                               const GalleryRecord& earlier, const std::string& images,
                               std::size_t bundles, KeptIndices& keptIndices,
                               TilePalettes& palettes, TileMarkup& markup, MadeImage& made) {
  // An image an earlier run made from another texture (a.mat gone, b.mat
  // taking its name) or with other options is no image of this one, however
  // new it is.
  ConversionOptions options = given.Conversion;
  const RecordedImage* recorded = earlier.Find(ImageNameOf(task.Target, images));
  if ((recorded && recorded->Source != task.Source) || earlier.Flip != options.Flip) {
    options.Force = true;
  }
  GalleryTile tile;
  std::optional<ConversionResult> result = PrepareTarget(task, options);
  if (result && result->Result == ConversionResult::Outcome::UpToDate) {
    tile.Report = DescribeFile(task.Source, {options.PaletteDirs});
    if (!MadeAsNow(task.Target, recorded, tile.Report)) {
      options.Force = true;
      result.reset();
    }
  }
  ExportedMat exported;
  if (!result) {
    result = ExportMat({RequestFor(task, options), given.Format}, &exported);
  }
  if (result->Result == ConversionResult::Outcome::Converted) {
    tile.Image = ImageNameOf(task.Target, images);
    tile.Indices = IndexBundleName(tile.Image, bundles);
    if (!options.DryRun) {
      made = {{exported.Size, std::move(exported.Sha256)},
              PaletteFileUsed(exported.Palette),
              {true, {}}};
      made.Indices.Kept = keptIndices.Keep(IndexText(*exported.Mat.Width, *exported.Mat.Height,
                                                     options.Flip, std::move(exported.Indices)));
    }
    tile.Report = {
        task.Source, std::move(exported.Mat), std::move(exported.Palette), {}, exported.Used};
    markup = MakeTile(tile, palettes);
    return *result;
  }
  if (result->Result != ConversionResult::Outcome::UpToDate) {
    tile.Report = DescribeFile(task.Source, {options.PaletteDirs});
  }
  // An image up to date is one the folder's record proved matkit wrote.
  const bool shown = result->Result == ConversionResult::Outcome::UpToDate && recorded &&
                     tile.Report.Problems.empty() && task.Conflict.empty();
  if (shown) {
    tile.Image = ImageNameOf(task.Target, images);  // the image a run before wrote
    tile.Indices = IndexBundleName(tile.Image, bundles);
    made = {recorded->Written, PaletteFileUsed(tile.Report.Palette)};
  } else {
    tile.Problem =
        tile.Report.Problems.empty() ? result->Reason.Text : tile.Report.Problems.front().Text;
  }
  markup = MakeTile(tile, palettes);
  return *result;
}

// The run's sources by their identity, looked up once where first asked
// for: the page, its record and an image to remove are never one of them.
class Sources {
 public:
  explicit Sources(const TaskList& list) : List_(list) {}

  // The source that the file at `path` is, if it is one.
  const std::string* Of(const std::string& path) {
    platform::FileIdentity identity;
    if (!platform::IdentityOf(path, identity)) return nullptr;
    if (!Known_) {
      Known_.emplace();
      for (const FileTask& task : List_.Tasks) {
        platform::FileIdentity source;
        if (platform::IdentityOf(task.Source, source)) Known_->emplace(source, task.Source);
      }
    }
    const auto found = Known_->find(identity);
    return found == Known_->end() ? nullptr : &found->second;
  }

 private:
  const TaskList& List_;
  std::optional<std::map<platform::FileIdentity, std::string>> Known_;
};

// The page (or its record) is never written over one of the textures it shows.
std::optional<ConversionResult> TargetIsASource(const std::string& target, Sources& sources) {
  const std::string* source = sources.Of(target);
  if (!source) return std::nullopt;
  return Failure(
      {codes::TargetIsSource, "the target " + target + " is the source " + *source + " itself"});
}

// The record of the images this run shows, as their files are now in
// images/, and of the bundles and the page that show them.
GalleryRecord RecordOf(const TaskList& list, const std::string& images,
                       const ConversionOptions& options, const std::vector<TileMarkup>& tiles,
                       const std::vector<MadeImage>& made, std::vector<RecordedFile> files) {
  GalleryRecord record;
  record.Ours = true;
  record.Flip = options.Flip;
  for (std::size_t i = 0; i < list.Tasks.size(); ++i) {
    if (tiles[i].Broken || made[i].Written.Size < 0) continue;  // broken, or not reached
    const FileTask& task = list.Tasks[i];
    record.Add({ImageNameOf(task.Target, images), task.Source, made[i].Written, made[i].Palette,
                made[i].Indices.Bundle});
  }
  for (RecordedFile& file : files) record.Add(std::move(file));
  return record;
}

// The script a page kept up to date by a watch loads again and again: the
// moment of the run that wrote it, which the page reloads for.
constexpr const char* WatchScript = "images/watch.js";

std::vector<unsigned char> WatchStamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::string text =
      "matkitWatched(" +
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) + ");\n";
  return {text.begin(), text.end()};
}

// The files a run may write in the folder: its page, its watch script, its
// images and their bundles, as the record names them.
std::vector<std::string> NamesWritten(const TaskList& list, const std::string& images,
                                      std::size_t bundles) {
  std::vector<std::string> names{"index.html", WatchScript};
  std::set<std::string> bundleNames;
  for (const FileTask& task : list.Tasks) {
    const std::string image = ImageNameOf(task.Target, images);
    names.push_back("images/" + image);
    bundleNames.insert("images/" + IndexBundleName(image, bundles));
  }
  names.insert(names.end(), bundleNames.begin(), bundleNames.end());
  return names;
}

// After an interrupt: the record of the images written so far, and of all
// else the earlier one listed, for the next run to keep; the page as it was.
int RecordWhatWasWritten(const PageFolder& folder, const TaskList& list,
                         const ConversionOptions& options, const std::vector<TileMarkup>& tiles,
                         const std::vector<MadeImage>& made, Messages& messages) {
  GalleryRecord record = RecordOf(list, folder.Images(), options, tiles, made, {});
  if (folder.Earlier().Flip == options.Flip) {
    for (const RecordedImage& image : folder.Earlier().Images()) record.Add(image);
  }
  for (const RecordedFile& file : folder.Earlier().Files()) record.Add(file);
  const ConversionResult written = WithFaultsAsResults([&] {
    const WholeTarget target(folder.RecordPath(), true);
    if (auto refusal = target.Refusal()) return *refusal;
    return target.Write(EncodeGalleryRecord(record));
  });
  if (written.Result != ConversionResult::Outcome::Converted) {
    messages.Problem(folder.RecordPath(), written.Reason.Text);
  }
  return 1;
}

// A sheet among the paths (sheet_making.h): shown above the tiles, its
// picture copied into images/ as it is.
struct SheetCopy {
  std::string Source;  // its PNG file
  ShownSheet Shown;
};

// The sheets among the tasks, taken out of the list and put at its end as
// tasks of their copies, for PlaceImages to name with the images; each
// place named as the gallery names its texture's tile.
std::vector<SheetCopy> TakeSheets(TaskList& list, const std::string& images) {
  std::vector<SheetCopy> sheets;
  std::vector<FileTask> textures;
  std::vector<FileTask> copies;
  for (FileTask& task : list.Tasks) {
    formats::Result<std::optional<FoundSheet>> found = FindSheet(task.Source, true);
    if (!found.Ok() || !*found) {  // a texture, or its tile says why it is none
      textures.push_back(std::move(task));
      continue;
    }
    const FoundSheet& sheet = **found;
    const std::string root = TexturesFolder(sheet);
    SheetCopy copy{sheet.Image, {task.Source, {}, sheet.Layout.Width, sheet.Layout.Height, {}}};
    for (const SheetPlace& place : sheet.Layout.Places) {
      copy.Shown.Places.push_back(
          {platform::FollowPath(root, place.Path), place.X, place.Y, place.Width, place.Height});
    }
    sheets.push_back(std::move(copy));
    copies.push_back({task.Source,
                      platform::JoinPath(images, platform::BareName(sheet.Image)),
                      {},
                      {},
                      {},
                      {},
                      false});
  }
  list.Tasks = std::move(textures);
  list.Tasks.insert(list.Tasks.end(), copies.begin(), copies.end());
  return sheets;
}

// The sheet's picture copied into images/, recorded in `files`; false, with
// the reason said, where it could not be.
bool CopySheet(const SheetCopy& sheet, const PageFolder& folder, std::vector<RecordedFile>& files,
               Messages& messages) {
  const std::string name = "images/" + sheet.Shown.Image;
  const ConversionResult copied = WithFaultsAsResults([&] {
    const std::optional<std::vector<unsigned char>> bytes =
        support::ReadSmallFile(sheet.Source, std::int64_t{1} << 30);
    if (!bytes) return Failure({codes::SheetInvalid, "larger than a gallery copies"});
    const std::string path = folder.PathOf(name);
    if (const int error = platform::MakeFolderFor(path)) {
      return Failure(
          {codes::FolderNotMade, "cannot make the folder of " + path + ": " + ErrorText(error)});
    }
    const WholeTarget target(path, true);
    if (auto refusal = target.Refusal()) return *refusal;
    ConversionResult result = target.Write(*bytes);
    if (result.Result == ConversionResult::Outcome::Converted) {
      files.push_back({name, WrittenFrom(*bytes)});
    }
    return result;
  });
  if (copied.Result == ConversionResult::Outcome::Converted) return true;
  messages.Problem(sheet.Source, copied.Reason.Text);
  return false;
}

}  // namespace

int RunGallery(const GalleryOptions& given, Messages& messages) {
  const ConversionOptions& options = given.Conversion;
  // Ctrl+C stops the export of the images; the record then says which were
  // written, and once the images are, the bundles and the page are made.
  platform::TakeInterruptsAsStops();
  const PageFolder folder(options.Output, PageKind::Gallery);
  TaskList list = CollectTasks(
      options.Paths, {{".mat"}, ExtensionOf(given.Format), folder.Images(), options.Recursive});
  std::vector<SheetCopy> sheets = TakeSheets(list, folder.Images());
  PlaceImages(list, folder.Images());
  // The sheets' copies named, their tasks taken off again.
  const std::size_t textures = list.Tasks.size() - sheets.size();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    sheets[i].Shown.Image = ImageNameOf(list.Tasks[textures + i].Target, folder.Images());
  }
  list.Tasks.resize(textures);
  const std::size_t bundles = IndexBundleCount(list.Tasks.size());
  std::vector<std::string> names = NamesWritten(list, folder.Images(), bundles);
  for (const SheetCopy& sheet : sheets) names.push_back("images/" + sheet.Shown.Image);
  // Nothing is written where the folder holds a file matkit did not write.
  if (list.Unusable.empty()) {
    if (auto refusal = folder.Refusal(names, options.Workers)) {
      messages.Problem(refusal->File, refusal->Text);
      return 1;
    }
  }
  const GalleryRecord& earlier = folder.Earlier();
  std::vector<TileMarkup> tiles(list.Tasks.size());
  std::vector<MadeImage> made(list.Tasks.size());
  KeptIndices kept(folder.Images());
  TilePalettes palettes;
  int code = RunTasks(
      list, options,
      [&](std::size_t i) {
        return ExportForTile(list.Tasks[i], given, earlier, folder.Images(), bundles, kept,
                             palettes, tiles[i], made[i]);
      },
      messages);
  if (code == 2 || options.DryRun) return code;
  if (platform::StopAsked())
    return RecordWhatWasWritten(folder, list, options, tiles, made, messages);
  std::vector<BundledImage> bundled;
  for (std::size_t i = 0; i < list.Tasks.size(); ++i) {
    const FileTask& task = list.Tasks[i];
    if (!tiles[i].Broken)
      bundled.push_back({ImageNameOf(task.Target, folder.Images()), task.Source, &made[i].Indices});
  }
  const BundleOptions bundling{folder.Images(), options.Flip, options.Force, options.PaletteDirs,
                               options.Workers};
  std::vector<RecordedFile> copies;
  std::vector<ShownSheet> shown;
  for (const SheetCopy& sheet : sheets) {
    if (CopySheet(sheet, folder, copies, messages)) shown.push_back(sheet.Shown);
  }
  // The page needs nothing of the bundles: with workers, it is made while
  // they are written.
  const auto makePage = [&] { return GalleryPage(tiles, {}, SheetsMarkup(shown)); };
  std::future<std::vector<unsigned char>> madePage;
  if (options.Workers > 1) madePage = std::async(std::launch::async, makePage);
  std::vector<RecordedFile> files;
  if (!WriteIndexBundles(bundled, bundles, earlier, kept, bundling, messages, files)) code = 1;
  files.insert(files.end(), copies.begin(), copies.end());
  const std::string& page = folder.Page();
  const std::vector<unsigned char> text = madePage.valid() ? madePage.get() : makePage();
  const ConversionResult written = WithFaultsAsResults([&] {
    if (const int error = platform::MakeFolderFor(page)) {
      return Failure({codes::FolderNotMade,
                      "cannot make the folder " + options.Output + ": " + ErrorText(error)});
    }
    Sources sources(list);
    const WholeTarget target(page, true);
    if (auto refusal = target.Refusal()) return *refusal;
    if (auto source = TargetIsASource(page, sources)) return *source;
    ConversionResult result = target.Write(text);
    if (result.Result != ConversionResult::Outcome::Converted) return result;
    files.push_back({"index.html", WrittenFrom(text)});
    // Once the page is whole: an open page reloads for it.
    if (given.Watched) {
      const std::vector<unsigned char> stamp = WatchStamp();
      const WholeTarget watch(folder.PathOf(WatchScript), true);
      if (auto refusal = watch.Refusal()) return *refusal;
      const ConversionResult stamped = watch.Write(stamp);
      if (stamped.Result != ConversionResult::Outcome::Converted) return stamped;
      files.push_back({WatchScript, WrittenFrom(stamp)});
    }
    const GalleryRecord now =
        RecordOf(list, folder.Images(), options, tiles, made, std::move(files));
    const WholeTarget record(folder.RecordPath(), true);
    if (auto refusal = record.Refusal()) return *refusal;
    if (auto source = TargetIsASource(folder.RecordPath(), sources)) return *source;
    const ConversionResult recorded = record.Write(EncodeGalleryRecord(now));
    if (recorded.Result != ConversionResult::Outcome::Converted) return recorded;
    folder.RemoveStale(now, [&](const std::string& path) { return sources.Of(path) != nullptr; });
    return result;
  });
  if (written.Result != ConversionResult::Outcome::Converted) {
    messages.Problem(page, written.Reason.Text);
    return 1;
  }
  if (!options.Quiet) messages.Result(page);
  return code;
}

void AddGalleryCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<GalleryOptions>();
  options->Conversion.Output = "gallery";
  // A gallery is brought up to date: new and changed textures exported, the
  // page made anew; -f exports every texture again.
  options->Conversion.Update = true;
  CLI::App* command =
      app.add_subcommand("gallery", "one HTML page that shows every MAT file, in the browser");
  DeclareConversion(*command, options->Conversion, "MAT", "image");
  DeclareImageFormat(*command, options->Format,
                     "the images shown: png (the default, about a third of the size) or bmp");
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
