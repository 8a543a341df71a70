#include "matkit/pages/gallery_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "matkit/pages/gallery_template.h"
#include "matkit/run/utf8.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/search.h"
#include "platform/text.h"
#include "support/checked_file.h"
#include "support/number_format.h"
#include "support/version.h"

namespace matkit {

namespace {

// Appends `text` as well-formed UTF-8: a byte sequence that is not UTF-8
// becomes U+FFFD, and each one-byte character what `escape` gives for it
// (nothing where it stands as it is). What stands is appended in runs: a
// page holds some hundred bytes of text a texture.
template <class Escape>
void AppendWellFormed(std::string& out, const std::string& text, Escape escape) {
  std::size_t standing = 0;  // where the run that stands as it is began
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    std::string_view replaced;
    if (byte < 0x80) {
      replaced = escape(byte);
    } else if (length = Utf8Length(text, at); length == 0) {
      length = 1;
      replaced = "\xEF\xBF\xBD";  // U+FFFD
    }
    at += length;
    if (replaced.empty()) continue;
    out.append(text, standing, at - length - standing);
    out += replaced;
    standing = at;
  }
  out.append(text, standing);
}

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
  std::string text = support::SizeText(*mat.Width, height);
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
  struct Placed {
    std::string Folder;
    std::string Path;
    const TileMarkup* Tile;
  };
  // Each tile's folder and path made once, not at every comparison.
  std::vector<Placed> ordered;
  ordered.reserve(tiles.size());
  for (const TileMarkup& tile : tiles)
    ordered.push_back({FolderOf(tile), ShownPath(tile.Source), &tile});
  std::stable_sort(ordered.begin(), ordered.end(), [](const Placed& a, const Placed& b) {
    if (a.Folder != b.Folder) return NaturalLess(a.Folder, b.Folder);
    return NaturalLess(a.Path, b.Path);
  });
  std::vector<Section> sections;
  for (const Placed& placed : ordered) {
    if (sections.empty() || sections.back().Folder != placed.Folder) {
      sections.push_back({placed.Folder, {}});
    }
    sections.back().Tiles.push_back(placed.Tile);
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
  AppendWellFormed(html, text, [](unsigned char byte) -> std::string_view {
    switch (byte) {
      case '&':
        return "&amp;";
      case '<':
        return "&lt;";
      case '>':
        return "&gt;";
      case '"':
        return "&quot;";
      case '\'':
        return "&#39;";
      default:
        return {};
    }
  });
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

std::string ImageAddress(const std::string& name) {
  // Each part escaped, the '/' between them kept.
  std::string address = "images";
  for (std::size_t from = 0;;) {
    const std::size_t slash = name.find('/', from);
    address += '/' + UrlPath(name.substr(from, slash - from));
    if (slash == std::string::npos) return address;
    from = slash + 1;
  }
}

std::string JsonText(const std::string& text) {
  // < > & as escapes too: the text stands inside a <script> element.
  static const std::array<std::string, 128> escapes = [] {
    static constexpr char digits[] = "0123456789abcdef";
    std::array<std::string, 128> made;
    for (std::size_t byte = 0; byte < made.size(); ++byte) {
      if (byte < 0x20 ||
          std::string_view("\"\\<>&").find(static_cast<char>(byte)) != std::string_view::npos) {
        made[byte] = std::string("\\u00") + digits[byte >> 4] + digits[byte & 15];
      }
    }
    return made;
  }();
  std::string json = "\"";
  json.reserve(text.size() + 2);
  AppendWellFormed(json, text,
                   [](unsigned char byte) -> std::string_view { return escapes[byte]; });
  json += '"';
  return json;
}

std::shared_ptr<const std::vector<unsigned char>> TilePalettes::Of(
    const std::vector<unsigned char>& triplets) {
  const std::lock_guard<std::mutex> hold(Lock_);
  auto& kept = Kept_[std::string(triplets.begin(), triplets.end())];
  if (!kept) kept = std::make_shared<const std::vector<unsigned char>>(triplets);
  return kept;
}

TileMarkup MakeTile(const GalleryTile& tile, TilePalettes& palettes) {
  const FileReport& report = tile.Report;
  std::string head = "{\"name\":" + JsonText(ShownPath(report.Path));
  if (HasSize(report)) head += ",\"size\":" + JsonText(Dimensions(report));
  if (report.Palette && !report.Palette->Fault) {  // a problem is the reason below
    head += ",\"palette\":" + JsonText(DescribedText(*report.Palette));
    // One section a palette file, however the textures spell its NAME.
    if (report.Palette->Origin == PaletteSource::From::MatName) {
      head += ",\"paletteFile\":" + JsonText(platform::FileNameKey(report.Palette->File)) +
              ",\"paletteName\":" + JsonText(*report.Palette->Name);
    }
  }
  if (tile.Image.empty()) {
    return {report.Path, true, {{head + ",\"reason\":" + JsonText(tile.Problem) + "}"}}};
  }
  if (report.Used) {
    const formats::EntrySet unused =
        formats::UnusedEntries(*report.Used, report.Palette->Entries());
    head += ",\"unused\":" + JsonText(formats::EntryRangesText(unused));
  }
  if (!tile.Indices.empty()) head += ",\"indices\":" + JsonText(ImageAddress(tile.Indices));
  head += ",\"image\":" + JsonText(ImageAddress(tile.Image)) +
          ",\"width\":" + std::to_string(*report.Mat->Width) +
          ",\"height\":" + std::to_string(std::abs(*report.Mat->Height)) + ",\"colours\":";
  return {report.Path, false, {{std::move(head), palettes.Of(report.Palette->Triplets)}, {"}"}}};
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

std::vector<unsigned char> GalleryPage(const std::vector<TileMarkup>& tiles,
                                       const std::string& summary, std::string sheets) {
  PaletteTable palettes;
  const std::vector<Section> sections = Sections(tiles);
  // Each section is a heading over an empty grid: the page makes its tiles
  // from the table below as they come into view, so that a pack of many
  // thousands opens at once.
  std::string markup;
  std::string table = "[";
  std::size_t first = 0;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t count = sections[i].Tiles.size();
    markup += "<section class=\"folder\" id=\"folder-" + std::to_string(i + 1) +
              "\" data-first=\"" + std::to_string(first) + "\" data-count=\"" +
              std::to_string(count) + "\"><h2>" + HtmlText(sections[i].Folder) +
              "</h2><div class=\"grid\"></div></section>\n";
    first += count;
    for (const TileMarkup* tile : sections[i].Tiles) {
      table += table.size() == 1 ? "\n" : ",\n";
      for (const TileMarkup::Piece& piece : tile->Pieces) {
        table += piece.Text;
        if (piece.Palette) table += std::to_string(palettes.Add(*piece.Palette));
      }
    }
  }
  const std::map<std::string_view, std::string> parts{
      {"generator", std::string("matkit ") + support::VersionText},
      {"summary", summary.empty() ? Summary(tiles) : HtmlText(summary)},
      {"folders", Folders(sections)},
      {"sections", std::move(markup)},
      {"sheets", std::move(sheets)},
      {"tiles", std::move(table += "]")},
      {"palettes", palettes.Json()}};

  // Made once, in the bytes written: a page of many thousands of tiles is
  // long.
  std::vector<unsigned char> page;
  std::size_t length = GalleryTemplate.size();
  for (const auto& part : parts) length += part.second.size();
  page.reserve(length);
  const auto append = [&](std::string_view text) {
    page.insert(page.end(), text.begin(), text.end());
  };
  std::string_view rest = GalleryTemplate;
  for (std::size_t open; (open = rest.find("{{")) != std::string_view::npos;) {
    const std::size_t close = rest.find("}}", open);
    append(rest.substr(0, open));
    append(parts.at(rest.substr(open + 2, close - open - 2)));
    rest.remove_prefix(close + 2);
  }
  append(rest);
  return page;
}

}  // namespace matkit
