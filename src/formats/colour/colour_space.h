// Colours as the eye tells them apart: CIELAB (the sRGB colour as the CIE
// 1976 L*a*b* of a D65 white), and the difference of two as ΔE*76, their
// distance in that space. A difference below about 2.3 is one the eye does
// not notice beside its neighbour.
#pragma once

#include <array>

namespace formats {

struct Lab {
  double L = 0;
  double A = 0;
  double B = 0;
};

Lab LabOf(unsigned char red, unsigned char green, unsigned char blue);

// LabOf of two colours (red, green and blue each), made together in pairs,
// each the same as alone.
std::array<Lab, 2> LabsOfTwo(const std::array<unsigned char, 3>& one,
                             const std::array<unsigned char, 3>& other);

// LabOf of each colour of the cube of four levels a side from `first` (each
// at most 252), in the order of their last two bits, red's first: made four
// at a time where the processor can (AVX on x86-64), else two, each the same
// as alone. A test asks for two.
enum class Lanes { Widest, Two };
std::array<Lab, 64> LabsOfCube(const std::array<unsigned char, 3>& first,
                               Lanes lanes = Lanes::Widest);

// Bounds of L*, a* and b* over every colour from `low` to `high` in each
// channel (each of `low`'s at most `high`'s): each of CIE X, Y and Z grows
// with each channel, so the corners bound them, and so L*, a* and b*.
struct LabBox {
  Lab Low;
  Lab High;
};
LabBox LabBoxOf(const unsigned char (&low)[3], const unsigned char (&high)[3]);

double Difference(const Lab& one, const Lab& other);

// Difference squared: it orders colours alike, without the square root.
inline double SquaredDifference(const Lab& one, const Lab& other) {
  return (one.L - other.L) * (one.L - other.L) + (one.A - other.A) * (one.A - other.A) +
         (one.B - other.B) * (one.B - other.B);
}

}  // namespace formats
