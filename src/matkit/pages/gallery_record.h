// A page folder's record of the files matkit wrote there, beside its page
// (OUTPUT/matkit-gallery.json), for a gallery and for the page of a diff
// alike: each file's name, size and SHA-256, and for an image the texture
// and the palette file it was made from and the bundle of its indices. A
// file of the folder is matkit's to keep, replace or remove only while it is
// as its record says it was written (page_folder.h): a record that merely
// claims to be matkit's proves nothing it does not hold the bytes of. A
// later gallery tells an image made from another texture (a.mat gone, b.mat
// taking its name), another palette file or other options from one up to
// date. Names are never read back out of the page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace matkit {

inline constexpr const char* GalleryRecordName = "matkit-gallery.json";

// What the folder holds: a gallery's page or a diff's.
enum class PageKind { Gallery, Difference };

// A file as it was written: its size and SHA-256.
struct WrittenFile {
  std::int64_t Size = -1;
  std::string Sha256{};
};

// A file of the folder other than an image: its page, a bundle of indices.
struct RecordedFile {
  std::string Name;  // in the folder, "/" between folders: "images/indices-1-0.js"
  WrittenFile Written;
};

struct RecordedImage {
  std::string Name;    // in images/
  std::string Source;  // the MAT file's path, as the run named it
  WrittenFile Written;
  // The palette file its colours came from, as the lookup named it; empty
  // for a MAT file's own colours.
  std::string Palette{};
  std::string Indices{};  // the bundle that holds its indices; empty: none
};

class GalleryRecord {
 public:
  // A record that matkit wrote, of this form (with the hashes): none, one
  // of another program or of an older matkit: false.
  bool Ours = false;
  // Another program's file, or a record of an older matkit, stands there.
  bool Foreign = false;
  PageKind Kind = PageKind::Gallery;
  bool Flip = false;  // the images were written with --flip

  // The first of a name counts: one listed twice is one file.
  void Add(RecordedImage image);
  void Add(RecordedFile file);
  const std::vector<RecordedImage>& Images() const { return Images_; }
  const std::vector<RecordedFile>& Files() const { return Files_; }
  // The image of that name, compared as the file system compares names.
  const RecordedImage* Find(const std::string& name) const;
  // How the file of that name in the folder was written ("images/x.png",
  // "index.html"), where the record lists it.
  const WrittenFile* WrittenAs(const std::string& name) const;

 private:
  std::vector<RecordedImage> Images_;
  std::vector<RecordedFile> Files_;
  std::unordered_map<std::string, std::size_t> ByKey_;      // FileNameKey of each image's name
  std::unordered_map<std::string, std::size_t> FileByKey_;  // of each file's
};

// The record at `path`; an empty one where there is none or it is not one
// of matkit's (Foreign where a file stands there).
GalleryRecord ReadGalleryRecord(const std::string& path);

std::vector<unsigned char> EncodeGalleryRecord(const GalleryRecord& record);

// The file `bytes` makes.
WrittenFile WrittenFrom(const std::vector<unsigned char>& bytes);

// Whether the file at `path` is a plain file, not a link, of the size and
// SHA-256 of `written`.
bool IsAsWritten(const std::string& path, const WrittenFile& written);

}  // namespace matkit
