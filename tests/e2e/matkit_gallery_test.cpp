// matkit gallery: the images it writes are export's, byte for byte, under
// names that never collide; its page, lines and exit codes. What the page
// shows in a browser is tests/e2e/gallery_browser_test.py's.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "e2e/matkit_expect.h"
#include "e2e/program_runner.h"
#include "support/sha256.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

// The indices the bundles in `images` hold, by each image's address.
std::map<std::string, matgen::Bytes> BundledIndices(const std::filesystem::path& images) {
  static const std::string digits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::map<std::string, matgen::Bytes> found;
  for (const auto& entry : std::filesystem::directory_iterator(images)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("indices-")) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string start = "matkitIndices(";
    EXPECT_TRUE(script.starts_with(start) && script.ends_with(");\n")) << name;
    const nlohmann::json table =
        nlohmann::json::parse(script.substr(start.size(), script.size() - start.size() - 3));
    for (const auto& [address, text] : table.items()) {
      matgen::Bytes bytes;
      std::uint32_t group = 0;
      int bits = 0;
      for (const char c : text.get<std::string>()) {
        if (c == '=') break;
        group = group << 6 | static_cast<std::uint32_t>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
          bits -= 8;
          bytes.push_back(static_cast<unsigned char>(group >> bits));
        }
      }
      found[address] = bytes;
    }
  }
  return found;
}

// A texture's indices as its image shows them: the top row first.
matgen::Bytes TopRowFirst(const matgen::MatImage& image) {
  matgen::Bytes rows;
  for (std::uint32_t y = image.Height; y-- > 0;) {
    rows.insert(rows.end(), image.Pixels.begin() + y * image.Width,
                image.Pixels.begin() + (y + 1) * image.Width);
  }
  return rows;
}

class Gallery : public MatkitFolder {
 protected:
  std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++count;
    return count;
  }
};

// Folders of textures, a palette file, -r, --flip: every image is the PNG
// file export writes of the same MAT file, in a folder of images/ named as
// the texture's folder, and no name is written twice in any letter case.
TEST_F(Gallery, ImagesAreExportsFilesUnderDistinctNames) {
  Dir.MakeDirectory("a/pal");
  Dir.MakeDirectory("b/deep");
  Dir.MakeDirectory("c/A");
  Dir.Write("a/pal/wood.pal", matgen::MakePaletteFile(matgen::SamplePalette(16)));
  Write("a/wall.mat", 5, 3, 256);
  Write("a/floor.mat", 8, 2, 16, "wood");
  Write("b/wall.mat", 7, 4, 40);
  Write("b/deep/WALL.mat", 3, 3, 2);
  Write("b/wall-2.mat", 2, 2, 3);
  Write("c/A/WALL.mat", 4, 1, 5);  // into a/ as well, in any letter case

  for (const bool flip : {false, true}) {
    SCOPED_TRACE(flip ? "--flip" : "as stored");
    std::filesystem::remove_all(Dir.Path() / "gallery");
    std::vector<std::string> arguments{"gallery", "-r", "a", "b", "c"};
    if (flip) arguments.push_back("--flip");
    const RunResult run = RunMatkit(Dir.Path(), arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, Joined({"6 converted"}));
    EXPECT_EQ(run.Output, Joined({Converted("a/floor.mat", "gallery/images/a/floor.png"),
                                  Converted("a/wall.mat", "gallery/images/a/wall.png"),
                                  Converted("b/wall-2.mat", "gallery/images/b/wall-2.png"),
                                  Converted("b/wall.mat", "gallery/images/b/wall.png"),
                                  Converted("b/deep/WALL.mat", "gallery/images/deep/WALL.png"),
                                  // Apart from a/wall.png in any letter case: a page
                                  // copied to a stick or served from Windows shows each.
                                  Converted("c/A/WALL.mat", "gallery/images/a/WALL-2.png"),
                                  Native("gallery/index.html")}));

    std::vector<std::string> exportArguments{"export", "-f", "-r", "--format",
                                             "png",    "a",  "b",  "c"};
    if (flip) exportArguments.push_back("--flip");
    ASSERT_EQ(RunMatkit(Dir.Path(), exportArguments).ExitCode, 0);
    for (const auto& [image, exported] :
         std::vector<std::pair<std::string, std::string>>{{"a/floor.png", "a/floor.png"},
                                                          {"a/wall.png", "a/wall.png"},
                                                          {"b/wall-2.png", "b/wall-2.png"},
                                                          {"b/wall.png", "b/wall.png"},
                                                          {"deep/WALL.png", "b/deep/WALL.png"},
                                                          {"a/WALL-2.png", "c/A/WALL.png"}}) {
      EXPECT_EQ(Dir.Read("gallery/images/" + image), Dir.Read(exported)) << image;
    }
  }
}

