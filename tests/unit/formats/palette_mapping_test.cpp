#include "formats/colour/palette_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "formats/colour/colour_space.h"
#include "matgen/mat_builder.h"

namespace formats {
namespace {

using matgen::Bytes;
using matgen::operator+;

// Colours as red, green, blue, alpha; opaque unless told.
Picture InColour(std::int32_t width, const std::vector<std::array<unsigned char, 4>>& pixels) {
  Picture picture;
  picture.Width = width;
  picture.Height = static_cast<std::int32_t>(pixels.size()) / width;
  for (const auto& pixel : pixels)
    picture.Colours.insert(picture.Colours.end(), pixel.begin(), pixel.end());
  return picture;
}

// Levels from a seeded generator, the same in every run.
class RandomLevels {
 public:
  explicit RandomLevels(std::uint32_t seed) : Seed_(seed) {}
  unsigned char operator()() {
    Seed_ = Seed_ * 1664525u + 1013904223u;
    return static_cast<unsigned char>(Seed_ >> 24);
  }

 private:
  std::uint32_t Seed_;
};

// A palette of `entries` colours from `random`.
Bytes RandomPalette(RandomLevels& random, std::size_t entries) {
  Bytes palette;
  for (std::size_t i = 0; i < 3 * entries; ++i) palette.push_back(random());
  return palette;
}

TEST(ColourSpace, KnownColoursHaveTheirLabValues) {
  const struct {
    unsigned char Red, Green, Blue;
    double L, A, B;
  } cases[] = {
      {255, 255, 255, 100.0, 0.0, 0.0}, {0, 0, 0, 0.0, 0.0, 0.0},
      {255, 0, 0, 53.24, 80.09, 67.20}, {0, 0, 255, 32.30, 79.19, -107.86},
      {128, 128, 128, 53.59, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    const Lab lab = LabOf(c.Red, c.Green, c.Blue);
    EXPECT_NEAR(lab.L, c.L, 0.02) << int{c.Red} << "," << int{c.Green} << "," << int{c.Blue};
    EXPECT_NEAR(lab.A, c.A, 0.02);
    EXPECT_NEAR(lab.B, c.B, 0.02);
  }
  EXPECT_NEAR(Difference(LabOf(0, 0, 0), LabOf(255, 255, 255)), 100.0, 0.01);
}

// The lookup's cells take the Labs of their 64 colours made two at a time,
// and the largest difference measures two colours at a time: the same bits
// as one at a time, or a colour as near to two entries goes to another.
// Cubes from every twentieth level of each channel, and those of the
// darkest colours (where the curve turns straight) and the lightest; each
// colour paired with the cube's opposite one (dark with light).
TEST(ColourSpace, TheLabsMadeSeveralAtATimeAreThoseOfTheColoursOneAtATime) {
  std::vector<unsigned char> firsts;
  for (int level = 0; level <= 252; level += 20)
    firsts.push_back(static_cast<unsigned char>(level));
  for (const int level : {4, 8, 12, 16, 24, 28, 32, 248, 252}) {
    firsts.push_back(static_cast<unsigned char>(level));
  }
  const auto same = [](const Lab& one, const Lab& other) {
    return one.L == other.L && one.A == other.A && one.B == other.B;
  };
  std::size_t differingInCubes = 0;
  std::size_t differingInTwos = 0;
  for (const unsigned char red : firsts) {
    for (const unsigned char green : firsts) {
      for (const unsigned char blue : firsts) {
        const std::array<Lab, 64> labs = LabsOfCube({red, green, blue});
        // The same made two at a time, where the processor makes them four.
        const std::array<Lab, 64> inTwos = LabsOfCube({red, green, blue}, Lanes::Two);
        const auto colour = [&](std::size_t i) {
          return std::array<unsigned char, 3>{static_cast<unsigned char>(red + (i >> 4)),
                                              static_cast<unsigned char>(green + (i >> 2 & 3)),
                                              static_cast<unsigned char>(blue + (i & 3))};
        };
        for (std::size_t i = 0; i < labs.size(); ++i) {
          const std::array<unsigned char, 3> levels = colour(i);
          const Lab alone = LabOf(levels[0], levels[1], levels[2]);
          if (!same(labs[i], alone) || !same(inTwos[i], alone)) ++differingInCubes;
          const std::array<Lab, 2> two = LabsOfTwo(levels, colour(63 - i));
          if (!same(two[0], alone) || !same(two[1], labs[63 - i])) ++differingInTwos;
        }
      }
    }
  }
  EXPECT_EQ(differingInCubes, 0u);
  EXPECT_EQ(differingInTwos, 0u);
}

// A palette holding red twice (1 and 3), and black, white.
const Bytes Palette = {0, 0, 0, 255, 0, 0, 255, 255, 255, 255, 0, 0};

TEST(PaletteMapping, AColourThePaletteHoldsKeepsTheIndexThatHasIt) {
  // On the palette itself (padded), the picture's own indices, whatever the hints.
  Picture own;
  own.Width = 4;
  own.Height = 1;
  own.Palette = Palette + Bytes(30, 7);
  own.Indices = {3, 1, 2, 0};
  EXPECT_EQ(MapOntoPalette(own, Palette, Bytes{1, 3, 2, 0}, {}).Indices, (Bytes{3, 1, 2, 0}));
  // Re-sorted (red at 0 and 3, white at 1): its indices say nothing of which
  // red is meant, the hints do, else the lowest.
  Picture resorted;
  resorted.Width = 4;
  resorted.Height = 1;
  resorted.Palette = {255, 0, 0, 255, 255, 255, 9, 9, 9, 255, 0, 0};
  resorted.Indices = {3, 0, 0, 1};
  const Mapping mapped = MapOntoPalette(resorted, Palette, Bytes{0, 3, 2, 0}, {});
  EXPECT_EQ(mapped.Indices, (Bytes{1, 3, 1, 2}));
  EXPECT_EQ(mapped.Moved, 0u);
  // In colour, the hints alone.
  const Picture colour = InColour(3, {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}});
  EXPECT_EQ(MapOntoPalette(colour, Palette, Bytes{3, 2, 0}, {}).Indices, (Bytes{3, 1, 0}));
  EXPECT_EQ(MapOntoPalette(colour, Palette, {}, {}).Indices, (Bytes{1, 1, 0}));
}

TEST(PaletteMapping, AnyOtherColourGoesToTheNearestEntryAndIsCounted) {
  const Picture picture = InColour(
      4, {{250, 10, 10, 255}, {30, 30, 30, 255}, {255, 255, 255, 255}, {200, 200, 200, 255}});
  const Mapping mapped = MapOntoPalette(picture, Palette, {}, {});
  EXPECT_EQ(mapped.Indices, (Bytes{1, 0, 2, 2}));
  EXPECT_EQ(mapped.Moved, 3u);
  const double farthest = std::max({Difference(LabOf(250, 10, 10), LabOf(255, 0, 0)),
                                    Difference(LabOf(30, 30, 30), LabOf(0, 0, 0)),
                                    Difference(LabOf(200, 200, 200), LabOf(255, 255, 255))});
  EXPECT_DOUBLE_EQ(mapped.LargestDifference, farthest);
}

TEST(PaletteMapping, TransparentPixelsBecomeTheTransparentIndexWhenOneIsGiven) {
  const Picture picture = InColour(3, {{255, 0, 0, 0}, {255, 0, 0, 127}, {255, 255, 255, 128}});
  const Mapping marked = MapOntoPalette(picture, Palette, {}, {false, 0, {}});
  EXPECT_EQ(marked.Indices, (Bytes{0, 0, 2}));
  EXPECT_EQ(marked.Transparent, 2u);
  const Mapping unmarked = MapOntoPalette(picture, Palette, {}, {});
  EXPECT_EQ(unmarked.Indices, (Bytes{1, 1, 2}));
  EXPECT_EQ(unmarked.UnmarkedTransparent, 2u);
}

// A flat grey between black and white dithers into both; the palette's own
// colours beside it never change.
TEST(PaletteMapping, DitheringSpreadsTheDifferenceAndLeavesExactColoursAlone) {
  std::vector<std::array<unsigned char, 4>> pixels;
  for (int i = 0; i < 64; ++i) {
    pixels.push_back(i % 8 == 0 ? std::array<unsigned char, 4>{255, 0, 0, 255}
                                : std::array<unsigned char, 4>{128, 128, 128, 255});
  }
  const Picture picture = InColour(8, pixels);
  const Mapping plain = MapOntoPalette(picture, Palette, {}, {});
  const Mapping dithered = MapOntoPalette(picture, Palette, {}, {true, std::nullopt, {}});
  std::size_t white = 0;
  for (std::size_t i = 0; i < 64; ++i) {
    if (i % 8 == 0) {
      EXPECT_EQ(dithered.Indices[i], 1) << i;
      continue;
    }
    EXPECT_TRUE(dithered.Indices[i] == 0 || dithered.Indices[i] == 2) << i;
    white += dithered.Indices[i] == 2;
  }
  // The difference spreads in sRGB's levels: 128 of 255 makes about half of
  // the grey pixels white, where without dithering all go to one entry.
  EXPECT_GT(white, 20u);
  EXPECT_LT(white, 36u);
  EXPECT_EQ(std::count(plain.Indices.begin(), plain.Indices.end(), plain.Indices[1]), 56);
}

// Floyd-Steinberg's weights and directions, pixel by pixel: a grey of 100
// onto black and white, checked against a separate run of the algorithm
// (7/16 to the right, 3, 5 and 1/16 to the row below, in sRGB levels).
TEST(PaletteMapping, DitheringGivesEachPixelTheIndexFloydSteinbergGives) {
  const Picture picture =
      InColour(5, std::vector<std::array<unsigned char, 4>>(20, {100, 100, 100, 255}));
  const Mapping dithered = MapOntoPalette(picture, Palette, {}, {true, std::nullopt, {}});
  EXPECT_EQ(dithered.Indices, (Bytes{0, 2, 0, 2, 0,  //
                                     0, 2, 0, 0, 2,  //
                                     0, 2, 0, 2, 0,  //
                                     0, 2, 0, 0, 2}));
}

// Floyd–Steinberg as the textbook runs it, one pixel's difference spread at
// a time into a table of the whole picture, each wanted colour's nearest
// entry found by comparing every entry: the mapping gives every pixel the
// same entry, at widths from 1 to 17 and on rows of every length, with
// pixels of the palette's own colours among them (they keep their entry and
// spread nothing).
TEST(PaletteMapping, DitheringGivesEveryPixelTheEntryTheTextbookRunGives) {
  RandomLevels random(4242);
  const Bytes palette = RandomPalette(random, 24);
  std::vector<Lab> labs;
  for (std::size_t entry = 0; entry < 24; ++entry) {
    labs.push_back(LabOf(palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]));
  }
  const auto nearest = [&](const Lab& lab) {
    std::size_t best = 0;
    for (std::size_t entry = 1; entry < labs.size(); ++entry) {
      if (SquaredDifference(lab, labs[entry]) < SquaredDifference(lab, labs[best])) best = entry;
    }
    return best;
  };
  for (const std::size_t width : {1U, 2U, 3U, 5U, 17U}) {
    const std::size_t height = 240 / width;
    std::vector<std::array<unsigned char, 4>> pixels;
    for (std::size_t i = 0; i < width * height; ++i) {
      if (random() < 26) {
        const std::size_t entry = 3 * (random() % 24);
        pixels.push_back({palette[entry], palette[entry + 1], palette[entry + 2], 255});
      } else {
        pixels.push_back({random(), random(), random(), 255});
      }
    }
    const Mapping dithered = MapOntoPalette(InColour(static_cast<std::int32_t>(width), pixels),
                                            palette, {}, {true, std::nullopt, {}});
    // The differences reaching each pixel, a column of margin on each side.
    std::vector<std::array<double, 3>> reached((width + 2) * (height + 1));
    const auto at = [&](std::size_t x, std::size_t y) -> std::array<double, 3>& {
      return reached[y * (width + 2) + x + 1];
    };
    for (std::size_t y = 0; y < height; ++y) {
      for (std::size_t x = 0; x < width; ++x) {
        const auto& pixel = pixels[y * width + x];
        const std::size_t own = nearest(LabOf(pixel[0], pixel[1], pixel[2]));
        if (SquaredDifference(LabOf(pixel[0], pixel[1], pixel[2]), labs[own]) == 0) {
          ASSERT_EQ(dithered.Indices[y * width + x], own) << width << " wide, at " << x << "," << y;
          continue;
        }
        std::array<double, 3> wanted;
        unsigned char level[3];
        for (std::size_t c = 0; c < 3; ++c) {
          wanted[c] = std::clamp(pixel[c] + at(x, y)[c], 0.0, 255.0);
          level[c] = static_cast<unsigned char>(std::lround(wanted[c]));
        }
        const std::size_t entry = nearest(LabOf(level[0], level[1], level[2]));
        ASSERT_EQ(dithered.Indices[y * width + x], entry) << width << " wide, at " << x << "," << y;
        for (std::size_t c = 0; c < 3; ++c) {
          const double difference = wanted[c] - palette[3 * entry + c];
          at(x + 1, y)[c] += difference * 7 / 16;
          at(x - 1, y + 1)[c] += difference * 3 / 16;
          at(x, y + 1)[c] += difference * 5 / 16;
          at(x + 1, y + 1)[c] += difference * 1 / 16;
        }
      }
    }
  }
}

// A dithered pixel goes to an entry near the colour the spread differences
// make of it, not always the nearest to its own: the largest difference
// told is still that of its own colour from the entry it got, the largest of
// every pixel moved, on noise over a palette of 40 entries.
TEST(PaletteMapping, DitheringTellsTheLargestDifferenceOfThePixelsMoved) {
  RandomLevels random(777);
  const Bytes palette = RandomPalette(random, 40);
  std::vector<std::array<unsigned char, 4>> pixels;
  for (int i = 0; i < 64 * 64; ++i) pixels.push_back({random(), random(), random(), 255});
  const Mapping dithered =
      MapOntoPalette(InColour(64, pixels), palette, {}, {true, std::nullopt, {}});
  double largest = 0;
  std::size_t elsewhere = 0;  // pixels not on their own colour's nearest entry
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::size_t entry = 3 * std::size_t{dithered.Indices[i]};
    const Lab own = LabOf(pixels[i][0], pixels[i][1], pixels[i][2]);
    largest = std::max(
        largest, Difference(own, LabOf(palette[entry], palette[entry + 1], palette[entry + 2])));
    const Mapping alone = MapOntoPalette(InColour(1, {pixels[i]}), palette, {}, {});
    elsewhere += alone.Indices[0] != dithered.Indices[i];
  }
  EXPECT_GT(elsewhere, pixels.size() / 4);
  EXPECT_DOUBLE_EQ(dithered.LargestDifference, largest);
}

