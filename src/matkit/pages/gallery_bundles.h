// The gallery's bundles of indices (gallery_indices.h), written once its
// images are: a bundle is written again only where one of its images was,
// where its images are not those it held, or where it is gone, so that a run
// over a pack where one texture changed writes one bundle. The indices of
// the images a run writes are kept for their bundles, within a bound of
// memory; an image beyond it, or up to date in a bundle written again, is
// read again from its texture.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matkit/pages/gallery_record.h"
#include "matkit/run/messages.h"

namespace matkit {

struct IndicesMade {
  bool Written = false;     // the image was written this run
  std::string_view Text{};  // its IndexText, where it was kept (in KeptIndices)
  std::string Bundle{};     // the bundle that holds them, once it is as the page needs it
};

// The memory for the indices kept, shared by a run's workers: blocks taken
// as they fill, within a bound. (Each text in a string of its own grew each
// worker's heap a page at a time, with a call of the system each.)
class KeptIndices {
 public:
  // Room for `bytes` more, kept as long as this is; none (empty) where the
  // bound is reached.
  std::span<char> Take(std::size_t bytes);

 private:
  static constexpr std::size_t BlockSize = std::size_t{1} << 20;
  std::mutex Lock_;
  std::vector<std::unique_ptr<char[]>> Blocks_;
  char* Next_ = nullptr;
  std::size_t Room_ = 0;  // from Next_ to the end of the last block
  std::size_t Left_ = std::size_t{64} << 20;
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
                       const GalleryRecord& earlier, const BundleOptions& options,
                       Messages& messages, std::vector<RecordedFile>& written);

}  // namespace matkit