// A broken file and one whose palette file is missing get a tile with the
// reason info gives, the others are shown, the run ends with 1 and the page
// is written; names are escaped in the page's table.
TEST_F(Gallery, BrokenFilesGetATileWithTheReason) {
  Dir.MakeDirectory("tex");
  Write("tex/good.mat", 4, 4, 16);
  Write("tex/lost.mat", 4, 4, 16, "lost");
  const std::string odd = Target().Windows ? "tex/b&'.mat" : "tex/<b>&'.mat";
  Dir.Write(odd, matgen::Text("junk"));

  const RunResult run = RunMatkit(Dir.Path(), {"gallery", "-q", "tex"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "");
  const std::string page = TextOf(Dir.Read("gallery/index.html"));
  EXPECT_EQ(Count(page, "\"reason\":"), 2u);
  EXPECT_EQ(Count(page, "\"image\":\"images/tex/good.png\""), 1u);
  EXPECT_NE(page.find("<h1>3 textures, 2 broken</h1>"), std::string::npos);
  EXPECT_NE(page.find("\"reason\":\"not a MAT file (no BITM entry)\""), std::string::npos);
  EXPECT_NE(page.find(Target().Windows ? "palette \\u0022lost\\u0022 not found (looked in tex, "
                                         "tex\\u005cpal, pal, .): --palette-dir DIR looks in DIR "
                                         "first"
                                       : "palette \\u0022lost\\u0022 not found (looked in tex, "
                                         "tex/pal, pal, .): --palette-dir DIR looks in DIR first"),
            std::string::npos);
  EXPECT_NE(page.find(Target().Windows ? "\"name\":\"tex\\u005cb\\u0026'.mat\""
                                       : "\"name\":\"tex/\\u003cb\\u003e\\u0026'.mat\""),
            std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(FilesIn(Dir.Path() / "gallery"),
            (std::vector<std::string>{"images", "images/indices-1-0.js", "images/tex",
                                      "images/tex/good.png", "index.html", "matkit-gallery.json"}));
}

// The page and the images are kept without -f (and the run ends with 1),
// replaced with it; a path that leads to nothing writes no page.
// A run over a gallery brings it up to date without -f: a new and a changed
// texture exported, an unchanged one passed over, the image of one that is
// gone removed, the page made anew.
TEST_F(Gallery, ARunBringsTheGalleryUpToDate) {
  const matgen::MatImage kept = Write("same.mat", 4, 2, 8);
  Write("changed.mat", 4, 2, 8);
  Write("gone.mat", 4, 2, 8);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "-q", "--format", "bmp", "-o", "g", "."}).ExitCode,
            0);
  const matgen::Bytes same = Dir.Read("g/images/same.bmp");
  std::filesystem::remove(Dir.Path() / "gone.mat");
  const matgen::MatImage fresh = Write("new.mat", 8, 2, 8);
  const matgen::MatImage changed = Write("changed.mat", 2, 3, 8);
  // Written later than its image, whatever the clock's grain.
  const auto later = std::filesystem::last_write_time(Dir.Path() / "g/images/changed.bmp") +
                     std::chrono::seconds(2);
  std::filesystem::last_write_time(Dir.Path() / "changed.mat", later);

  const RunResult run = RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-o", "g", "."});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, Joined({"2 converted, 1 up to date"}));
  EXPECT_EQ(FilesIn(Dir.Path() / "g"),
            (std::vector<std::string>{"images", "images/changed.bmp", "images/indices-1-0.js",
                                      "images/new.bmp", "images/same.bmp", "index.html",
                                      "matkit-gallery.json"}));
  // The bundle holds each image's indices, the unchanged one's read again.
  EXPECT_EQ(BundledIndices(Dir.Path() / "g/images"),
            (std::map<std::string, matgen::Bytes>{{"images/changed.bmp", TopRowFirst(changed)},
                                                  {"images/new.bmp", TopRowFirst(fresh)},
                                                  {"images/same.bmp", TopRowFirst(kept)}}));
  EXPECT_EQ(Dir.Read("g/images/same.bmp"), same);
  EXPECT_EQ(Dir.Read("g/images/changed.bmp"),
            matgen::ExpectedStandardBmp(changed, changed.Palette));
  const std::string page = TextOf(Dir.Read("g/index.html"));
  EXPECT_NE(page.find("<h1>3 textures, 0 broken</h1>"), std::string::npos);
  EXPECT_NE(page.find("images/new.bmp"), std::string::npos);
  EXPECT_EQ(page.find("gone"), std::string::npos);
}