// The nearest entry of every colour is the one a search of every entry
// finds, the lowest index of equally near ones: on palettes of 1 to 256
// entries, some of them repeated, some grey, and two of entries equally
// near one grey, each mapped in
// turn with the same colours (so that nothing one palette found is taken
// for another's), and again on the first.
TEST(PaletteMapping, TheNearestEntryIsTheOneEveryEntryComparedFinds) {
  RandomLevels random(12345);
  std::vector<Bytes> palettes;
  for (const std::size_t entries : {1U, 2U, 17U, 100U, 256U}) {
    Bytes palette;
    for (std::size_t i = 0; i < entries; ++i) {
      if (i % 5 == 4) {  // a repeat of an earlier entry
        const std::size_t earlier = 3 * (random() % i);
        palette.insert(palette.end(), palette.begin() + static_cast<std::ptrdiff_t>(earlier),
                       palette.begin() + static_cast<std::ptrdiff_t>(earlier + 3));
      } else if (i % 5 == 3) {  // a grey
        const unsigned char level = random();
        palette.insert(palette.end(), {level, level, level});
      } else {
        palette.insert(palette.end(), {random(), random(), random()});
      }
    }
    palettes.push_back(std::move(palette));
  }
  palettes.push_back(palettes[3]);
  // Grey 5 is as near to grey 4 as to grey 6, whichever comes first.
  palettes.push_back({4, 4, 4, 6, 6, 6});
  palettes.push_back({6, 6, 6, 4, 4, 4});
  std::vector<std::array<unsigned char, 4>> colours;
  for (int i = 0; i < 20000; ++i) colours.push_back({random(), random(), random(), 255});
  for (int level = 0; level < 256; ++level) {
    const auto grey = static_cast<unsigned char>(level);
    colours.push_back({grey, grey, grey, 255});
  }
  const Picture picture = InColour(static_cast<std::int32_t>(colours.size()), colours);
  // Each palette also with entries reserved: those are nearest to nothing,
  // and keep only their own exact colours.
  EntrySet reserved;
  for (std::size_t entry = 0; entry < reserved.size(); ++entry) {
    if (entry < 4 || entry % 7 == 0) reserved.set(entry);
  }
  for (const Bytes& palette : palettes) {
    const std::size_t entries = palette.size() / 3;
    for (const EntrySet& kept : {EntrySet{}, entries >= 17 ? reserved : EntrySet{}}) {
      SCOPED_TRACE(std::to_string(entries) + " entries, reserved " + EntryRangesText(kept));
      const Mapping mapped = MapOntoPalette(picture, palette, {}, {false, std::nullopt, kept});
      std::vector<Lab> labs;
      for (std::size_t entry = 0; entry < entries; ++entry) {
        labs.push_back(LabOf(palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]));
      }
      double largest = 0;
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const Lab lab = LabOf(colours[i][0], colours[i][1], colours[i][2]);
        std::size_t nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        std::optional<std::size_t> exact;
        for (std::size_t entry = 0; entry < entries; ++entry) {
          const double difference = SquaredDifference(lab, labs[entry]);
          if (difference == 0 && !exact) exact = entry;
          if (!kept[entry] && difference < best) {
            best = difference;
            nearest = entry;
          }
        }
        if (exact) {
          nearest = *exact;
          best = 0;
        }
        ASSERT_EQ(mapped.Indices[i], nearest) << "colour " << int{colours[i][0]} << ","
                                              << int{colours[i][1]} << "," << int{colours[i][2]};
        if (best > 0) largest = std::max(largest, std::sqrt(best));
      }
      EXPECT_DOUBLE_EQ(mapped.LargestDifference, largest);
    }
  }
}

