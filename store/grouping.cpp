/*
 * Gives each grouping its name and the SQL text that keys a row by it: a whole run, one side of a
 * run, or a unit by its first attempt. The jig, lot and revision columns are coalesced to the
 * empty text, so rows without one share a group instead of having a NULL key.
 */
#include "store/grouping.h"

#include "store/units.h"

namespace kovit::store {

const char* Name(YieldBy by) {
  switch (by) {
    case YieldBy::kStation:
      return "station";
    case YieldBy::kJig:
      return "jig";
    case YieldBy::kLot:
      return "lot";
    case YieldBy::kRevision:
      return "revision";
    case YieldBy::kOperator:
      return "operator";
  }
  return "station";
}

std::optional<YieldBy> YieldByNamed(const QString& name) {
  // Goes through Name itself, so the two directions cannot drift apart; an unknown word gives
  // none.
  for (const YieldBy by :
       {YieldBy::kStation, YieldBy::kJig, YieldBy::kLot, YieldBy::kRevision, YieldBy::kOperator}) {
    if (name == Name(by)) return by;
  }
  return std::nullopt;
}

QString GroupOfRun(YieldBy by, const QString& alias) {
  const QString r = alias.isEmpty() ? QString() : alias + ".";
  switch (by) {
    case YieldBy::kStation:
      return r + "station";
    case YieldBy::kJig:
      return "COALESCE(" + r + "jig, '')";
    case YieldBy::kLot:
      return "COALESCE(" + r + "lot, '')";
    case YieldBy::kOperator:
      return r + "operator_name";
    case YieldBy::kRevision:
      // Joining NULL with || gives NULL, so without each COALESCE one missing revision would blank
      // the whole key.
      return "'alarm ' || COALESCE(" + r + "alarm_revision, '') || ', relay ' || COALESCE(" + r +
             "relay_revision, '')";
  }
  return "''";
}

QString GroupOfSide(YieldBy by, record::Side side, const QString& alias) {
  if (by != YieldBy::kRevision) return GroupOfRun(by, alias);
  const QString name = SideName(side);
  const QString r = alias.isEmpty() ? QString() : alias + ".";
  // For a side named alarm and alias r: 'alarm ' || COALESCE(r.alarm_revision, '').
  return QString("'%1 ' || COALESCE(%2%1_revision, '')").arg(name, r);
}

QString GroupOfUnit(YieldBy by) {
  switch (by) {
    case YieldBy::kStation:
      return "first_station";
    case YieldBy::kJig:
      return "COALESCE(first_jig, '')";
    case YieldBy::kLot:
      return "COALESCE(first_lot, '')";
    case YieldBy::kOperator:
      return "first_operator_name";
    case YieldBy::kRevision:
      return "side || ' ' || COALESCE(first_revision, '')";
  }
  return "''";
}

}  // namespace kovit::store