// The images are PNG files unless --format bmp is given: a run in the other
// format makes every image again, and the earlier ones are removed.
TEST_F(Gallery, ARunInTheOtherFormatReplacesTheImages) {
  const matgen::MatImage wall = Write("wall.mat", 4, 2, 8);
  for (const char* format : {"bmp", "png", "bmp"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> arguments{"gallery", "-q", "-o", "g", "wall.mat"};
    if (std::string(format) == "bmp") arguments.insert(arguments.begin() + 1, {"--format", "bmp"});
    const RunResult run = RunMatkit(Dir.Path(), arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    // Each image with the bundle of its indices, for the large view.
    EXPECT_EQ(FilesIn(Dir.Path() / "g/images"),
              (std::vector<std::string>{"indices-1-0.js", std::string("wall.") + format}));
  }
  EXPECT_EQ(Dir.Read("g/images/wall.bmp"), matgen::ExpectedStandardBmp(wall, wall.Palette));
  const RunResult png = RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "g", "wall.mat"});
  ASSERT_EQ(png.ExitCode, 0) << png.Errors;
  ASSERT_EQ(RunMatkit(Dir.Path(), {"export", "--format", "png", "wall.mat"}).ExitCode, 0);
  EXPECT_EQ(Dir.Read("g/images/wall.png"), Dir.Read("wall.png"));
}

// The page lists textures in natural order, and paths as their folder shows
// them, without "./".
TEST_F(Gallery, TilesComeInNaturalOrderUnderTheirOwnPaths) {
  for (const char* name : {"t10.mat", "t2.mat", "t1.mat"}) Write(name, 4, 2, 8);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "-q", "."}).ExitCode, 0);
  const std::string page = TextOf(Dir.Read("gallery/index.html"));
  const std::size_t t1 = page.find("\"name\":\"t1.mat\"");
  const std::size_t t2 = page.find("\"name\":\"t2.mat\"");
  const std::size_t t10 = page.find("\"name\":\"t10.mat\"");
  ASSERT_NE(t10, std::string::npos) << page;
  EXPECT_LT(t1, t2);
  EXPECT_LT(t2, t10);
  EXPECT_EQ(page.find("./t"), std::string::npos);
}

