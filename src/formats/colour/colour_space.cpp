#include "formats/colour/colour_space.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace formats {

namespace {

// The sRGB transfer function undone: 0..255 to linear light 0..1.
const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> values{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      values[static_cast<std::size_t>(i)] =
          v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return values;
  }();
  return table;
}

// The cube root of a positive t, within 1e-14 of it: a guess from the
// exponent's third (3% off), then two of Halley's steps, each of which
// triples the digits right. Several times as fast as the library's, and the
// same on every system, so that a palette maps alike on Linux and Windows.
double CubeRoot(double t) {
  double root = std::bit_cast<double>(std::bit_cast<std::uint64_t>(t) / 3 + 0x2A9F7893782DA1CEu);
  for (int step = 0; step < 2; ++step) {
    const double cube = root * root * root;
    root *= (cube + 2 * t) / (2 * cube + t);
  }
  return root;
}

double LabCurve(double t) {
  constexpr double delta = 6.0 / 29.0;
  return t > delta * delta * delta ? CubeRoot(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

// The curve of each of CIE X, Y and Z, over the D65 white point.
struct Curves {
  double X, Y, Z;
};

Curves CurvesOf(unsigned char red, unsigned char green, unsigned char blue) {
  const auto& linear = LinearTable();
  const double r = linear[red];
  const double g = linear[green];
  const double b = linear[blue];
  // sRGB's primaries to CIE XYZ, over the D65 white point.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  return {LabCurve(x), LabCurve(y), LabCurve(z)};
}

}  // namespace

Lab LabOf(unsigned char red, unsigned char green, unsigned char blue) {
  const Curves c = CurvesOf(red, green, blue);
  return {116 * c.Y - 16, 500 * (c.X - c.Y), 200 * (c.Y - c.Z)};
}

LabBox LabBoxOf(const unsigned char (&low)[3], const unsigned char (&high)[3]) {
  const Curves least = CurvesOf(low[0], low[1], low[2]);
  const Curves most = CurvesOf(high[0], high[1], high[2]);
  return {{116 * least.Y - 16, 500 * (least.X - most.Y), 200 * (least.Y - most.Z)},
          {116 * most.Y - 16, 500 * (most.X - least.Y), 200 * (most.Y - least.Z)}};
}

double Difference(const Lab& one, const Lab& other) {
  return std::sqrt(SquaredDifference(one, other));
}

}  // namespace formats
