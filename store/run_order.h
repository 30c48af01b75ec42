#pragma once

#include <QString>
#include <cstdint>

namespace kovit::store {

// A run's place in run order: by start, then id, each as its text's bytes compare (the order
// of the store's indexes, on either backend). A month's report sorts and keeps tens of
// thousands of runs by it, so a start in the store's own form (2026-10-01T00:01:00.000Z) is
// kept as its digits alone: a fixed-width number, which orders two such starts as their texts
// do for a fraction of a text comparison, in a tenth of the room. Any other start is kept,
// and compared, as text.
class RunOrder {
 public:
  RunOrder(QString started_utc, QString id);

  QString started_utc() const;
  const QString& id() const { return id_; }

  friend bool operator<(const RunOrder& a, const RunOrder& b);

 private:
  static constexpr std::uint64_t kNotDigits = UINT64_MAX;

  QString started_utc_;  // empty when the digits hold it
  QString id_;
  std::uint64_t digits_;  // the start's 17 digits, or kNotDigits
};

}  // namespace kovit::store