TEST_F(Gallery, KeepsWhatIsThereUnlessForcedAndNeedsItsPaths) {
  Write("wall.mat", 4, 2, 8);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "-o", "out", "."}).ExitCode, 0);
  const matgen::Bytes image = Dir.Read("out/images/wall.png");
  const auto old = std::filesystem::last_write_time(Dir.Path() / "out/index.html");

  // An image written since its texture is up to date; the page is made anew.
  const RunResult again = RunMatkit(Dir.Path(), {"gallery", "-o", "out", "."});
  EXPECT_EQ(again.ExitCode, 0);
  EXPECT_EQ(again.Errors, Joined({"0 converted, 1 up to date"}));
  EXPECT_EQ(Dir.Read("out/images/wall.png"), image);

  // A page or an image of someone else's is never written over, --force or
  // not, and nothing else is written then.
  for (const char* name : {"out/index.html", "out/images/wall.png"}) {
    SCOPED_TRACE(name);
    std::filesystem::remove_all(Dir.Path() / "out");
    ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "out", "."}).ExitCode, 0);
    Dir.Write(name, matgen::Text("mine"));
    std::filesystem::last_write_time(Dir.Path() / "out/index.html", old);
    const RunResult forced = RunMatkit(Dir.Path(), {"gallery", "-f", "-o", "out", "."});
    EXPECT_EQ(forced.ExitCode, 1);
    EXPECT_EQ(forced.Errors,
              Joined({Problem(name,
                              "is not a file matkit wrote there, as its record would prove: "
                              "nothing written (remove it, or choose another folder)")}));
    EXPECT_EQ(TextOf(Dir.Read(name)), "mine");
    EXPECT_EQ(std::filesystem::last_write_time(Dir.Path() / "out/index.html"), old);
  }

  // A page over one of its own textures is refused, even forced.
  std::filesystem::remove_all(Dir.Path() / "out");
  Dir.MakeDirectory("out");
  const matgen::Bytes texture = matgen::MakeMat(matgen::SampleImage(4, 2, 8));
  Dir.Write("out/index.html", texture);
  const RunResult over =
      RunMatkit(Dir.Path(), {"gallery", "-f", "-o", "out", Native("out/index.html")});
  EXPECT_EQ(over.ExitCode, 1);
  EXPECT_EQ(over.Errors,
            Joined({Problem("out/index.html",
                            "is not a file matkit wrote there, as its record would prove: "
                            "nothing written (remove it, or choose another folder)")}));
  EXPECT_EQ(Dir.Read("out/index.html"), texture);

  const RunResult missing = RunMatkit(Dir.Path(), {"gallery", "-o", "none", "nothing"});
  EXPECT_EQ(missing.ExitCode, 2);
  EXPECT_EQ(missing.Errors, Joined({Problem("nothing", "no such file or folder")}));
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "none"));
}

