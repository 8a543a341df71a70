#include "matkit/pages/gallery_record.h"

#include <nlohmann/json.hpp>

#include "matkit/pages/gallery_page.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_file.h"
#include "support/errors.h"
#include "support/file_digest.h"
#include "support/sha256.h"
#include "support/version.h"

namespace matkit {

namespace {

using nlohmann::json;

// A record larger than this is none of matkit's: 20,000 images take 4 MiB.
constexpr std::int64_t MostRecordBytes = 64 << 20;

constexpr const char* Generator = "matkit";

const char* KindName(PageKind kind) { return kind == PageKind::Gallery ? "gallery" : "difference"; }

// The written file an entry tells, where it tells one: a size and a hash.
std::optional<WrittenFile> WrittenIn(const json& entry) {
  const json size = entry.value("size", json());
  const json sha256 = entry.value("sha256", json());
  if (!size.is_number_integer() || !sha256.is_string()) return std::nullopt;
  WrittenFile written{size.get<std::int64_t>(), sha256.get<std::string>()};
  if (written.Size < 0 || written.Sha256.size() != 64) return std::nullopt;
  return written;
}

std::string WrittenText(const WrittenFile& written) {
  return ", \"size\": " + std::to_string(written.Size) +
         ", \"sha256\": " + JsonText(written.Sha256);
}

}  // namespace

void GalleryRecord::Add(RecordedImage image) {
  if (ByKey_.emplace(platform::FileNameKey(image.Name), Images_.size()).second) {
    Images_.push_back(std::move(image));
  }
}

void GalleryRecord::Add(RecordedFile file) {
  if (FileByKey_.emplace(platform::FileNameKey(file.Name), Files_.size()).second) {
    Files_.push_back(std::move(file));
  }
}

const RecordedImage* GalleryRecord::Find(const std::string& name) const {
  const auto found = ByKey_.find(platform::FileNameKey(name));
  return found == ByKey_.end() ? nullptr : &Images_[found->second];
}

const WrittenFile* GalleryRecord::WrittenAs(const std::string& name) const {
  if (name.starts_with("images/")) {
    const RecordedImage* image = Find(name.substr(7));
    if (image) return &image->Written;
  }
  const auto found = FileByKey_.find(platform::FileNameKey(name));
  return found == FileByKey_.end() ? nullptr : &Files_[found->second].Written;
}

GalleryRecord ReadGalleryRecord(const std::string& path) {
  GalleryRecord record;
  const platform::EntryType type = platform::TypeOf(path);
  if (type == platform::EntryType::Missing) return record;
  record.Foreign = true;
  if (type != platform::EntryType::File || platform::IsSymbolicLink(path)) return record;
  try {
    support::CheckedFile file(path);
    file.Open();
    if (file.Length() > MostRecordBytes) return record;
    std::string text(static_cast<std::size_t>(file.Length()), '\0');
    text.resize(static_cast<std::size_t>(
        file.ReadAt(0, text.data(), static_cast<std::int32_t>(text.size()))));
    const json parsed = json::parse(text, nullptr, false);
    // A record of an older matkit holds no hashes: it proves nothing.
    if (!parsed.is_object() || parsed.value("generator", json()) != Generator ||
        !parsed.value("kind", json()).is_string() || !parsed.value("images", json()).is_array() ||
        !parsed.value("files", json()).is_array()) {
      return record;
    }
    const json kind = parsed["kind"];
    if (kind != KindName(PageKind::Gallery) && kind != KindName(PageKind::Difference))
      return record;
    record.Kind = kind == KindName(PageKind::Gallery) ? PageKind::Gallery : PageKind::Difference;
    record.Ours = true;
    record.Foreign = false;
    record.Flip = parsed.value("flip", json()) == true;
    for (const json& image : parsed["images"]) {
      if (!image.is_object() || !image.value("name", json()).is_string() ||
          !image.value("source", json()).is_string()) {
        continue;
      }
      const std::optional<WrittenFile> written = WrittenIn(image);
      if (!written) continue;
      RecordedImage read{image["name"].get<std::string>(), image["source"].get<std::string>(),
                         *written};
      if (image.value("palette", json()).is_string()) {
        read.Palette = image["palette"].get<std::string>();
      }
      if (image.value("indices", json()).is_string()) {
        read.Indices = image["indices"].get<std::string>();
      }
      record.Add(std::move(read));
    }
    for (const json& entry : parsed["files"]) {
      if (!entry.is_object() || !entry.value("name", json()).is_string()) continue;
      if (const std::optional<WrittenFile> written = WrittenIn(entry)) {
        record.Add(RecordedFile{entry["name"].get<std::string>(), *written});
      }
    }
  } catch (const support::Exception&) {
    GalleryRecord foreign;
    foreign.Foreign = true;
    return foreign;
  }
  return record;
}

std::vector<unsigned char> EncodeGalleryRecord(const GalleryRecord& record) {
  // Written by hand, not built as a JSON value: a gallery of 200,000 images
  // writes it on one thread.
  std::string text = "{\n \"generator\": " + JsonText(Generator) +
                     ",\n \"version\": " + JsonText(support::VersionText) +
                     ",\n \"kind\": " + JsonText(KindName(record.Kind)) +
                     ",\n \"flip\": " + (record.Flip ? "true" : "false") + ",\n \"files\": [";
  bool first = true;
  for (const RecordedFile& file : record.Files()) {
    text += first ? "\n  {\"name\": " : ",\n  {\"name\": ";
    first = false;
    text += JsonText(file.Name) + WrittenText(file.Written) + '}';
  }
  text += "\n ],\n \"images\": [";
  first = true;
  for (const RecordedImage& image : record.Images()) {
    text += first ? "\n  {\"name\": " : ",\n  {\"name\": ";
    first = false;
    text += JsonText(image.Name);
    text += ", \"source\": ";
    text += JsonText(image.Source);
    text += ", \"palette\": ";
    text += JsonText(image.Palette);
    text += WrittenText(image.Written);
    text += ", \"indices\": ";
    text += JsonText(image.Indices);
    text += '}';
  }
  text += "\n ]\n}\n";
  return {text.begin(), text.end()};
}

WrittenFile WrittenFrom(const std::vector<unsigned char>& bytes) {
  return {static_cast<std::int64_t>(bytes.size()), support::Sha256Text(bytes)};
}

bool IsAsWritten(const std::string& path, const WrittenFile& written) {
  if (platform::IsSymbolicLink(path) || platform::TypeOf(path) != platform::EntryType::File) {
    return false;
  }
  const std::optional<support::FileDigest> digest = support::DigestOfFile(path, written.Size);
  return digest && digest->Sha256 == written.Sha256;
}

}  // namespace matkit
