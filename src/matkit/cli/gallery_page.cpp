#include "matkit/cli/gallery_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "matkit/cli/gallery_template.h"
#include "matkit/cli/utf8.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "support/version.h"

namespace matkit {

namespace {

// A path as the page shows it: without a leading "./".
std::string ShownPath(const std::string& path) {
  const std::string folder = platform::DirectoryPart(path);
  return platform::WithoutCurrentFolder(folder) + path.substr(folder.size());
}

// A run of more folders than this shows the first ones and how many more.
constexpr std::size_t FoldersShown = 20;

std::string Dimensions(const FileReport& report) {
  const formats::MatDescription& mat = *report.Mat;
  const std::int32_t height = *mat.Height;
  std::string text = std::to_string(*mat.Width) + " x " + std::to_string(std::abs(height));
  if (height < 0) text += ", top row first";
  return text;
}

bool HasSize(const FileReport& report) {
  return report.Mat && report.Mat->Width && report.Mat->Height &&
         *report.Mat->Height != std::numeric_limits<std::int32_t>::min();
}

// The palettes of the tiles, each once, as hex strings "rrggbb...".
class PaletteTable {
 public:
  std::size_t Add(const std::vector<unsigned char>& triplets) {
    // Most tiles share a few palettes: the hex text is made once for each.
    const auto [at, fresh] =
        Index_.emplace(std::string(triplets.begin(), triplets.end()), Index_.size());
    if (fresh) {
      static constexpr char Digits[] = "0123456789abcdef";
      Json_ += Json_.empty() ? "\"" : ",\"";
      for (const unsigned char value : triplets) {
        Json_ += Digits[value >> 4];
        Json_ += Digits[value & 15];
      }
      Json_ += '"';
    }
    return at->second;
  }
  std::string Json() const { return "[" + Json_ + "]"; }

 private:
  std::map<std::string, std::size_t> Index_;  // by the triplets' bytes
  std::string Json_;
};

std::string Summary(const std::vector<TileMarkup>& tiles) {
  std::size_t broken = 0;
  for (const TileMarkup& tile : tiles) broken += tile.Broken ? 1u : 0u;
  return std::to_string(tiles.size()) + (tiles.size() == 1 ? " texture, " : " textures, ") +
         std::to_string(broken) + " broken";
}

// The folder a tile stands in, as the page shows it: without "./" and its
// last separator, "." for the working folder.
std::string FolderOf(const TileMarkup& tile) {
  const std::string part = platform::DirectoryPart(ShownPath(tile.Source));
  return part.empty() ? std::string(".")
                      : part.substr(0, std::max<std::size_t>(1, part.size() - 1));
}

struct Section {
  std::string Folder;
  std::vector<const TileMarkup*> Tiles;
};

// The tiles in sections, a folder each: folders in natural order, and in
// each the tiles in natural order (t2 before t10).
std::vector<Section> Sections(const std::vector<TileMarkup>& tiles) {
  std::vector<const TileMarkup*> ordered;
  for (const TileMarkup& tile : tiles) ordered.push_back(&tile);
  std::stable_sort(ordered.begin(), ordered.end(), [](const TileMarkup* a, const TileMarkup* b) {
    const std::string folderA = FolderOf(*a);
    const std::string folderB = FolderOf(*b);
    if (folderA != folderB) return NaturalLess(folderA, folderB);
    return NaturalLess(ShownPath(a->Source), ShownPath(b->Source));
  });
  std::vector<Section> sections;
  for (const TileMarkup* tile : ordered) {
    if (sections.empty() || sections.back().Folder != FolderOf(*tile)) {
      sections.push_back({FolderOf(*tile), {}});
    }
    sections.back().Tiles.push_back(tile);
  }
  return sections;
}

// The folders of the page, each a link to its section (the first ones, and
// how many more).
std::string Folders(const std::vector<Section>& sections) {
  if (sections.empty()) return "No MAT files found.";
  std::string text = sections.size() == 1 ? "Folder: " : "Folders: ";
  for (std::size_t i = 0; i < sections.size() && i < FoldersShown; ++i) {
    text += std::string(i == 0 ? "" : ", ") + "<a href=\"#folder-" + std::to_string(i + 1) + "\">" +
            HtmlText(sections[i].Folder) + "</a>";
  }
  if (sections.size() > FoldersShown) {
    text += " and " + std::to_string(sections.size() - FoldersShown) + " more";
  }
  return text;
}

}  // namespace

std::string HtmlText(const std::string& text) {
  std::string html;
  html.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      html += "\xEF\xBF\xBD";  // U+FFFD
      ++at;
      continue;
    }
    switch (text[at]) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html.append(text, at, length);
    }
    at += length;
  }
  return html;
}

