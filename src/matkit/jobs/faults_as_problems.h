// Work on files whose faults raise (support::Exception, or no memory),
// turned into the problem matkit reports for the file.
#pragma once

#include <new>

#include "formats/problem.h"
#include "matkit/jobs/error_text.h"
#include "support/errors.h"

namespace matkit {

// Runs work that gives a formats::Result: a fault of the files that raises
// is its problem.
template <class Work>
auto WithFaultsAsProblems(Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const support::EInOutError& error) {
    return formats::Problem{formats::ProblemCode::IoError, ErrorText(error)};
  } catch (const support::Exception& error) {
    return formats::Problem{formats::ProblemCode::Damaged, "damaged: " + error.Message()};
  } catch (const std::bad_alloc&) {
    return formats::Problem{formats::ProblemCode::OutOfMemory, "out of memory"};
  }
}

}  // namespace matkit
