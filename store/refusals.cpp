/*
 * Writes one refusal as one row of the refusals table, working from a list that pairs each
 * column's name with the function that reads its value.
 */
#include "store/refusals.h"

#include <QSqlQuery>
#include <QVariant>

#include "store/sql.h"

namespace kovit::store {

Done AddRefusal(QSqlDatabase& database, const Refusal& refusal) {
  // The SQL and the bound values both come from this list, so a column added here reaches both.
  static const std::vector<Column<Refusal>> columns = {
      {"serial", [](const Refusal& r) { return r.serial; }},
      {"station", [](const Refusal& r) { return r.station; }},
      {"operator_name", [](const Refusal& r) { return r.operator_name; }},
      {"at_utc", [](const Refusal& r) { return r.at.toUTC().toString(Qt::ISODateWithMs); }},
      {"failed_attempts", [](const Refusal& r) { return r.failed_attempts; }},
      {"reason", [](const Refusal& r) { return r.reason; }},
  };
  QSqlQuery insert(database);
  if (!insert.prepare(InsertInto("refusals", columns))) {
    return Failed("cannot keep the refusal of " + refusal.serial, insert);
  }
  BindRow(insert, columns, refusal);
  if (!insert.exec()) return Failed("cannot keep the refusal of " + refusal.serial, insert);
  return {};
}

}  // namespace kovit::store
