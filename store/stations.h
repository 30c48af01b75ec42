#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

#include "record/expected.h"

// Each station's latest run: a station that went quiet shows.
namespace kovit::store {

// A station's latest run in the store, so that one that went quiet shows.
struct StationLatest {
  QString station;
  QString jig;  // of that run
  QString started_utc;
  QString run_id;
  QString outcome;
  QString day;            // the station's local day of that run
  int runs_that_day = 0;  // every run the station made on that day
  QString started_local;  // ISO 8601 with the station's offset: which day is its today
  QString alarm_serial;
  QString relay_serial;
};

// Every station's latest run, by station.
Expected<std::vector<StationLatest>> StationsLatestOf(QSqlDatabase& database);

}  // namespace kovit::store
