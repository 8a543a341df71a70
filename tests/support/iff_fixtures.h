// The byte builders of IFF and MAT files by their short names, for tests
// that build their fixtures byte by byte: `using namespace
// testing_support::iff_fixtures;` in place of a using line for each.
#pragma once

#include "matgen/mat_builder.h"

namespace testing_support::iff_fixtures {

using matgen::BigEndian32;
using matgen::Bytes;
using matgen::Chunk;
using matgen::ChunkWithLength;
using matgen::Form;
using matgen::LittleEndian32;
using matgen::MatImage;
using matgen::Text;
using matgen::operator+;

}  // namespace testing_support::iff_fixtures