// The files a gallery removes are those its own record lists and that are
// still as it wrote them: of the recorded size and SHA-256, a plain name of
// an image in images/ (or of its page or a bundle), no source of the run,
// the first entry of a name. A record that lists anything else removes
// nothing of it.
TEST_F(Gallery, OnlyFilesTheRecordProvesItWroteAreRemoved) {
  Write("wall.mat", 4, 2, 8);
  Write("gone.mat", 2, 2, 4);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-o", "g", "."}).ExitCode,
            0);
  std::filesystem::remove(Dir.Path() / "gone.mat");
  Dir.Write("keep.bmp", matgen::Text("mine"));
  Dir.Write("g/keep.bmp", matgen::Text("mine too"));
  Dir.Write("g/images/notes.txt", matgen::Text("mine"));
  Dir.Write("g/images/edited.bmp", matgen::Text("mine, edited"));
  // A texture kept in images/ under an image's name, given as a source.
  Dir.Write("g/images/tex.bmp", matgen::MakeMat(matgen::SampleImage(2, 2, 4)));
  nlohmann::json record = nlohmann::json::parse(TextOf(Dir.Read("g/matkit-gallery.json")));
  const auto entry = [&](const std::string& name, const std::string& file,
                         const std::string& content) {
    const matgen::Bytes bytes = content.empty() ? Dir.Read(file) : matgen::Text(content);
    return nlohmann::json{{"name", name},
                          {"source", "x.mat"},
                          {"size", bytes.size()},
                          {"sha256", support::Sha256Text(bytes)}};
  };
  // A name listed first with a wrong size or hash, as a record that tries
  // every size would, is not as listed after.
  record["images"].insert(record["images"].begin(), entry("gone.bmp", "", "other"));
  for (const auto& [name, file] :
       std::vector<std::pair<std::string, std::string>>{{"gone.bmp", "g/images/gone.bmp"},
                                                        {"notes.txt", "g/images/notes.txt"},
                                                        {"../../keep.bmp", "keep.bmp"},
                                                        {"../keep.bmp", "g/keep.bmp"},
                                                        {"tex.bmp", "g/images/tex.bmp"}}) {
    record["images"].push_back(entry(name, file, ""));
  }
  record["images"].push_back(entry("edited.bmp", "", "mine"));
  Dir.Write("g/matkit-gallery.json", matgen::Text(record.dump()));
  const RunResult run = RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-o", "g",
                                               "wall.mat", Native("g/images/tex.bmp")});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;  // tex.bmp's image goes into images/images/
  EXPECT_EQ(
      FilesIn(Dir.Path() / "g"),
      (std::vector<std::string>{"images", "images/edited.bmp", "images/gone.bmp", "images/images",
                                "images/images/tex.bmp", "images/indices-1-0.js",
                                "images/notes.txt", "images/tex.bmp", "images/wall.bmp",
                                "index.html", "keep.bmp", "matkit-gallery.json"}));
  EXPECT_TRUE(Dir.Exists("keep.bmp"));

  // Listed once, as written: removed.
  record = nlohmann::json::parse(TextOf(Dir.Read("g/matkit-gallery.json")));
  record["images"].push_back(entry("gone.bmp", "g/images/gone.bmp", ""));
  Dir.Write("g/matkit-gallery.json", matgen::Text(record.dump()));
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-o", "g", "wall.mat"}).ExitCode,
      0);
  EXPECT_FALSE(Dir.Exists("g/images/gone.bmp"));
  EXPECT_TRUE(Dir.Exists("g/images/edited.bmp"));
}

// An image is up to date only where the record says it was made from the
// same texture: x/a/wall.mat gone, y/a/wall.mat takes the name a/wall.bmp
// and gets its own picture there, and its earlier image is removed, with
// the folder it leaves empty.
TEST_F(Gallery, AnImageMadeFromAnotherTextureIsMadeAgain) {
  Dir.MakeDirectory("x/a");
  Dir.MakeDirectory("y/a");
  Write("x/a/wall.mat", 4, 2, 8);
  const matgen::MatImage b = Write("y/a/wall.mat", 8, 2, 16);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-r", "-o", "g", "x", "y"})
                .ExitCode,
            0);
  EXPECT_EQ(Dir.Read("g/images/a/wall-2.bmp"), matgen::ExpectedStandardBmp(b, b.Palette));
  std::filesystem::remove(Dir.Path() / "x/a/wall.mat");
  const RunResult run = RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-r", "-o", "g", "y"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, Joined({"1 converted"}));
  EXPECT_EQ(Dir.Read("g/images/a/wall.bmp"), matgen::ExpectedStandardBmp(b, b.Palette));
  EXPECT_EQ(
      FilesIn(Dir.Path() / "g"),
      (std::vector<std::string>{"images", "images/a", "images/a/wall.bmp", "images/indices-1-0.js",
                                "index.html", "matkit-gallery.json"}));

  // A folder of images/ left empty goes; one holding a file of someone else's stays.
  Dir.Write("g/images/a/notes.txt", matgen::Text("mine"));
  std::filesystem::remove(Dir.Path() / "y/a/wall.mat");
  Write("y/wall.mat", 8, 2, 16);
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-r", "-o", "g", "y"}).ExitCode,
      0);
  EXPECT_EQ(FilesIn(Dir.Path() / "g/images"),
            (std::vector<std::string>{"a", "a/notes.txt", "indices-1-0.js", "y", "y/wall.bmp"}));
  std::filesystem::remove(Dir.Path() / "g/images/a/notes.txt");
  std::filesystem::remove(Dir.Path() / "y/wall.mat");
  Dir.MakeDirectory("z");
  Write("z/wall.mat", 8, 2, 16);
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-r", "-o", "g", "z"}).ExitCode,
      0);
  EXPECT_EQ(FilesIn(Dir.Path() / "g/images"),
            (std::vector<std::string>{"a", "indices-1-0.js", "z", "z/wall.bmp"}));
}

