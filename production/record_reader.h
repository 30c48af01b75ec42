#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "production/record.h"

namespace kovit::production {

// A record read back from its JSON, or why it cannot be: not JSON, another format or an
// unknown format version, a field missing or out of range. Nothing read from a file is
// trusted further than this checks.
struct ReadRecord {
  std::optional<RunRecord> record;
  QString problem;
};
ReadRecord RecordFromJson(const QByteArray& json);

}  // namespace kovit::production
