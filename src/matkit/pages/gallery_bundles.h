// The gallery's bundles of indices (gallery_indices.h), written once its
// images are: a bundle is written again only where one of its images was,
// where its images are not those it held, or where it is gone, so that a run
// over a pack where one texture changed writes one bundle. The indices of
// the images a run writes are kept for their bundles (KeptIndices); an image
// up to date in a bundle written again is read again from its texture.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matkit/pages/gallery_record.h"
#include "matkit/run/messages.h"
#include "platform/files.h"

namespace matkit {

// Where KeptIndices kept a text.
struct KeptText {
  std::int64_t At = 0;
  std::int32_t Size = 0;
};

struct IndicesMade {
  bool Written = false;            // the image was written this run
  std::optional<KeptText> Kept{};  // its IndexText, where it was kept
  std::string Bundle{};            // the bundle that holds them, once it is as the page needs it
};

// The indices of the images a run writes, kept for their bundles in a
// scratch file beside them (platform::CreateScratchFile), not in memory: a
// pack's indices are as many bytes as its pixels. Shared by a run's
// workers, each text written at a place taken for it. A text that cannot be
// kept (no such file there, a full disk) is read again from its texture.
class KeptIndices {
 public:
  explicit KeptIndices(std::string folder) : Folder_(std::move(folder)) {}
  ~KeptIndices();
  KeptIndices(const KeptIndices&) = delete;
  KeptIndices& operator=(const KeptIndices&) = delete;

  std::optional<KeptText> Keep(std::string_view text);
  // The text kept there; none where it cannot be read back.
  std::optional<std::string> Read(const KeptText& kept) const;

 private:
  std::string Folder_;
  std::once_flag Made_;  // the file, made at the first text kept
  platform::NativeFile File_ = platform::NoFile;
  std::atomic<std::int64_t> End_{0};
  std::atomic<bool> Failed_{false};  // a write failed: none is tried again
};

struct BundledImage {
  std::string Name;    // in images/
  std::string Source;  // its MAT file
  IndicesMade* Indices;
};

struct BundleOptions {
  std::string Images;  // the folder
  bool Flip = false;   // the images were written with --flip
  bool Force = false;  // every bundle written again
  std::vector<std::string> PaletteDirs;
  unsigned Workers = 1;  // bundles written at once
};

// Writes the bundles of `images` (of `bundles`) that are not as the page
// needs them, and sets each image's Bundle where its bundle holds it;
// `written` receives the bundles the page loads, for the record. False
// where a bundle could not be written, told on `messages`.
bool WriteIndexBundles(const std::vector<BundledImage>& images, std::size_t bundles,
                       const GalleryRecord& earlier, const KeptIndices& kept,
                       const BundleOptions& options, Messages& messages,
                       std::vector<RecordedFile>& written);

}  // namespace matkit