// A bundle of indices is written again only where one of its images was,
// where it is gone or where its images are not those it held: of 70
// textures (two bundles), one changed rewrites its own bundle, with the
// indices of the others in it read again from their textures; a bundle
// removed is written again without an image; a texture gone leaves its
// bundle.
// The lone scripts an older gallery wrote beside its images are removed.
TEST_F(Gallery, OnlyTheBundleOfAChangedTextureIsWrittenAgain) {
  const auto named = [](std::size_t i, const char* extension) {
    std::string name = "t";
    name += std::to_string(i);
    name += extension;
    return name;
  };
  std::vector<matgen::MatImage> textures;
  for (std::uint32_t i = 0; i < 70; ++i) {
    textures.push_back(Write(named(i, ".mat"), 2 + i % 3, 1 + i % 2, 4));
  }
  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "g", "."}).ExitCode, 0);
  const auto expected = [&] {
    std::map<std::string, matgen::Bytes> all;
    for (std::size_t i = 0; i < textures.size(); ++i) {
      all["images/" + named(i, ".png")] = TopRowFirst(textures[i]);
    }
    return all;
  };
  EXPECT_EQ(BundledIndices(Dir.Path() / "g/images"), expected());
  std::vector<std::string> bundles;
  for (const std::string& name : FilesIn(Dir.Path() / "g/images")) {
    if (name.ends_with(".js")) bundles.push_back(name);
  }
  ASSERT_EQ(bundles, (std::vector<std::string>{"indices-2-0.js", "indices-2-1.js"}));
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
  for (const std::string& bundle : bundles) {
    std::filesystem::last_write_time(Dir.Path() / "g/images" / bundle, old);
  }
  textures[5] = Write("t5.mat", 3, 3, 4);
  std::filesystem::last_write_time(Dir.Path() / "g/images/t5.png", old);  // older than its texture
  const RunResult run = RunMatkit(Dir.Path(), {"gallery", "-o", "g", "."});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Errors, Joined({"1 converted, 69 up to date"}));
  EXPECT_EQ(BundledIndices(Dir.Path() / "g/images"), expected());
  std::size_t rewritten = 0;
  for (const std::string& bundle : bundles) {
    rewritten += std::filesystem::last_write_time(Dir.Path() / "g/images" / bundle) != old;
  }
  EXPECT_EQ(rewritten, 1u);

  std::filesystem::remove(Dir.Path() / "g/images" / bundles[0]);
  const RunResult again = RunMatkit(Dir.Path(), {"gallery", "-o", "g", "."});
  EXPECT_EQ(again.ExitCode, 0) << again.Errors;
  EXPECT_EQ(again.Errors, Joined({"0 converted, 70 up to date"}));
  EXPECT_EQ(BundledIndices(Dir.Path() / "g/images"), expected());

  // A texture gone leaves its bundle, written again without it.
  std::filesystem::remove(Dir.Path() / "t69.mat");
  textures.pop_back();
  const RunResult fewer = RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "g", "."});
  EXPECT_EQ(fewer.ExitCode, 0) << fewer.Errors;
  EXPECT_EQ(BundledIndices(Dir.Path() / "g/images"), expected());
}

// A bundle of indices that cannot be written (a folder at its name) fails
// the run, told once, in its own words.
TEST_F(Gallery, ABundleThatCannotBeWrittenIsToldOnce) {
  Write("a.mat", 4, 4, 4);
  ASSERT_EQ(RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "g", "a.mat"}).ExitCode, 0);
  std::filesystem::remove(Dir / "g/images/indices-1-0.js");
  Dir.MakeDirectory("g/images/indices-1-0.js");
  Write("a.mat", 4, 4, 8);
  const RunResult run = RunMatkit(Dir.Path(), {"gallery", "-q", "-o", "g", "a.mat"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Errors, Joined({Problem("g/images/indices-1-0.js", "a folder stands there")}));
}

