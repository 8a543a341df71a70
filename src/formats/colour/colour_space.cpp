#include "formats/colour/colour_space.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "formats/colour/double_pair.h"

// Four doubles at once, in AVX's registers, where GCC makes them on x86-64
// (not for 32-bit Windows, which would not keep them aligned on its stack;
// nor by Clang, which would have every function of four made for AVX, the
// two-lane ones too).
#if defined(__x86_64__) && !defined(_WIN32) && !defined(__clang__)
#define CORVANE_FOUR_LANES 1
#endif

namespace formats {

namespace {

#ifdef CORVANE_FOUR_LANES
typedef double DoubleQuad __attribute__((vector_size(32), aligned(8)));
#endif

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
// Of one number, or of two at once with the same steps.
double CubeRootGuess(double t) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(t) / 3 + 0x2A9F7893782DA1CEu);
}

// The functions that take or give four doubles are always inlined into the
// one made for AVX, so how they would be passed without AVX never matters
// (GCC tells of their instantiations at the end of the file). Nothing else
// may pass four: a lambda or a function not inlined would be passed one way
// and taken the other, which the sanitizers' build of the tests shows.
#ifdef CORVANE_FOUR_LANES
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

template <class Number>
[[gnu::always_inline]] inline Number CubeRootFrom(Number root, Number t) {
  for (int step = 0; step < 2; ++step) {
    const Number cube = root * root * root;
    root *= (cube + 2 * t) / (2 * cube + t);
  }
  return root;
}

double CubeRoot(double t) { return CubeRootFrom(CubeRootGuess(t), t); }

DoublePair CubeRoot(DoublePair t) {
  return CubeRootFrom(DoublePair{CubeRootGuess(t[0]), CubeRootGuess(t[1])}, t);
}

#ifdef CORVANE_FOUR_LANES
[[gnu::always_inline]] inline DoubleQuad CubeRoot(DoubleQuad t) {
  return CubeRootFrom(DoubleQuad{CubeRootGuess(t[0]), CubeRootGuess(t[1]), CubeRootGuess(t[2]),
                                 CubeRootGuess(t[3])},
                      t);
}
#endif

