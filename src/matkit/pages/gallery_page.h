// The gallery's page: one self-contained HTML file with a tile for every
// MAT file of the run, its image (in images/ beside the page) or, for a file
// that could not be exported, why not. The tiles stand in the page as a
// table of data that its script makes into tiles as they come into view.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "matkit/jobs/file_report.h"

namespace matkit {

struct GalleryTile {
  FileReport Report;      // the MAT file (its path as the run names it) as far as it could be read
  std::string Image;      // its image's name in images/; empty: broken
  std::string Problem;    // why it is broken
  std::string Indices{};  // the name in images/ of the bundle of its indices, where there is one
};

// One tile's entry in the page's table (a JSON object), made where the file
// was exported (on any thread), in pieces: the number a piece's palette has
// in the page's palettes, where it has one, is left to GalleryPage and stands
// after its text.
struct TileMarkup {
  struct Piece {
    std::string Text;
    std::shared_ptr<const std::vector<unsigned char>> Palette{};  // triplets; none: no palette
  };
  std::string Source;  // the MAT file's path, for the folders the page lists
  bool Broken = false;
  std::vector<Piece> Pieces;
};

// The palettes of a run's tiles, each kept once however many tiles show it
// (a pack's textures share a few, and a palette is larger than the rest of a
// tile); shared by the workers that make the tiles.
class TilePalettes {
 public:
  std::shared_ptr<const std::vector<unsigned char>> Of(const std::vector<unsigned char>& triplets);

 private:
  std::mutex Lock_;
  std::map<std::string, std::shared_ptr<const std::vector<unsigned char>>> Kept_;  // by the bytes
};

TileMarkup MakeTile(const GalleryTile& tile, TilePalettes& palettes);

// The page's bytes (UTF-8): the tiles in their order, a summary (by default
// the number of textures and of broken ones), the folders; `sheets`
// (gallery_sheets.h) above the tiles.
std::vector<unsigned char> GalleryPage(const std::vector<TileMarkup>& tiles,
                                       const std::string& summary = {}, std::string sheets = {});

// Whether `a` comes before `b` in natural order: runs of digits by their
// value (t2 before t10), the rest byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);

// Text for HTML, in UTF-8: a byte sequence that is not UTF-8 becomes U+FFFD,
// and & < > " ' become references.
std::string HtmlText(const std::string& text);

// Text as a JSON string that can stand inside a <script> element: a byte
// sequence that is not UTF-8 becomes U+FFFD, and " \ < > & and control
// characters become \u escapes.
std::string JsonText(const std::string& text);

// A file name as a relative URL: every byte but letters, digits and -._~
// percent-encoded.
std::string UrlPath(const std::string& name);

// The address on the page of a file in images/ of that name ("f000/t0.png").
std::string ImageAddress(const std::string& name);

}  // namespace matkit
