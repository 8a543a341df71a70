#include "matkit/cli/watch_command.h"

#include <memory>

#include "matkit/cli/gallery_command.h"
#include "matkit/cli/import_command.h"
#include "matkit/run/edit_watch.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace matkit {

namespace {

struct WatchOptions {
  ImportOptions Import;
  std::string Gallery;
};

int RunWatch(const WatchOptions& options, Messages& messages) {
  const ConversionOptions& conversion = options.Import.Conversion;
  if (conversion.Paths.size() != 1 ||
      platform::TypeOf(conversion.Paths.front()) != platform::EntryType::Directory) {
    messages.Note("watch takes one folder of edits, EDITS: " +
                  (conversion.Paths.empty()       ? std::string("none given")
                   : conversion.Paths.size() == 1 ? conversion.Paths.front() + " is no folder"
                                                  : "more than one given"));
    return UsageError;
  }
  if (options.Import.ToGiven->count() > 0 || conversion.Json) {
    messages.Note(
        "--to and --json are import's alone: a watch brings back many saves, a line each");
    return UsageError;
  }
  const std::string& edits = conversion.Paths.front();
  std::optional<GalleryOptions> gallery;
  if (!options.Gallery.empty()) {
    gallery.emplace();
    ConversionOptions& shown = gallery->Conversion;
    shown.Paths = {conversion.Output.empty() ? edits : conversion.Output};
    shown.Output = options.Gallery;
    shown.Recursive = conversion.Recursive;
    shown.Update = true;
    shown.Quiet = true;
    shown.Workers = conversion.Workers;
    shown.PaletteDirs = conversion.PaletteDirs;
    gallery->Watched = true;
    // The page as the textures are now, before the first save.
    if (RunGallery(*gallery, messages) == UsageError) return UsageError;
  }
  // Each save as one import of it: into its folder's place below -o.
  const auto bring = [&](const std::string& image) {
    ImportOptions one = options.Import;
    ConversionOptions& run = one.Conversion;
    run.Paths = {image};
    run.Recursive = false;
    run.Summary = false;
    if (!run.Output.empty()) {
      run.Output = platform::FollowPath(
          run.Output, platform::RelativePath(edits, platform::DirectoryPart(image)).value_or(""));
    }
    return RunImport(one, messages) == 0;
  };
  const std::function<void()> after = [&] { RunGallery(*gallery, messages); };
  return WatchEdits({edits, conversion.Recursive, {".png", ".bmp"}}, bring,
                    gallery ? after : std::function<void()>(), messages);
}

}  // namespace

void AddWatchCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<WatchOptions>();
  // Saves are brought back over the textures they came from.
  options->Import.Conversion.Force = true;
  CLI::App* command =
      app.add_subcommand("watch", "each image saved in a folder back into its MAT file, at once");
  DeclareImportOptions(command, &options->Import);
  command->get_option("PATH")->description("EDITS: the folder of images watched");
  command->get_option("--force")->description(
      "(always: each save replaces its MAT file, as import -f does)");
  command
      ->add_option("--gallery", options->Gallery,
                   "keep the gallery in DIR up to date with each save; a page open from there "
                   "shows the new pictures within a second")
      ->type_name("DIR");
  command->footer(
      "Each BMP or PNG file saved in EDITS (with -r, below it) is imported as `matkit import`\n"
      "imports it, once its editor has finished writing it: a moment after its last write.\n"
      "Editors' temporaries and backups (*.tmp, *~, hidden files) are passed over, and so is\n"
      "a save of the same bytes as the one before. Ctrl+C ends the watch with a summary.\n"
      "\n"
      "Examples:\n"
      "  matkit watch -r -o textures edit                  the pack's edits, as they are saved\n"
      "  matkit watch -o textures --gallery gallery edit   and the gallery with them");
  command->callback([options, &run] { run.ExitCode = RunWatch(*options, run.Out); });
}

}  // namespace matkit
