// The gallery's own record of the images it wrote, beside its page
// (OUTPUT/matkit-gallery.json): each image's name in images/, the texture
// and the palette file it was made from and its size, and the options the
// images were made with. A later run removes only images the record lists
// that are still as the gallery wrote them, and tells an image made from
// another texture (a.mat gone, b.mat taking its name), another palette
// file or other options from one up to date. Names are never read back out
// of the page.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace matkit {

inline constexpr const char* GalleryRecordName = "matkit-gallery.json";

struct RecordedImage {
  std::string Name;    // in images/
  std::string Source;  // the MAT file's path, as the run named it
  std::int64_t Size = 0;
  // The palette file its colours came from, as the lookup named it; empty
  // for a MAT file's own colours, nothing where an older record told none.
  std::optional<std::string> Palette{};
  std::string Indices{};  // the bundle that holds its indices; empty: none
};

class GalleryRecord {
 public:
  bool Ours = false;  // a record matkit wrote (none, or another file: false)
  bool Flip = false;  // the images were written with --flip

  void Add(RecordedImage image);
  const std::vector<RecordedImage>& Images() const { return Images_; }
  // The image of that name, compared as the file system compares names.
  const RecordedImage* Find(const std::string& name) const;

 private:
  std::vector<RecordedImage> Images_;
  std::unordered_map<std::string, std::size_t> ByKey_;  // FileNameKey of each name
};

// The record at `path`; an empty one where there is none or it is not one
// of matkit's.
GalleryRecord ReadGalleryRecord(const std::string& path);

std::vector<unsigned char> EncodeGalleryRecord(const GalleryRecord& record);

// The images the earlier record lists that the record of this run does not:
// each removed only where it is still a file the page makes and wrote (a
// plain name of a BMP or PNG file in `images`, of the recorded size, not a
// link, no source of this run). So are the bundles of indices it lists that
// this run's does not, and the lone index script an older gallery wrote
// beside an image, each where it is still one the gallery wrote.
using IsSource = std::function<bool(const std::string& path)>;
void RemoveStaleImages(const GalleryRecord& earlier, const GalleryRecord& now,
                       const std::string& images, const IsSource& isSource);

}  // namespace matkit
