/*
 * Reads the station's settings from a QSettings store and writes them back under the same keys.
 * Load fills in defaults for missing keys and forces the three test limits into their ranges; Save
 * stores the fields as they stand. A key or word changed on one side must be changed on the other.
 */
#include "station/station_settings.h"

#include <QDir>
#include <QStandardPaths>

namespace kovit::station {

StationSettings StationSettings::Load(QSettings& s) {
  StationSettings settings;
  settings.alarm_port = s.value("ports/alarm").toString();
  settings.relay_port = s.value("ports/relay").toString();
  settings.station_name = s.value("station/name", QSysInfo::machineHostName()).toString();
  settings.operator_name = s.value("station/operator").toString();
  // Only the exact word quick selects the quick set, so production::Name has to give that word in
  // Save for the choice to be found again.
  settings.patterns = s.value("test/patterns", "full").toString() == "quick"
                          ? production::PatternSet::kQuick
                          : production::PatternSet::kFull;
  const production::Limits defaults;
  // A stored 99999 becomes 10000. Text that is no number reads as 0 and so becomes 1, not the
  // default, which serves only a missing key.
  settings.limits.settle = std::chrono::milliseconds(std::clamp(
      s.value("test/settle_limit_ms", qint64(defaults.settle.count())).toLongLong(), 1LL, 10000LL));
  settings.limits.confirm_reads =
      std::clamp(s.value("test/confirm_reads", defaults.confirm_reads).toInt(), 1, 100);
  settings.limits.step = std::chrono::milliseconds(std::clamp(
      s.value("test/step_limit_ms", qint64(defaults.step.count())).toLongLong(), 10LL, 60000LL));
  settings.records_folder =
      s.value("records/folder",
              QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                  .filePath("kovit-records"))
          .toString();
  settings.store_file =
      s.value("records/store",
              QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                  .filePath("results.sqlite"))
          .toString();
  const QString side = s.value("jig/known_good").toString();
  // A missing key or any word but these two means no known-good module.
  settings.known_good = side == "alarm"   ? production::KnownGood::kAlarm
                        : side == "relay" ? production::KnownGood::kRelay
                                          : production::KnownGood::kNone;
  settings.known_good_serial = s.value("jig/known_good_serial").toString();
  settings.print_pages = s.value("records/print", false).toBool();
  return settings;
}

void StationSettings::Save(QSettings& s) const {
  s.setValue("ports/alarm", alarm_port);
  s.setValue("ports/relay", relay_port);
  s.setValue("station/name", station_name);
  s.setValue("station/operator", operator_name);
  s.setValue("test/patterns", production::Name(patterns));
  // The cast gives QVariant an exact type: the count may be a plain long, for which its
  // constructors are ambiguous.
  s.setValue("test/settle_limit_ms", qint64(limits.settle.count()));
  s.setValue("test/confirm_reads", limits.confirm_reads);
  s.setValue("test/step_limit_ms", qint64(limits.step.count()));
  s.setValue("records/folder", records_folder);
  s.setValue("records/store", store_file);
  s.setValue("jig/known_good", production::Name(known_good));
  s.setValue("jig/known_good_serial", known_good_serial);
  s.setValue("records/print", print_pages);
  // Writes the changes out now instead of leaving them to QSettings' own later moment.
  s.sync();
}

}  // namespace kovit::station
