// The gallery's page: one self-contained HTML file with a tile for every
// MAT file of the run, its image (in images/ beside the page) or, for a file
// that could not be exported, why not.
#pragma once

#include <string>
#include <vector>

#include "matkit/jobs/file_report.h"

namespace matkit {

struct GalleryTile {
  FileReport Report;    // the MAT file (its path as the run names it) as far as it could be read
  std::string Image;    // its BMP file's name in images/; empty: broken
  std::string Problem;  // why it is broken
};

// One tile's markup, made where the file was exported (on any thread); only
// the number of its palette in the page's table is left to GalleryPage.
struct TileMarkup {
  std::string Source;  // the MAT file's path, for the folders the page lists
  bool Broken = false;
  std::string Head;                    // up to the palette's number
  std::vector<unsigned char> Palette;  // the triplets that number stands for
  std::string Tail;                    // the rest; the whole markup when broken
};
TileMarkup MakeTile(const GalleryTile& tile);

// The page's text (UTF-8): the tiles in their order, a summary, the folders.
std::string GalleryPage(const std::vector<TileMarkup>& tiles);

// Whether `a` comes before `b` in natural order: runs of digits by their
// value (t2 before t10), the rest byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);

// Text for HTML, in UTF-8: a byte sequence that is not UTF-8 becomes U+FFFD,
// and & < > " ' become references.
std::string HtmlText(const std::string& text);

// A file name as a relative URL: every byte but letters, digits and -._~
// percent-encoded.
std::string UrlPath(const std::string& name);

}  // namespace matkit
