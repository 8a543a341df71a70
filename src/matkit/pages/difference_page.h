// The page of `matkit diff --html DIR`: the gallery's page (DIR/index.html)
// over the textures that differ, each with its images in DIR/images: before,
// after and the changes marked, and both palettes with the entries changed;
// a texture only on one side shows that side, one that cannot be read why.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "matkit/jobs/mat_difference.h"
#include "matkit/pages/gallery_page.h"
#include "matkit/pages/page_folder.h"

namespace matkit {

class DifferencePage {
 public:
  explicit DifferencePage(std::string folder);

  // Why nothing may be written there (page_folder.h), before anything is:
  // of the files a page of the differences writes, one there that matkit did
  // not write, or a gallery's folder.
  std::optional<FolderRefusal> Refusal() const;

  // A texture that differs: its name, the line that tells how, what the
  // comparison found and the pictures it read. Its images are written at
  // once; the problem where one cannot be.
  std::optional<std::string> Add(const std::string& name, const std::string& change,
                                 const Comparison& comparison, const ComparedPictures& pictures);
  // A texture on one side only, read there.
  std::optional<std::string> AddOneSide(const std::string& name, const std::string& change,
                                        const std::string& path, const PalettePlaces& places);

  // The page written, with `summary` as its title; why not, where it cannot be.
  std::optional<std::string> Write(const std::string& summary);

  const std::string& PagePath() const { return Folder_.Page(); }

 private:
  std::optional<std::string> WriteImage(const std::string& name,
                                        const formats::Result<std::vector<unsigned char>>& image,
                                        const std::string& source);
  // The script of the tile numbered `number` that hands the page the
  // indices of each picture, by the address of its image.
  std::optional<std::string> WriteIndices(const std::string& number,
                                          const std::vector<const formats::Picture*>& pictures,
                                          const std::vector<std::string>& images,
                                          const std::string& source);

  PageFolder Folder_;
  GalleryRecord Now_;
  std::vector<TileMarkup> Tiles_;
};

}  // namespace matkit
