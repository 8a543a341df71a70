#include "matkit/pages/page_folder.h"

#include "matkit/run/run_in_order.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"

namespace matkit {

namespace {

const char* KindText(PageKind kind) {
  return kind == PageKind::Gallery ? "a gallery" : "the page of a diff";
}

// Whether `name` is one a page writes: its page, or in images/ an image or
// a script, a plain name that never leads out of the folder.
bool IsOwnName(const std::string& name) {
  if (name == "index.html") return true;
  const std::string key = platform::FileNameKey(name);
  return key.starts_with("images/") && platform::IsPlainFileName(name.substr(7)) &&
         (key.ends_with(".png") || key.ends_with(".bmp") || key.ends_with(".js"));
}

}  // namespace

PageFolder::PageFolder(std::string folder, PageKind kind)
    : Folder_(std::move(folder)),
      Images_(platform::JoinPath(Folder_, "images")),
      Page_(platform::JoinPath(Folder_, "index.html")),
      RecordPath_(platform::JoinPath(Folder_, GalleryRecordName)),
      Kind_(kind),
      Earlier_(ReadGalleryRecord(RecordPath_)) {}

std::string PageFolder::PathOf(const std::string& name) const {
  return name.starts_with("images/") ? platform::JoinPath(Images_, name.substr(7))
                                     : platform::JoinPath(Folder_, name);
}

std::optional<FolderRefusal> PageFolder::Refusal(const std::vector<std::string>& names,
                                                 unsigned workers) const {
  const std::string remedy = ": nothing written (remove it, or choose another folder)";
  if (platform::IsSymbolicLink(Images_)) {
    return FolderRefusal{Images_, "is a link, not the page's own folder: nothing written"};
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
  const bool imagesThere = folderThere && platform::TypeOf(Images_) != platform::EntryType::Missing;
  RunInOrder<bool>(
      names.size(), workers,
      [&](std::size_t i) {
        if (!(names[i].starts_with("images/") ? imagesThere : folderThere)) return true;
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
  const auto remove = [&](const std::string& name, const WrittenFile& written) {
    if (!IsOwnName(name) || now.WrittenAs(name)) return;
    const std::string path = PathOf(name);
    if (!isSource(path) && IsAsWritten(path, written)) platform::RemoveFile(path);
  };
  for (const RecordedImage& image : Earlier_.Images()) {
    remove("images/" + image.Name, image.Written);
  }
  for (const RecordedFile& file : Earlier_.Files()) remove(file.Name, file.Written);
}

}  // namespace matkit
