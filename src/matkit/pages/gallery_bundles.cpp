#include "matkit/pages/gallery_bundles.h"

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "matkit/jobs/mat_picture.h"
#include "matkit/jobs/problem_codes.h"
#include "matkit/jobs/whole_target.h"
#include "matkit/pages/gallery_indices.h"
#include "matkit/pages/gallery_page.h"
#include "matkit/run/run_in_order.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace matkit {

KeptIndices::~KeptIndices() {
  if (File_ != platform::NoFile) platform::CloseFile(File_);
}

std::optional<KeptText> KeptIndices::Keep(std::string_view text) {
  std::call_once(Made_, [this] {
    if (platform::CreateScratchFile(Folder_, File_) != 0) File_ = platform::NoFile;
  });
  if (File_ == platform::NoFile || Failed_.load(std::memory_order_relaxed) ||
      text.size() > std::size_t{INT32_MAX}) {
    return std::nullopt;
  }
  const auto size = static_cast<std::int32_t>(text.size());
  const KeptText kept{End_.fetch_add(size, std::memory_order_relaxed), size};
  std::int32_t written = 0;
  if (platform::WriteAll(File_, kept.At, text.data(), size, written) != 0 || written != size) {
    Failed_.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  return kept;
}

std::optional<std::string> KeptIndices::Read(const KeptText& kept) const {
  std::string text(static_cast<std::size_t>(kept.Size), '\0');
  std::int32_t got = 0;
  if (File_ == platform::NoFile ||
      platform::ReadSome(File_, kept.At, text.data(), kept.Size, got) != 0 || got != kept.Size) {
    return std::nullopt;
  }
  return text;
}

namespace {

// Whether the bundle at `path` holds the images of `keys` (FileNameKey of
// each name) as the page needs them: none of them written again, the
// earlier run's record listing the same images in it, and the file there
// as the record says it was written.
bool AsItIs(const std::string& path, const std::vector<const BundledImage*>& members,
            const std::set<std::string>& keys, const std::set<std::string>& earlierKeys,
            const WrittenFile* written) {
  return std::none_of(members.begin(), members.end(),
                      [](const BundledImage* image) { return image->Indices->Written; }) &&
         keys == earlierKeys && written && IsAsWritten(path, *written);
}

}  // namespace

bool WriteIndexBundles(const std::vector<BundledImage>& images, std::size_t bundles,
                       const GalleryRecord& earlier, const KeptIndices& kept,
                       const BundleOptions& options, Messages& messages,
                       std::vector<RecordedFile>& written) {
  std::map<std::string, std::vector<const BundledImage*>> byBundle;
  for (const BundledImage& image : images) {
    byBundle[IndexBundleName(image.Name, bundles)].push_back(&image);
  }
  std::map<std::string, std::set<std::string>> earlierIn;
  for (const RecordedImage& image : earlier.Images()) {
    if (!image.Indices.empty()) earlierIn[image.Indices].insert(platform::FileNameKey(image.Name));
  }
  const std::vector<std::pair<std::string, std::vector<const BundledImage*>>> work(byBundle.begin(),
                                                                                   byBundle.end());
  written.assign(work.size(), {});
  // One bundle: written where it is not as the page needs it; the reason
  // where it could not be.
  const auto write = [&](std::size_t i) -> std::optional<std::string> {
    const auto& [bundle, members] = work[i];
    const std::string name = "images/" + bundle;
    std::set<std::string> keys;
    for (const BundledImage* image : members) keys.insert(platform::FileNameKey(image->Name));
    const std::string path = platform::JoinPath(options.Images, bundle);
    const auto earlierKeys = earlierIn.find(bundle);
    const WrittenFile* before = earlier.WrittenAs(name);
    if (!options.Force && earlierKeys != earlierIn.end() &&
        AsItIs(path, members, keys, earlierKeys->second, before)) {
      for (const BundledImage* image : members) image->Indices->Bundle = bundle;
      written[i] = {name, *before};
      return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string_view>> entries;
    std::vector<std::string> texts;
    texts.reserve(members.size());  // (the entries point into them)
    std::vector<const BundledImage*> held;
    for (const BundledImage* image : members) {
      std::optional<std::string> text;
      if (image->Indices->Kept) text = kept.Read(*image->Indices->Kept);
      if (!text) {
        formats::Result<MatPicture> read = ReadMatPicture(image->Source, {options.PaletteDirs});
        if (!read.Ok()) continue;  // its tile tells no indices
        formats::Picture& picture = read->Picture;
        text = IndexText(picture.Width, picture.Height, options.Flip, std::move(picture.Indices));
      }
      entries.emplace_back(ImageAddress(image->Name), texts.emplace_back(std::move(*text)));
      held.push_back(image);
    }
    // Why not, as the bundle's own line says it (the line names the bundle).
    const WholeTarget target(path, true);
    const std::optional<ConversionResult> refused = target.Refusal();
    const std::vector<unsigned char> script = IndexBundle(entries);
    const ConversionResult result = refused ? *refused : target.Write(script);
    if (result.Result != ConversionResult::Outcome::Converted) {
      if (result.Reason.Code == codes::TargetIsFolder) return std::string("a folder stands there");
      const std::string& why = result.Reason.Text;
      return why.starts_with(path + ": ") ? why.substr(path.size() + 2) : why;
    }
    for (const BundledImage* image : held) image->Indices->Bundle = bundle;
    written[i] = {name, WrittenFrom(script)};
    return std::nullopt;
  };
  bool allWritten = true;
  RunInOrder<std::optional<std::string>>(
      work.size(), options.Workers, write,
      [&](std::size_t i, const std::optional<std::string>& problem) {
        if (!problem) return;
        messages.Problem(platform::JoinPath(options.Images, work[i].first), *problem);
        allWritten = false;
      });
  std::erase_if(written, [](const RecordedFile& file) { return file.Name.empty(); });
  return allWritten;
}

}  // namespace matkit