template <class Number>
[[gnu::always_inline]] inline Number LabCurve(Number t) {
  constexpr double delta = 6.0 / 29.0;
  return t > delta * delta * delta ? CubeRoot(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

// sRGB's primaries to CIE XYZ: X, Y and Z of linear red, green and blue.
constexpr double Primaries[3][3] = {{0.4124564, 0.3575761, 0.1804375},
                                    {0.2126729, 0.7151522, 0.0721750},
                                    {0.0193339, 0.1191920, 0.9503041}};

// The curve of each of CIE X, Y and Z, over the D65 white point: of one
// colour, or of two in pairs.
template <class Number>
struct Curves {
  Number X, Y, Z;
};

// The curves of X, Y and Z summed from the primaries (Primaries).
template <class Number>
[[gnu::always_inline]] inline Curves<Number> CurvesOfSums(Number x, Number y, Number z) {
  return {LabCurve(x / 0.95047), LabCurve(y), LabCurve(z / 1.08883)};
}

// The curves of linear red, green and blue: of one colour, or of two in
// pairs.
template <class Number>
Curves<Number> CurvesOfLinear(Number r, Number g, Number b) {
  const auto& p = Primaries;
  return CurvesOfSums(p[0][0] * r + p[0][1] * g + p[0][2] * b,
                      p[1][0] * r + p[1][1] * g + p[1][2] * b,
                      p[2][0] * r + p[2][1] * g + p[2][2] * b);
}

Curves<double> CurvesOf(unsigned char red, unsigned char green, unsigned char blue) {
  const auto& linear = LinearTable();
  return CurvesOfLinear(linear[red], linear[green], linear[blue]);
}

// L*, a* and b* of the curves: of one colour, or of two in pairs.
template <class Number>
struct LabOfCurves {
  Number L, A, B;
  explicit LabOfCurves(const Curves<Number>& c)
      : L(116 * c.Y - 16), A(500 * (c.X - c.Y)), B(200 * (c.Y - c.Z)) {}
};

// One of two Labs made in pairs (a LabOfCurves of pairs): `lane` 0 or 1.
template <class Pairs>
Lab LabInLane(const Pairs& labs, std::size_t lane) {
  return {labs.L[lane], labs.A[lane], labs.B[lane]};
}

}  // namespace

Lab LabOf(unsigned char red, unsigned char green, unsigned char blue) {
  const LabOfCurves lab(CurvesOf(red, green, blue));
  return {lab.L, lab.A, lab.B};
}

std::array<Lab, 2> LabsOfTwo(const std::array<unsigned char, 3>& one,
                             const std::array<unsigned char, 3>& other) {
  const auto& linear = LinearTable();
  const auto level = [&](std::size_t channel) {
    return DoublePair{linear[one[channel]], linear[other[channel]]};
  };
  const LabOfCurves lab(CurvesOfLinear(level(0), level(1), level(2)));
  return {LabInLane(lab, 0), LabInLane(lab, 1)};
}

namespace {

// Each channel's share of X, Y and Z for the four levels of the cube from
// `first`: the sums of CurvesOf, term by term.
struct Shares {
  double Of[3][3][4];  // [X, Y, Z][red, green, blue][level]
  explicit Shares(const std::array<unsigned char, 3>& first) {
    const auto& linear = LinearTable();
    for (std::size_t channel = 0; channel < 3; ++channel) {
      for (std::size_t level = 0; level < 4; ++level) {
        const double value = linear[first[channel] + level];
        for (std::size_t axis = 0; axis < 3; ++axis) {
          Of[axis][channel][level] = Primaries[axis][channel] * value;
        }
      }
    }
  }
};

// Two blues of one red and green at a time.
std::array<Lab, 64> LabsOfCubeInPairs(const Shares& shares) {
  std::array<Lab, 64> labs;
  for (std::size_t i = 0; i < labs.size(); i += 2) {
    const std::size_t red = i >> 4;
    const std::size_t green = i >> 2 & 3;
    const std::size_t blue = i & 3;
    const auto sum = [&](std::size_t axis) {
      const double redGreen = shares.Of[axis][0][red] + shares.Of[axis][1][green];
      return DoublePair{redGreen, redGreen} +
             DoublePair{shares.Of[axis][2][blue], shares.Of[axis][2][blue + 1]};
    };
    const LabOfCurves lab(CurvesOfSums(sum(0), sum(1), sum(2)));
    labs[i] = LabInLane(lab, 0);
    labs[i + 1] = LabInLane(lab, 1);
  }
  return labs;
}

#ifdef CORVANE_FOUR_LANES
// The four blues of one red and green at a time.
__attribute__((target("avx"))) std::array<Lab, 64> LabsOfCubeInFours(const Shares& shares) {
  std::array<Lab, 64> labs;
  for (std::size_t i = 0; i < labs.size(); i += 4) {
    const std::size_t red = i >> 4;
    const std::size_t green = i >> 2 & 3;
    DoubleQuad sums[3];  // of X, Y and Z
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const double redGreen = shares.Of[axis][0][red] + shares.Of[axis][1][green];
      const double* blues = shares.Of[axis][2];
      sums[axis] = DoubleQuad{redGreen, redGreen, redGreen, redGreen} +
                   DoubleQuad{blues[0], blues[1], blues[2], blues[3]};
    }
    const LabOfCurves lab(CurvesOfSums(sums[0], sums[1], sums[2]));
    for (std::size_t lane = 0; lane < 4; ++lane) labs[i + lane] = LabInLane(lab, lane);
  }
  return labs;
}

bool HasFourLanes() {
  static const bool has = __builtin_cpu_supports("avx");
  return has;
}
#endif

}  // namespace

std::array<Lab, 64> LabsOfCube(const std::array<unsigned char, 3>& first, Lanes lanes) {
  const Shares shares(first);
#ifdef CORVANE_FOUR_LANES
  if (lanes == Lanes::Widest && HasFourLanes()) return LabsOfCubeInFours(shares);
#else
  (void)lanes;
#endif
  return LabsOfCubeInPairs(shares);
}

LabBox LabBoxOf(const unsigned char (&low)[3], const unsigned char (&high)[3]) {
  const Curves<double> least = CurvesOf(low[0], low[1], low[2]);
  const Curves<double> most = CurvesOf(high[0], high[1], high[2]);
  return {{116 * least.Y - 16, 500 * (least.X - most.Y), 200 * (least.Y - most.Z)},
          {116 * most.Y - 16, 500 * (most.X - least.Y), 200 * (most.Y - least.Z)}};
}

double Difference(const Lab& one, const Lab& other) {
  return std::sqrt(SquaredDifference(one, other));
}

}  // namespace formats
