// The code of the EInOutError an action raises, 0 when it raises none.
#pragma once

#include <cstdint>

#include "support/errors.h"

template <class Action>
std::int32_t InOutCodeOf(Action action) {
  try {
    action();
  } catch (const support::EInOutError& error) {
    return error.Code();
  }
  return 0;
}
