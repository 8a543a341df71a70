#include "corvane/target_guard.h"

#include "iffreader/iffreader.h"
#include "iffreader/mat_layout.h"
#include "support/errors.h"

namespace corvane {

namespace {

// The one place that handles reader errors instead of passing them on: a
// target that does not even walk is no MAT file that a conversion could read.
bool HoldsMat(CheckedFile& target) {
  try {
    return IffHoldsChunk(target, mat_layout::Bitm);
  } catch (const EIffReader_ErrorInForm&) {
  } catch (const EIffReader_ErrorInChunk&) {
  } catch (const EIntOverflow&) {
  } catch (const EInOutError& error) {
    if (error.Code() != CodeReadBeyondEnd) throw;
  }
  return false;
}

}  // namespace

TargetConflict CheckOpenTarget(CheckedFile& target, const std::string& source,
                               const std::string& paletteFile) {
  if (target.IsSameFileAs(source)) return TargetConflict::IsSource;
  if (!paletteFile.empty() && target.IsSameFileAs(paletteFile)) {
    return TargetConflict::IsPaletteFile;
  }
  if (HoldsMat(target)) return TargetConflict::IsMatFile;
  return TargetConflict::None;
}

}  // namespace corvane
