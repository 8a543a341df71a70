// What matkit may do in a page folder (a gallery's, a diff's): write over
// or remove a file only where the folder's own record proves matkit wrote
// it (gallery_record.h), and anything else refused before a byte is written
// or removed, --force or not. Strangers share folders, and packs ship with
// folders of pages in them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "matkit/pages/gallery_record.h"

namespace matkit {

struct FolderRefusal {
  std::string File;  // the file (or folder) it is about
  std::string Text;
};

// The folder in images/ that holds the images of the textures read from
// `source`'s folder: that folder's own name ("f000" for "pack/f000/t0.mat"),
// so that a pack's images are written into as many folders as its textures
// are read from (a folder of tens of thousands of new files is one that
// every writer waits on). None (images/ itself) where that name is none a
// page may hold: the working folder, a root, "..", one that ends as the
// page's own files do (".js", ".png", ".bmp").
std::string ImageFolderFor(const std::string& source);

class PageFolder {
 public:
  PageFolder(std::string folder, PageKind kind);

  const std::string& Folder() const { return Folder_; }
  const std::string& Images() const { return Images_; }
  const std::string& Page() const { return Page_; }
  const std::string& RecordPath() const { return RecordPath_; }
  const GalleryRecord& Earlier() const { return Earlier_; }

  // Why nothing may be written: the images folder is a link; a record there
  // is another program's, an older matkit's or another kind of page's; or
  // one of the files named (in the folder, "/" between folders:
  // "index.html", "images/x.png") stands there and is not as the record
  // says matkit wrote it. Files are checked on `workers` threads.
  std::optional<FolderRefusal> Refusal(const std::vector<std::string>& names,
                                       unsigned workers) const;

  // The files the earlier record lists that `now` does not, each removed
  // where it is still as matkit wrote it and not one of the run's sources.
  using IsSource = std::function<bool(const std::string& path)>;
  void RemoveStale(const GalleryRecord& now, const IsSource& isSource) const;

  // The path of a file named as the record names it ("images/f000/t0.png").
  std::string PathOf(const std::string& name) const;

 private:
  std::string Folder_, Images_, Page_, RecordPath_;
  PageKind Kind_;
  GalleryRecord Earlier_;
};

}  // namespace matkit
