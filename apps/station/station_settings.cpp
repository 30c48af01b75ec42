/*
 * Keeps the station's set-up in QSettings and reads it back. Load() and Save() each list the keys,
 * so a key renamed in one alone makes its setting fall back to the default at the next start.
 * Load() replaces what is absent or out of range, while Save() writes the values as they are and
 * reports whether they could be stored. Enumerations are kept by name and times as text, so stored
 * settings do not depend on the enumerators' numbers.
 */
#include "apps/station/station_settings.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

namespace kovit::station {

StationSettings StationSettings::Load(QSettings& s) {
  StationSettings settings;
  settings.alarm_port = s.value("ports/alarm").toString();
  settings.relay_port = s.value("ports/relay").toString();
  // The host's name stands in only while the key is absent; a name saved as empty stays empty.
  settings.station_name = s.value("station/name", QSysInfo::machineHostName()).toString();
  settings.operator_name = s.value("station/operator").toString();
  // A name that matches no pattern set gives the full one.
  settings.patterns = record::PatternSetNamed(s.value("test/patterns").toString().toStdString())
                          .value_or(record::PatternSet::kFull);
  settings.jig_name = s.value("station/jig").toString();
  settings.wiring_file = s.value("station/wiring").toString();
  settings.lot = s.value("units/lot").toString();
  settings.alarm_revision = s.value("units/alarm_revision").toString();
  settings.relay_revision = s.value("units/relay_revision").toString();
  settings.alarm_prefix = s.value("units/alarm_prefix").toString();
  settings.relay_prefix = s.value("units/relay_prefix").toString();
  for (const record::LimitEntry& entry : record::kLimitTable) {
    // A value out of its range keeps the default; earlier versions named two of them so.
    const QString key = QString("test/") + entry.key;
    // Two limits have an older key. It is read only when the present one is absent: 250 under
    // test/settle_limit_ms counts until Save() has written the present key, which wins from then
    // on.
    const QString older = entry.id == record::LimitId::kSettle ? "test/settle_limit_ms"
                          : entry.id == record::LimitId::kStep ? "test/step_limit_ms"
                                                               : key;
    const QVariant value = s.contains(key) ? s.value(key) : s.value(older);
    // With neither key there, the value is invalid and would convert to 0. That must not pass for
    // a setting, as 0 has a meaning of its own for the latency limit: half the settle limit.
    if (value.isValid()) SetLimit(settings.limits, entry.id, value.toLongLong());
  }
  settings.records_folder =
      s.value("records/folder",
              QDir::toNativeSeparators(
                  QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                      .filePath("kovit-records")))
          .toString();
  // The set-up dialog has no box for this path and carries it through unchanged. Qt builds the
  // default location from the application's and organisation's names, so these must be set before
  // Load() runs.
  settings.store_file =
      s.value("records/store",
              QDir::toNativeSeparators(
                  QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                      .filePath("results.sqlite")))
          .toString();
  settings.line_store = s.value("records/line_store").toString();
  settings.known_good =
      record::Named<record::KnownGood>(s.value("jig/known_good").toString().toStdString())
          .value_or(record::KnownGood::kNone);
  settings.known_good_serial = s.value("jig/known_good_serial").toString();
  settings.print_pages = s.value("records/print", false).toBool();
  settings.company = s.value("page/company").toString();
  settings.part_number = s.value("page/part_number").toString();
  // Held to the bounds of the dialog's box: 250 becomes 100 and -1 becomes 0, which means no
  // limit.
  settings.max_failed_attempts = std::clamp(
      s.value("units/max_failed_attempts", settings.max_failed_attempts).toInt(), 0, 100);
  settings.alike_fails = std::clamp(s.value("jig/alike_fails", settings.alike_fails).toInt(), 0,
                                    finish::kMostAlikeFails);
  settings.reference_required = s.value("reference/required", false).toBool();
  settings.reference_alarm = s.value("reference/alarm_serial").toString();
  settings.reference_relay = s.value("reference/relay_serial").toString();
  for (const QString& start :
       s.value("reference/shift_starts").toString().split(',', Qt::SkipEmptyParts)) {
    const QTime time = QTime::fromString(start.trimmed(), "HH:mm");
    // A time that cannot be read is dropped here, where nobody can be asked: "06:00,99:00" leaves
    // 06:00. The dialog refuses such a time instead.
    if (time.isValid()) settings.reference_schedule.shift_starts << time;
  }
  settings.reference_schedule.every_hours =
      std::clamp(s.value("reference/every_hours", 0).toInt(), 0, 168);
  return settings;
}

Done StationSettings::Save(QSettings& s) const {
  s.setValue("ports/alarm", alarm_port);
  s.setValue("ports/relay", relay_port);
  s.setValue("station/name", station_name);
  s.setValue("station/operator", operator_name);
  s.setValue("test/patterns", record::Name(patterns));
  s.setValue("station/jig", jig_name);
  s.setValue("station/wiring", wiring_file);
  s.setValue("units/lot", lot);
  s.setValue("units/alarm_revision", alarm_revision);
  s.setValue("units/relay_revision", relay_revision);
  s.setValue("units/alarm_prefix", alarm_prefix);
  s.setValue("units/relay_prefix", relay_prefix);
  for (const record::LimitEntry& entry : record::kLimitTable) {
    // Written under the present key only. A value under an older key is left where it is, but
    // Load() no longer looks at it.
    s.setValue(QString("test/") + entry.key, ValueOf(limits, entry.id));
  }
  s.setValue("records/folder", records_folder);
  s.setValue("records/store", store_file);
  s.setValue("records/line_store", line_store);
  s.setValue("jig/known_good", record::Name(known_good));
  s.setValue("jig/known_good_serial", known_good_serial);
  s.setValue("records/print", print_pages);
  s.setValue("page/company", company);
  s.setValue("page/part_number", part_number);
  s.setValue("units/max_failed_attempts", max_failed_attempts);
  s.setValue("jig/alike_fails", alike_fails);
  s.setValue("reference/required", reference_required);
  s.setValue("reference/alarm_serial", reference_alarm);
  s.setValue("reference/relay_serial", reference_relay);
  QStringList starts;
  for (const QTime& start : reference_schedule.shift_starts) starts << start.toString("HH:mm");
  // Joined into one string, which Load() splits at the commas again.
  s.setValue("reference/shift_starts", starts.join(','));
  s.setValue("reference/every_hours", reference_schedule.every_hours);
  // setValue() may only change what QSettings holds in memory, so a file that cannot be written
  // shows in status() after the sync. Asked before it, the status could still say that all is
  // well.
  s.sync();
  if (s.status() != QSettings::NoError) {
    return Error{"cannot keep the set-up in " + QDir::toNativeSeparators(s.fileName())};
  }
  return {};
}

}  // namespace kovit::station
