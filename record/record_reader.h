#pragma once

#include <QByteArray>
#include <QString>

#include "record/expected.h"
#include "record/record.h"

namespace kovit::record {

// A record read back from its JSON, or why it cannot be: not JSON, another format or an
// unknown format version, a field missing or out of range. Nothing read from a file is
// trusted further than this checks.
// Reads this program's format and every earlier one.
Expected<RunRecord> RecordFromJson(const QByteArray& json);

}  // namespace kovit::record
