#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include "record/expected.h"

namespace kovit::store {

// A unit the station would not test again: it failed too often and goes to repair.
struct Refusal {
  QString serial;
  QString station;
  QString operator_name;
  QDateTime at;
  int failed_attempts = 0;
  QString reason;
};

Done AddRefusal(QSqlDatabase& database, const Refusal& refusal);

}  // namespace kovit::store
