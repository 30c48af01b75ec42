/*
 * Packs a run's start into one integer when its text has the store's fixed form, and rebuilds the
 * text on request. DigitsOf and started_utc() walk the same pattern in opposite directions, and
 * operator< compares numbers or texts by what both sides hold.
 */
#include "store/run_order.h"

#include <iterator>
#include <utility>

namespace kovit::store {

namespace {

// The store's form of a start: a digit wherever this has one ('0'), and the rest as it is.
constexpr char16_t kStartForm[] = u"0000-00-00T00:00:00.000Z";
constexpr qsizetype kStartLength = std::size(kStartForm) - 1;

// 2026-10-01T00:01:00.000Z gives 20261001000100000; seventeen digits stay far below UINT64_MAX, so
// no start is mistaken for not_digits.
std::uint64_t DigitsOf(const QString& started_utc, std::uint64_t not_digits) {
  if (started_utc.size() != kStartLength) return not_digits;
  std::uint64_t digits = 0;
  for (qsizetype i = 0; i < kStartLength; ++i) {
    const char16_t at = started_utc[i].unicode();
    if (kStartForm[i] != u'0') {
      if (at != kStartForm[i]) return not_digits;
    } else if (at >= u'0' && at <= u'9') {
      digits = digits * 10 + (at - u'0');
    } else {
      return not_digits;
    }
  }
  return digits;
}

}  // namespace

RunOrder::RunOrder(QString started_utc, QString id)
    : started_utc_(std::move(started_utc)),
      id_(std::move(id)),
      digits_(DigitsOf(started_utc_, kNotDigits)) {
  if (digits_ != kNotDigits) started_utc_.clear();
}

QString RunOrder::started_utc() const {
  if (digits_ == kNotDigits) return started_utc_;
  QString text(kStartLength, Qt::Uninitialized);
  std::uint64_t digits = digits_;
  // From the end, since digits % 10 yields the last digit first; leading zeros come back too.
  for (qsizetype i = kStartLength - 1; i >= 0; --i) {
    if (kStartForm[i] != u'0') {
      text[i] = QChar(kStartForm[i]);
    } else {
      text[i] = QChar(static_cast<char16_t>(u'0' + digits % 10));
      digits /= 10;
    }
  }
  return text;
}

// One start kept as text makes both compare as text; equal starts fall through to the id.
bool operator<(const RunOrder& a, const RunOrder& b) {
  if (a.digits_ != RunOrder::kNotDigits && b.digits_ != RunOrder::kNotDigits) {
    if (a.digits_ != b.digits_) return a.digits_ < b.digits_;
  } else if (const int by_start = QString::compare(a.started_utc(), b.started_utc());
             by_start != 0) {
    return by_start < 0;
  }
  return QString::compare(a.id_, b.id_) < 0;
}

}  // namespace kovit::store