std::string UrlPath(const std::string& name) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string url;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      url += c;
    } else {
      url += '%';
      url += Digits[byte >> 4];
      url += Digits[byte & 15];
    }
  }
  return url;
}

TileMarkup MakeTile(const GalleryTile& tile) {
  const FileReport& report = tile.Report;
  // The path as its folder shows it, without a leading "./".
  const std::string name = HtmlText(ShownPath(report.Path));
  std::string caption = "<div class=\"name\">" + name + "</div>";
  if (HasSize(report)) caption += "<div class=\"size\">" + Dimensions(report) + "</div>";
  if (report.Palette && !report.Palette->Fault) {  // a problem is the reason below
    caption += "<div class=\"palette\">" + HtmlText(DescribedText(*report.Palette)) + "</div>";
  }
  if (tile.Image.empty()) {
    return {report.Path,
            true,
            "",
            {},
            "<figure class=\"tile broken\" data-name=\"" + name +
                "\"><div class=\"mark\">broken</div><figcaption>" + caption +
                "<div class=\"reason\">" + HtmlText(tile.Problem) +
                "</div></figcaption></figure>\n"};
  }
  const std::string width = std::to_string(*report.Mat->Width);
  const std::string height = std::to_string(std::abs(*report.Mat->Height));
  return {report.Path, false,
          "<figure class=\"tile\" tabindex=\"0\" data-name=\"" + name + "\" data-width=\"" + width +
              "\" data-height=\"" + height + "\" data-palette=\"",
          report.Palette->Triplets,
          "\"><img src=\"images/" + UrlPath(tile.Image) + "\" width=\"" + width + "\" height=\"" +
              height + "\" loading=\"lazy\" decoding=\"async\" alt=\"" + name + "\"><figcaption>" +
              caption + "</figcaption></figure>\n"};
}

bool NaturalLess(const std::string& a, const std::string& b) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Runs of digits by their value: leading zeros aside, the longer run is larger.
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      std::string_view runA(a.data() + i, endA - i);
      std::string_view runB(b.data() + j, endB - j);
      runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
      runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
      if (runA.size() != runB.size()) return runA.size() < runB.size();
      if (runA != runB) return runA < runB;
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

std::string GalleryPage(const std::vector<TileMarkup>& tiles) {
  PaletteTable palettes;
  const std::vector<Section> sections = Sections(tiles);
  std::string markup;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    markup += "<section class=\"folder\" id=\"folder-" + std::to_string(i + 1) + "\"><h2>" +
              HtmlText(sections[i].Folder) + "</h2>\n<div class=\"grid\">\n";
    for (const TileMarkup* tile : sections[i].Tiles) {
      markup += tile->Head;
      if (!tile->Broken) markup += std::to_string(palettes.Add(tile->Palette));
      markup += tile->Tail;
    }
    markup += "</div></section>\n";
  }
  const std::map<std::string_view, std::string> parts{
      {"generator", std::string("matkit ") + support::VersionText},
      {"summary", Summary(tiles)},
      {"folders", Folders(sections)},
      {"tiles", std::move(markup)},
      {"palettes", palettes.Json()}};

  std::string page;
  std::string_view rest = GalleryTemplate;
  for (std::size_t open; (open = rest.find("{{")) != std::string_view::npos;) {
    const std::size_t close = rest.find("}}", open);
    page.append(rest.substr(0, open));
    page += parts.at(rest.substr(open + 2, close - open - 2));
    rest.remove_prefix(close + 2);
  }
  page.append(rest);
  return page;
}

}  // namespace matkit
