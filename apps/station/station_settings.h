#pragma once

#include <QSettings>
#include <QString>

#include "apps/station/reference_schedule.h"
#include "finish/jig_standing.h"
#include "record/expected.h"
#include "record/run_record.h"

namespace kovit::station {

// What the station is set up with once and then remembers: its ports, name, jig and its
// wiring, operator, pattern set and limits, where the records go, where its store is, a known-good
// unit if one sits on the jig, and whether each page is printed.
struct StationSettings {
  QString alarm_port;
  QString relay_port;
  QString station_name;
  QString jig_name;
  QString wiring_file;  // none: each relay drives its own input
  QString operator_name;
  // What the units in hand are traced by: the lot or work order, the modules' revisions.
  QString lot;
  QString alarm_revision;
  QString relay_revision;
  // How each side's serial numbers begin, where the line's do (none: any serial).
  QString alarm_prefix;
  QString relay_prefix;
  record::PatternSet patterns = record::PatternSet::kFull;
  record::Limits limits;
  QString records_folder;  // default: the user's documents, kovit-records
  QString store_file;      // default: the user's data folder on the local disk
  // The line's store (postgresql://…) that the runs kept in a SQLite store_file are forwarded
  // to; none: the runs stay at the station.
  QString line_store;
  record::KnownGood known_good = record::KnownGood::kNone;
  QString known_good_serial;
  bool print_pages = false;
  // Printed above every page: the company and the part number (either may be empty).
  QString company;
  QString part_number;
  // A unit that failed this many times is refused and goes to repair (0: never refused).
  int max_failed_attempts = 3;
  // FAILs in a row on different units, naming one fault on one channel, that hold the jig
  // (0: never).
  int alike_fails = finish::kDefaultAlikeFails;
  // The station's reference pair, which must pass when its schedule says so before units
  // are tested; none asked for when `reference_required` is off.
  bool reference_required = false;
  QString reference_alarm;
  QString reference_relay;
  ReferenceSchedule reference_schedule;

  // Read from `settings`, with the defaults where nothing was stored yet.
  static StationSettings Load(QSettings& settings);
  Done Save(QSettings& settings) const;
};

}  // namespace kovit::station
