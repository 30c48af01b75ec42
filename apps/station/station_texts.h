#pragma once

#include <QString>

#include "apps/station/tr.h"
#include "record/patterns.h"

// The station window's own words, where more than one place says them.
namespace kovit::station {

inline QString SerialRule() {
  return Tr(
      "Serial number: 1 to 64 characters, Latin letters, digits, '.', '_' and '-' only, no '.' "
      "first or last; not a Windows device name (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9)");
}

// A pattern set by its name and length, as the set-up offers it and the window shows it.
inline QString PatternSetInWords(record::PatternSet patterns) {
  return patterns == record::PatternSet::kQuick ? Tr("quick (4 steps)") : Tr("full (18 steps)");
}

}  // namespace kovit::station
