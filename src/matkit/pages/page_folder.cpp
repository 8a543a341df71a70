#include "matkit/pages/page_folder.h"

#include <optional>
#include <set>
#include <string_view>

#include "matkit/run/run_in_order.h"
#include "platform/case_folding.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"

namespace matkit {

namespace {

const char* KindText(PageKind kind) {
  return kind == PageKind::Gallery ? "a gallery" : "the page of a diff";
}

bool IsImageFolderName(const std::string& name) {
  const std::string folded = platform::FoldedCase(name);
  return !name.empty() && name != "." && name != ".." && platform::IsPlainFileName(name) &&
         platform::IsPathKeptAsSpelled(name) && !folded.ends_with(".js") &&
         !folded.ends_with(".png") && !folded.ends_with(".bmp");
}

// A name in images/ taken apart: "images/f000/t0.png" is f000 and t0.png,
// "images/x.js" no folder and x.js (images/ spelled as the file system
// takes names). None for a name outside images/.
struct InImages {
  std::string Folder;  // empty: images/ itself
  std::string File;
};
std::optional<InImages> PartsInImages(const std::string& name) {
  constexpr std::string_view Prefix = "images/";
  if (platform::FileNameKey(name.substr(0, Prefix.size())) != Prefix) return std::nullopt;
  const std::string rest = name.substr(Prefix.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string::npos) return InImages{"", rest};
  return InImages{rest.substr(0, slash), rest.substr(slash + 1)};
}

// Whether `name` is one a page writes: its page; in images/ a script, or an
// image there or in a folder of its own; plain names that never lead out of
// the folder.
bool IsOwnName(const std::string& name) {
  if (name == "index.html") return true;
  const std::string key = platform::FileNameKey(name);
  const std::optional<InImages> parts = PartsInImages(name);
  if (!parts) return false;
  const bool image = key.ends_with(".png") || key.ends_with(".bmp");
  return platform::IsPlainFileName(parts->File) &&
         (parts->Folder.empty() ? image || key.ends_with(".js")
                                : image && IsImageFolderName(parts->Folder));
}

const char* const LinkRefused = "is a link, not the page's own folder: nothing written";

}  // namespace

std::string ImageFolderFor(const std::string& source) {
  std::string folder = platform::DirectoryPart(source);
  if (!folder.empty()) folder.pop_back();  // its separator
  const std::string name = platform::BareName(folder);
  return IsImageFolderName(name) ? name : "";
}

PageFolder::PageFolder(std::string folder, PageKind kind)
    : Folder_(std::move(folder)),
      Images_(platform::JoinPath(Folder_, "images")),
      Page_(platform::JoinPath(Folder_, "index.html")),
      RecordPath_(platform::JoinPath(Folder_, GalleryRecordName)),
      Kind_(kind),
      Earlier_(ReadGalleryRecord(RecordPath_)) {}

std::string PageFolder::PathOf(const std::string& name) const {
  const std::optional<InImages> parts = PartsInImages(name);
  if (!parts) return platform::JoinPath(Folder_, name);
  return platform::JoinPath(
      parts->Folder.empty() ? Images_ : platform::JoinPath(Images_, parts->Folder), parts->File);
}

std::optional<FolderRefusal> PageFolder::Refusal(const std::vector<std::string>& names,
                                                 unsigned workers) const {
  const std::string remedy = ": nothing written (remove it, or choose another folder)";
  if (platform::IsSymbolicLink(Images_)) {
    return FolderRefusal{Images_, LinkRefused};
  }
  if (Earlier_.Foreign) {
    return FolderRefusal{RecordPath_,
                         "is not a record of this matkit, which would prove the files it "
                         "wrote" +
                             remedy};
  }
  if (Earlier_.Ours && Earlier_.Kind != Kind_) {
    return FolderRefusal{Folder_, std::string("holds ") + KindText(Earlier_.Kind) + ", not " +
                                      KindText(Kind_) +
                                      ": nothing written (choose another folder)"};
  }
  std::optional<FolderRefusal> refusal;
  // A folder that is not there holds nothing to prove (a first run's).
  const bool folderThere = platform::TypeOf(Folder_) != platform::EntryType::Missing;
  if (!folderThere) return std::nullopt;
  const bool imagesThere = platform::TypeOf(Images_) != platform::EntryType::Missing;
  if (imagesThere) {
    std::set<std::string> folders;
    for (const std::string& name : names) {
      if (const std::optional<InImages> parts = PartsInImages(name)) folders.insert(parts->Folder);
    }
    folders.erase("");
    for (const std::string& folder : folders) {
      const std::string path = platform::JoinPath(Images_, folder);
      if (platform::IsSymbolicLink(path)) {
        return FolderRefusal{path, LinkRefused};
      }
    }
  }
  RunInOrder<bool>(
      names.size(), workers,
      [&](std::size_t i) {
        if (!imagesThere && names[i].starts_with("images/")) return true;
        const std::string path = PathOf(names[i]);
        bool taken = false;
        bool plain = false;
        const platform::EntryType type = platform::TypeOf(path, taken, plain);
        // A folder of that name is never written over: its write fails alone.
        if (!taken || (type == platform::EntryType::Directory && !platform::IsSymbolicLink(path))) {
          return true;
        }
        const WrittenFile* written = Earlier_.WrittenAs(names[i]);
        return written != nullptr && IsAsWritten(path, *written);
      },
      [&](std::size_t i, bool proven) {
        if (!proven && !refusal) {
          refusal = FolderRefusal{PathOf(names[i]),
                                  "is not a file matkit wrote there, as its "
                                  "record would prove" +
                                      remedy};
        }
      });
  return refusal;
}

void PageFolder::RemoveStale(const GalleryRecord& now, const IsSource& isSource) const {
  std::set<std::string> emptied;  // the folders in images/ that an image was removed from
  const auto remove = [&](const std::string& name, const WrittenFile& written) {
    if (!IsOwnName(name) || now.WrittenAs(name)) return;
    const std::string path = PathOf(name);
    if (!isSource(path) && IsAsWritten(path, written) && platform::RemoveFile(path) == 0) {
      if (const std::optional<InImages> parts = PartsInImages(name)) emptied.insert(parts->Folder);
    }
  };
  for (const RecordedImage& image : Earlier_.Images()) {
    remove("images/" + image.Name, image.Written);
  }
  for (const RecordedFile& file : Earlier_.Files()) remove(file.Name, file.Written);
  emptied.erase("");
  // Only a folder left empty goes: one holding anything else stays.
  for (const std::string& folder : emptied)
    platform::RemoveFolder(platform::JoinPath(Images_, folder));
}

}  // namespace matkit
