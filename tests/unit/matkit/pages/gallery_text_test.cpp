// The gallery page's text and links: any file name shows as written and
// leads to its image, whatever bytes it holds.
#include <gtest/gtest.h>

#include "matkit/pages/gallery_page.h"

namespace {

TEST(GalleryText, HtmlTextEscapesMarkupAndReplacesWhatIsNotUtf8) {
  const struct {
    std::string Name;
    std::string Html;
  } cases[] = {
      {"wall.mat", "wall.mat"},
      {"<b>&\"'.mat", "&lt;b&gt;&amp;&quot;&#39;.mat"},
      {"\xE2\x98\x82\xE2\x98\x83.mat", "\xE2\x98\x82\xE2\x98\x83.mat"},  // kept as it is
      {"caf\xE9.mat", "caf\xEF\xBF\xBD.mat"},                            // Latin-1
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                          // an overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},          // a surrogate
      {"\xF0\x9F\x98", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},          // cut short
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [name, html] : cases) EXPECT_EQ(matkit::HtmlText(name), html) << name;
}

// The page's table stands inside a <script> element: no text in it can end
// that element or start markup, and every string is valid JSON in UTF-8.
TEST(GalleryText, JsonTextEscapesWhatCouldEndTheScriptAndReplacesWhatIsNotUtf8) {
  const struct {
    std::string Text;
    std::string Json;
  } cases[] = {
      {"wall.mat", "\"wall.mat\""},
      {"</script><b>&.mat", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026.mat\""},
      {"a\"b\\c'.mat", "\"a\\u0022b\\u005cc'.mat\""},
      {std::string("tab\tnew\nnul\0.", 13), "\"tab\\u0009new\\u000anul\\u0000.\""},
      {"\xE2\x98\x82.mat", "\"\xE2\x98\x82.mat\""},
      {"caf\xE9.mat", "\"caf\xEF\xBF\xBD.mat\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(matkit::JsonText(text), json) << text;
}

TEST(GalleryText, UrlPathEncodesEveryByteButTheUnreserved) {
  const struct {
    std::string Name;
    std::string Url;
  } cases[] = {
      {"Wall_2-b.~x.bmp", "Wall_2-b.~x.bmp"}, {"a b#c?d%e&f.bmp", "a%20b%23c%3Fd%25e%26f.bmp"},
      {"<\">'.bmp", "%3C%22%3E%27.bmp"},      {"\xE2\x98\x82.bmp", "%E2%98%82.bmp"},
      {"caf\xE9.bmp", "caf%E9.bmp"},
  };
  for (const auto& [name, url] : cases) EXPECT_EQ(matkit::UrlPath(name), url) << name;
}

// Natural order: numbers by their value, so t2 comes before t10.
TEST(GalleryText, NaturalOrderComparesNumbersByValue) {
  const std::vector<std::string> sorted = {"a/t1.mat",   "a/t2.mat", "a/t002b.mat", "a/t10.mat",
                                           "a/t10a.mat", "a/tx.mat", "b/t1.mat"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(matkit::NaturalLess(sorted[i], sorted[j]), i < j) << sorted[i] << " " << sorted[j];
    }
  }
}

// Tiles go in a section per folder, whatever the order of their paths: a
// file beside a subfolder and one after it share their folder's section.
TEST(GalleryText, EachFolderHasOneSection) {
  std::vector<matkit::TileMarkup> tiles;
  matkit::TilePalettes palettes;
  for (const char* path : {"a/c.mat", "a/b/c.mat", "a/b.mat"}) {
    tiles.push_back(matkit::MakeTile({{path, {}, {}, {}}, "", "broken"}, palettes));
  }
  const std::vector<unsigned char> bytes = matkit::GalleryPage(tiles);
  const std::string page(bytes.begin(), bytes.end());
  std::vector<std::string> headings;
  for (std::size_t at = page.find("<h2>"); at != std::string::npos;
       at = page.find("<h2>", at + 1)) {
    headings.push_back(page.substr(at + 4, page.find("</h2>", at) - at - 4));
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"a", "a/b"}));
  // a's section holds the table's first two entries, a/b.mat before a/c.mat,
  // and a/b's the third, a/b/c.mat.
  EXPECT_NE(page.find("id=\"folder-1\" data-first=\"0\" data-count=\"2\"><h2>a</h2>"),
            std::string::npos);
  EXPECT_NE(page.find("id=\"folder-2\" data-first=\"2\" data-count=\"1\"><h2>a/b</h2>"),
            std::string::npos);
  const std::size_t b = page.find("{\"name\":\"a/b.mat\"");
  const std::size_t c = page.find("{\"name\":\"a/c.mat\"");
  const std::size_t deeper = page.find("{\"name\":\"a/b/c.mat\"");
  ASSERT_NE(deeper, std::string::npos) << page;
  EXPECT_LT(b, c);
  EXPECT_LT(c, deeper);
}

}  // namespace