// A texture renamed in another letter case gets its image again, and the
// image of the old name is removed only where it is another file: on
// Windows, where Wall.bmp and wall.bmp are one file, the new image stays.
TEST_F(Gallery, ATextureRenamedInAnotherCaseKeepsOneImage) {
  const matgen::MatImage wall = Write("Wall.mat", 4, 2, 8);
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-o", "g", "Wall.mat"}).ExitCode,
      0);
  std::filesystem::rename(Dir.Path() / "Wall.mat", Dir.Path() / "wall.tmp");
  std::filesystem::rename(Dir.Path() / "wall.tmp", Dir.Path() / "wall.mat");
  const RunResult run =
      RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-o", "g", "wall.mat"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  std::vector<std::string> images = FilesIn(Dir.Path() / "g/images");
  ASSERT_EQ(images.size(), 2u);  // the image and the bundle of its indices
  std::erase(images, "indices-1-0.js");
  ASSERT_EQ(images.size(), 1u);
  std::string lower = images[0];
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower, "wall.bmp");
  EXPECT_EQ(Dir.Read("g/images/" + images[0]), matgen::ExpectedStandardBmp(wall, wall.Palette));
}

// A record that lists the image just written under another spelling of its
// name (another letter case, a trailing dot or space, which Windows takes
// for the same file) never removes it.
TEST_F(Gallery, AnImageListedUnderAnotherSpellingIsKept) {
  const matgen::MatImage wall = Write("wall.mat", 4, 2, 8);
  ASSERT_EQ(
      RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-q", "-o", "g", "wall.mat"}).ExitCode,
      0);
  nlohmann::json record = nlohmann::json::parse(TextOf(Dir.Read("g/matkit-gallery.json")));
  const nlohmann::json written = record["images"][0];
  record["images"] = nlohmann::json::array({written});
  for (const char* name : {"Wall.bmp", "WALL.BMP", "wall.bmp.", "wall.bmp "}) {
    nlohmann::json image = written;
    image["name"] = name;
    record["images"].push_back(image);
  }
  Dir.Write("g/matkit-gallery.json", matgen::Text(record.dump()));
  const RunResult run =
      RunMatkit(Dir.Path(), {"gallery", "--format", "bmp", "-f", "-q", "-o", "g", "wall.mat"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(Dir.Read("g/images/wall.bmp"), matgen::ExpectedStandardBmp(wall, wall.Palette));
}

// A gallery whose images folder, or a folder in it, is a link (a pack that
// ships images -> ../../home) writes and removes nothing through it: the
// run is refused.
TEST_F(Gallery, AnImagesFolderThatIsALinkIsRefused) {
  if (Target().Windows) GTEST_SKIP() << "links need privileges there";
  Dir.MakeDirectory("tex");
  Write("tex/wall.mat", 4, 2, 8);
  Dir.MakeDirectory("home");
  Dir.Write("home/victim.txt", matgen::Text("mine"));
  for (const char* link : {"g/images", "g/images/tex"}) {
    SCOPED_TRACE(link);
    std::filesystem::remove_all(Dir.Path() / "g");
    Dir.MakeDirectory(std::filesystem::path(link).parent_path().string());
    std::filesystem::create_directory_symlink(
        link == std::string("g/images") ? "../home" : "../../home", Dir.Path() / link);
    const RunResult run = RunMatkit(Dir.Path(), {"gallery", "-o", "g", "tex"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors,
              Joined({Problem(link, "is a link, not the page's own folder: nothing written")}));
    EXPECT_EQ(FilesIn(Dir.Path() / "home"), std::vector<std::string>{"victim.txt"});
    EXPECT_FALSE(Dir.Exists("g/index.html"));
  }
}

}  // namespace
}  // namespace testing_support