// Reserved entries take only their own colours: a colour near one goes to
// the nearest free entry, of entries of one colour the free one, dithered
// or not; a pixel of a reserved colour is kept and counted.
TEST(PaletteMapping, ReservedEntriesTakeOnlyTheirOwnColours) {
  // Black, a glowing red (reserved), dark red, white, the glowing red again
  // free at 4, and dark red again reserved at 5.
  const Bytes palette = {0, 0, 0, 255, 40, 40, 120, 0, 0, 255, 255, 255, 255, 40, 40, 120, 0, 0};
  EntrySet reserved;
  reserved.set(1);
  reserved.set(5);
  const Picture picture = InColour(5, {{250, 45, 45, 255},
                                       {255, 40, 40, 255},
                                       {120, 0, 0, 255},
                                       {118, 2, 2, 255},
                                       {10, 10, 10, 255}});
  for (const bool dither : {false, true}) {
    SCOPED_TRACE(dither ? "dithered" : "plain");
    const Mapping mapped =
        MapOntoPalette(picture, palette, Bytes{1, 1, 5, 5, 0}, {dither, std::nullopt, reserved});
    // The near red goes to the free red (4), not to 1 though the hint says
    // 1; the exact glowing red keeps 1 as the hint has it; dark red exact
    // keeps the hint's 5; the near dark red goes to 2, not to 5.
    EXPECT_EQ(mapped.Indices, (Bytes{4, 1, 5, 2, 0}));
    EXPECT_EQ(mapped.ReservedKept, 2u);
  }
  EXPECT_EQ(MapOntoPalette(picture, palette, {}, {}).Indices, (Bytes{1, 1, 2, 2, 0}));
}

TEST(EntryRanges, RangesAreReadAndWrittenBack) {
  const struct {
    const char* Text;
    const char* Written;  // nullptr: refused
  } cases[] = {
      {"224-255", "224-255"}, {"0,240-255", "0,240-255"}, {" 3 , 5-6 ", "3,5-6"}, {"7-7,8", "7-8"},
      {"none", "none"},       {"0-255", "0-255"},         {"256", nullptr},       {"5-3", nullptr},
      {"", nullptr},          {"1,,2", nullptr},          {"a-b", nullptr},       {"-4", nullptr},
      {"4-", nullptr},        {"0x10", nullptr},          {"1000", nullptr},
  };
  for (const auto& c : cases) {
    const Result<EntrySet> read = ParseEntryRanges(c.Text);
    EXPECT_EQ(read.Ok(), c.Written != nullptr) << c.Text;
    if (!read.Ok()) {
      EXPECT_EQ(read.Error().Code, ProblemCode::PaletteUseInvalid) << c.Text;
    } else if (c.Written) {
      EXPECT_EQ(EntryRangesText(*read), c.Written) << c.Text;
    }
  }
}

}  // namespace
}  // namespace formats
