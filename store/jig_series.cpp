#include "store/jig_series.h"

#include <vector>

namespace kovit::store {

namespace {

using record::Measured;

// Each series of the jig's own: the runs in it, its module, and the runs of one module's.
struct JigSeries {
  Measured measured;
  const char* in;            // the run is in a series of this kind
  const char* module;        // the module it is the series of
  const char* same_modules;  // the runs through the modules bound as :alarm and :relay
};

const std::vector<JigSeries>& Kinds() {
  static const std::vector<JigSeries> kinds = {
      {Measured::kReference, "%1reference = 1", "%1alarm_serial || ' + ' || %1relay_serial",
       "%1alarm_serial = :alarm AND %1relay_serial = :relay"},
      {Measured::kKnownGoodAlarm, "%1reference = 0 AND %1known_good = 'alarm'", "%1alarm_serial",
       "%1alarm_serial = :alarm"},
      {Measured::kKnownGoodRelay, "%1reference = 0 AND %1known_good = 'relay'", "%1relay_serial",
       "%1relay_serial = :relay"},
  };
  return kinds;
}

QString Over(const char* sql, const QString& alias) {
  return QString(sql).arg(alias.isEmpty() ? QString() : alias + ".");
}

}  // namespace

QString MeasuredSql(const QString& alias) {
  QString sql = "CASE";
  for (const JigSeries& kind : Kinds()) {
    sql += QString(" WHEN %1 THEN '%2'").arg(Over(kind.in, alias), record::Name(kind.measured));
  }
  return sql + " END";
}

QString ModuleSql(const QString& alias) {
  QString sql = "CASE";
  for (const JigSeries& kind : Kinds()) {
    sql += QString(" WHEN %1 THEN %2").arg(Over(kind.in, alias), Over(kind.module, alias));
  }
  return sql + " END";
}

std::optional<QString> SeriesRunsSql(Measured measured, const QString& alias) {
  for (const JigSeries& kind : Kinds()) {
    if (kind.measured != measured) continue;
    return Over(kind.in, alias) + " AND " + Over(kind.same_modules, alias);
  }
  return std::nullopt;
}

}  // namespace kovit::store
