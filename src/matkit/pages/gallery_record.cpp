#include "matkit/pages/gallery_record.h"

#include <nlohmann/json.hpp>
#include <set>

#include "matkit/pages/gallery_indices.h"
#include "matkit/pages/gallery_page.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_file.h"
#include "support/errors.h"
#include "support/version.h"

namespace matkit {

namespace {

using nlohmann::json;

// A record larger than this is none of matkit's: 20,000 images take 2 MiB.
constexpr std::int64_t MostRecordBytes = 64 << 20;

constexpr const char* Generator = "matkit";

}  // namespace

void GalleryRecord::Add(RecordedImage image) {
  ByKey_.emplace(platform::FileNameKey(image.Name), Images_.size());
  Images_.push_back(std::move(image));
}

const RecordedImage* GalleryRecord::Find(const std::string& name) const {
  const auto found = ByKey_.find(platform::FileNameKey(name));
  return found == ByKey_.end() ? nullptr : &Images_[found->second];
}

GalleryRecord ReadGalleryRecord(const std::string& path) {
  GalleryRecord record;
  if (platform::TypeOf(path) != platform::EntryType::File || platform::IsSymbolicLink(path)) {
    return record;
  }
  try {
    support::CheckedFile file(path);
    file.Open();
    if (file.Length() > MostRecordBytes) return record;
    std::string text(static_cast<std::size_t>(file.Length()), '\0');
    text.resize(static_cast<std::size_t>(
        file.ReadAt(0, text.data(), static_cast<std::int32_t>(text.size()))));
    const json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_object() || parsed.value("generator", "") != Generator) return record;
    record.Ours = true;
    record.Flip = parsed.value("flip", json()) == true;
    const json images = parsed.value("images", json::array());
    if (!images.is_array()) return record;
    for (const json& image : images) {
      if (!image.is_object() || !image.value("name", json()).is_string() ||
          !image.value("source", json()).is_string() ||
          !image.value("size", json()).is_number_integer()) {
        continue;
      }
      RecordedImage read{image["name"].get<std::string>(), image["source"].get<std::string>(),
                         image["size"].get<std::int64_t>()};
      if (image.value("palette", json()).is_string()) {
        read.Palette = image["palette"].get<std::string>();
      }
      if (image.value("indices", json()).is_string()) {
        read.Indices = image["indices"].get<std::string>();
      }
      record.Add(std::move(read));
    }
  } catch (const support::Exception&) {
    return {};
  }
  return record;
}

std::vector<unsigned char> EncodeGalleryRecord(const GalleryRecord& record) {
  // Written by hand, not built as a JSON value: a gallery of 20,000 images
  // writes its record after every image, on one thread.
  std::string text = "{\n \"generator\": " + JsonText(Generator) +
                     ",\n \"version\": " + JsonText(support::VersionText) +
                     ",\n \"flip\": " + (record.Flip ? "true" : "false") + ",\n \"images\": [";
  bool first = true;
  for (const RecordedImage& image : record.Images()) {
    text += first ? "\n  {\"name\": " : ",\n  {\"name\": ";
    first = false;
    text += JsonText(image.Name);
    text += ", \"source\": ";
    text += JsonText(image.Source);
    text += ", \"palette\": ";
    text += JsonText(image.Palette.value_or(""));
    text += ", \"size\": ";
    text += std::to_string(image.Size);
    text += ", \"indices\": ";
    text += JsonText(image.Indices);
    text += '}';
  }
  text += "\n ]\n}\n";
  return {text.begin(), text.end()};
}

namespace {

// Removes the file `name` in `images` where it is still an index script the
// gallery wrote: a plain name, a file, not a link, no source of this run.
void RemoveIndexScript(const std::string& images, const std::string& name,
                       const IsSource& isSource) {
  if (!platform::IsPlainFileName(name)) return;
  const std::string path = platform::JoinPath(images, name);
  if (!platform::IsSymbolicLink(path) && platform::TypeOf(path) == platform::EntryType::File &&
      !isSource(path) && IsIndexScript(path)) {
    platform::RemoveFile(path);
  }
}

}  // namespace

void RemoveStaleImages(const GalleryRecord& earlier, const GalleryRecord& now,
                       const std::string& images, const IsSource& isSource) {
  std::set<std::string> bundlesNow;
  for (const RecordedImage& image : now.Images()) bundlesNow.insert(image.Indices);
  std::set<std::string> bundlesGone;
  for (const RecordedImage& image : earlier.Images()) {
    if (image.Indices.empty()) {
      RemoveIndexScript(images, LoneIndexScriptName(image.Name), isSource);
    } else if (bundlesNow.count(image.Indices) == 0) {
      bundlesGone.insert(image.Indices);
    }
    const std::string key = platform::FileNameKey(image.Name);
    const bool isImage = key.size() > 4 && (key.ends_with(".bmp") || key.ends_with(".png"));
    if (now.Find(image.Name) || !isImage || !platform::IsPlainFileName(image.Name)) continue;
    const std::string path = platform::JoinPath(images, image.Name);
    if (platform::IsSymbolicLink(path) || platform::TypeOf(path) != platform::EntryType::File ||
        isSource(path)) {
      continue;
    }
    support::CheckedFile file(path);
    file.Open();
    const bool unchanged = file.Length() == image.Size;
    file.Close();
    if (unchanged) platform::RemoveFile(path);
  }
  for (const std::string& bundle : bundlesGone) RemoveIndexScript(images, bundle, isSource);
}

}  // namespace matkit
