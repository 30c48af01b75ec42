#pragma once

#include <QString>

#include "apps/station/tr.h"

// The station window's own words, where more than one place says them.
namespace kovit::station {

inline QString SerialRule() {
  return Tr(
      "Serial number: 1 to 64 characters, Latin letters, digits, '.', '_' and '-' only, no '.' "
      "first or last; not a Windows device name (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9)");
}

}  // namespace kovit::station
