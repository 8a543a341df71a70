// How one of matkit's conversions of a file ended.
#pragma once

#include <new>
#include <string>
#include <vector>

#include "support/errors.h"

namespace corvane {

struct ConversionResult {
  enum class Outcome { Converted, Failed, Kept };
  Outcome Result = Outcome::Failed;
  std::string Problem;                // why it failed or was kept
  std::vector<std::string> Warnings;  // noted on a conversion that went on
};

inline ConversionResult Failure(std::string problem) {
  return {ConversionResult::Outcome::Failed, std::move(problem), {}};
}

// Runs one conversion: a fault of the files that raises is a result too.
template <class Conversion>
ConversionResult WithFaultsAsResults(Conversion conversion) {
  try {
    return conversion();
  } catch (const EInOutError& error) {
    return Failure(error.Message());
  } catch (const Exception& error) {
    return Failure("damaged: " + error.Message());
  } catch (const std::bad_alloc&) {
    return Failure("out of memory");
  }
}

}  // namespace corvane
