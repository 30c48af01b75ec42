#pragma once

#include <gtest/gtest.h>
#include <utility>

#include "record/expected.h"

namespace kovit::testing {

// The value of a call that must succeed; a failure fails the test with the call's reason.
template <class T>
T Checked(Expected<T> result) {
  if (!result) {
    ADD_FAILURE() << result.error().text.toStdString();
    return T{};
  }
  return std::move(*result);
}

}  // namespace kovit::testing
