#pragma once

#include <QTest>

#include <gtest/gtest.h>

// Waits for state with a deadline, handling events meanwhile, and fails the GoogleTest test
// if the state never comes. Qt's QTRY_* macros cannot serve here: outside a QTest run their
// failure only returns from the function, so a test that never saw its state passes.
namespace kovit::testing {

// Generous, for shared and busy machines; a passing wait ends as soon as its state holds.
inline constexpr int kWaitMs = 10000;

}  // namespace kovit::testing

#define WAIT_UNTIL(condition)                                                                   \
  ASSERT_TRUE(                                                                                  \
      QTest::qWaitFor([&] { return static_cast<bool>(condition); }, ::kovit::testing::kWaitMs)) \
      << "still not so after " << ::kovit::testing::kWaitMs << " ms: " #condition

#define WAIT_EQ(actual, expected)                                                                 \
  do {                                                                                            \
    if (!QTest::qWaitFor([&] { return (actual) == (expected); }, ::kovit::testing::kWaitMs)) {    \
      ASSERT_EQ(actual, expected) << "still not so after " << ::kovit::testing::kWaitMs << " ms"; \
    }                                                                                             \
  } while (false)
