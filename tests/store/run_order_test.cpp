// Run order: a month's report sorts and keeps its runs by start and id as their texts compare,
// and takes a short cut for the store's own form of a start; the short cut must never change the
// order nor the start read back.
#include "store/run_order.h"

#include <gtest/gtest.h>

#include <QString>
#include <utility>
#include <vector>

namespace kovit::store {
namespace {

using Start = std::pair<QString, QString>;  // started_utc, id

TEST(RunOrderTest, OrdersAsTheTextsCompareAndGivesThemBack) {
  const std::vector<Start> runs{
      {"2026-10-01T00:01:00.000Z", "b"},
      {"2026-10-01T00:01:00.000Z", "a"},  // the same start: by id
      {"2026-10-01T00:01:00.001Z", "a"},
      {"2026-10-01T00:00:59.999Z", "z"},
      {"2025-12-31T23:59:59.999Z", "a"},
      {"2026-10-01T00:01:00Z", "a"},           // an older form: no milliseconds
      {"2026-10-01T00:01:00.000+00:00", "a"},  // an offset for the Z
      {"2026-10-01T00:01:00.0000Z", "a"},      // a digit too many
      {"2026-10-01T00:01:00.000ZZ", "a"},      // something after it
      {"2026-10-01T00:01:00.00xZ", "a"},       // not a digit where one belongs
      {"2026-10-01 00:01:00.000Z", "a"},       // a space for the T
      {"", "a"},
      {"2026-10-01T00:01:00.000Z", ""},
      {"2026-10-01T00:01:00.000Z", "Ж"},
      {"9999-12-31T23:59:59.999Z", "a"},
      {"0000-00-00T00:00:00.000Z", "a"},
  };
  for (const Start& a : runs) {
    // A start kept as its digits gives back the same text.
    const RunOrder kept(a.first, a.second);
    EXPECT_EQ(kept.started_utc(), a.first);
    EXPECT_EQ(kept.id(), a.second);
    for (const Start& b : runs) {
      const int by_start = QString::compare(a.first, b.first);
      const bool before = by_start != 0 ? by_start < 0 : QString::compare(a.second, b.second) < 0;
      EXPECT_EQ(RunOrder(a.first, a.second) < RunOrder(b.first, b.second), before)
          << a.first.toStdString() << " " << a.second.toStdString() << " against "
          << b.first.toStdString() << " " << b.second.toStdString();
    }
  }
}

}  // namespace
}  // namespace kovit::store
