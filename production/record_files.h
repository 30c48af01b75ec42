#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include "production/record.h"

namespace kovit::production {

// A run's JSON and JUnit records written whole into `folder` (made when missing): the
// paths written, and what kept the rest from being written.
struct WrittenRecords {
  QStringList paths;  // the JSON first
  QString failure;    // empty when both were written
};
WrittenRecords WriteRecords(const RunRecord& record, const QDir& folder);

}  // namespace kovit::production
