// The classic converter is one program written in the names of the layers
// below it (its files, its errors, its reader): those names are its own,
// each one it takes named here rather than whole namespaces brought in.
#pragma once

#include "iffreader/iffreader.h"
#include "iffreader/mat_layout.h"
#include "support/byte_order.h"
#include "support/checked_file.h"
#include "support/checked_math.h"
#include "support/errors.h"
#include "support/number_format.h"

namespace corvane {

using iffreader::ChunkId;
using iffreader::ChunkInfo;
using iffreader::IffClose;
using iffreader::IffFindChunk;
using iffreader::IffHoldsChunk;
using iffreader::IffInit;
using iffreader::IffNextChunk;
using iffreader::IffNextChunkOf;
using iffreader::IffOpen;
using iffreader::IffReadBlock;
using iffreader::IffRewind;
using iffreader::SameId;
using support::CheckedAdd;
using support::CheckedFile;
using support::CheckedMul;
using support::CheckedSub;
using support::CodeReadBeyondEnd;
using support::EIffReader_ErrorInChunk;
using support::EIffReader_ErrorInForm;
using support::EInOutError;
using support::EIntOverflow;
using support::EOutOfMemory;
using support::Exception;
using support::FormatHex8;
using support::PutLittleEndian;
namespace mat_layout = iffreader::mat_layout;

}  // namespace corvane
