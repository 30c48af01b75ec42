/*
 * Turns the rows a station records about its jig into JSON entries for the queue, and turns such
 * entries back into rows of a store. Each JsonOf writes the keys that the matching Add function
 * reads, so a key renamed on one side must be renamed on the other, and an entry queued under the
 * old key would then be refused. AddQueuedJigRecord picks the reader by the entry's kind. The
 * reader takes its fields through Fields, asks once whether they could all be read, and only then
 * calls the function that adds the row.
 */
#include "store/jig_records.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <optional>

#include "record/measured.h"
#include "store/units.h"

namespace kovit::store {

namespace {

QByteArray Compact(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The fields of one entry's JSON, read as its row's columns: a field missing or of another
// type makes the entry unreadable, never a row with a default in it.
class Fields {
 public:
  // A body that does not parse gives a null document, which is not an object: ok_ starts false and
  // object_ is empty. The reads after it still run and return defaults. From here on ok_ can only
  // turn false.
  explicit Fields(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    ok_ = document.isObject();
    object_ = document.object();
  }

  // An empty string passes; a missing key, a null or another type refuses the entry. The reader
  // can go on after a bad field, because the verdict waits in ok_ until Read is asked.
  QString Text(const char* name) {
    const QJsonValue value = object_.value(QLatin1String(name));
    if (!value.isString()) ok_ = false;
    return value.toString();
  }
  double Number(const char* name) {
    const QJsonValue value = object_.value(QLatin1String(name));
    if (!value.isDouble()) ok_ = false;
    return value.toDouble();
  }
  int Whole(const char* name) { return static_cast<int>(Number(name)); }
  // The value passes through a double, which holds whole numbers exactly up to 2^53.
  qint64 Long(const char* name) { return static_cast<qint64>(Number(name)); }

  // Why the entry cannot be read, when it cannot.
  Done Read(QueuedKind kind) const {
    if (ok_) return {};
    return Error{QString("its %1 cannot be read: not the JSON of one").arg(Name(kind)),
                 kUnreadableEntry};
  }
  // For a value of the right JSON type that the row still cannot take, such as a kind with no
  // known name. A good field read later does not undo it.
  void Refuse() { ok_ = false; }

 private:
  QJsonObject object_;
  bool ok_ = false;
};

Done AddMark(QSqlDatabase& database, const QByteArray& body) {
  Fields f(body);
  JigMark mark;
  mark.id = f.Text("id");
  mark.jig = f.Text("jig");
  const QString kind = f.Text("kind");
  if (kind == Name(JigMarkKind::kJigServiced)) {
    mark.kind = JigMarkKind::kJigServiced;
  } else if (kind == Name(JigMarkKind::kModuleReplaced)) {
    mark.kind = JigMarkKind::kModuleReplaced;
  } else {
    // Without this an unknown kind would leave the mark with whatever kind it was made with, and
    // it would be added as such.
    f.Refuse();
  }
  mark.module = f.Text("module");
  mark.station = f.Text("station");
  mark.at_utc = f.Text("at_utc");
  // Text accepts an empty string, so the id is checked apart: a mark is known by it, and two
  // without one could not be told apart.
  if (mark.id.isEmpty()) f.Refuse();
  // Has to come before the database is touched: up to here a bad field has only left a default in
  // `mark`, and this return keeps that default out of the store.
  if (const Done read = f.Read(QueuedKind::kJigMark); !read) return read;
  return AddJigMark(database, mark);
}

Done AddWarning(QSqlDatabase& database, const QByteArray& body) {
  Fields f(body);
  JigWarningRow w;
  w.run_id = f.Text("run_id");
  w.channel = f.Whole("channel");
  w.jig = f.Text("jig");
  // A missing field arrives here as empty text. Whether or not that names anything, Text has
  // refused the entry already.
  if (const auto measured = record::Named<record::Measured>(f.Text("measured").toStdString())) {
    w.measured = *measured;
  } else {
    f.Refuse();
  }
  w.module = f.Text("module");
  w.rule = f.Text("rule");
  w.centre_ms = f.Number("centre_ms");
  w.sigma_ms = f.Number("sigma_ms");
  w.median_ms = f.Number("median_ms");
  w.threshold_ms = f.Number("threshold_ms");
  w.module_operations = f.Long("module_operations");
  w.jig_operations = f.Long("jig_operations");
  if (const Done read = f.Read(QueuedKind::kJigWarning); !read) return read;
  return KeepJigWarnings(database, {w});
}

Done AddHold(QSqlDatabase& database, const QByteArray& body) {
  Fields f(body);
  JigHold hold;
  hold.id = f.Text("id");
  hold.jig = f.Text("jig");
  if (const auto kind = HoldKindNamed(f.Text("kind"))) {
    hold.kind = *kind;
  } else {
    f.Refuse();
  }
  hold.run_id = f.Text("run_id");
  hold.channel = f.Whole("channel");
  // A hold for FAILs alike measured nothing of the jig's: none.
  if (const QString measured = f.Text("measured"); !measured.isEmpty()) {
    hold.measured = record::Named<record::Measured>(measured.toStdString());
    // A name that is present but unknown is refused. Only the empty text leaves `measured` unset,
    // and if it is empty because the key was missing, Text has refused the entry.
    if (!hold.measured) f.Refuse();
  }
  hold.module = f.Text("module");
  hold.fault_kind = f.Text("fault_kind");
  hold.fails = f.Whole("fails");
  hold.station = f.Text("station");
  hold.at_utc = f.Text("at_utc");
  if (const Done read = f.Read(QueuedKind::kJigHold); !read) return read;
  // Its suspect FAILs follow it in the queue, each an entry of its own.
  return KeepHold(database, hold, {});
}

Done AddSuspect(QSqlDatabase& database, const QByteArray& body) {
  Fields f(body);
  SuspectFail suspect;
  suspect.run_id = f.Text("run_id");
  const QString side = f.Text("side");
  if (side == SideName(record::Side::kAlarm)) {
    suspect.side = record::Side::kAlarm;
  } else if (side == SideName(record::Side::kRelay)) {
    suspect.side = record::Side::kRelay;
  } else {
    // The side is part of the id a suspect FAIL has in the queue, so one that is neither alarm nor
    // relay is refused, not defaulted.
    f.Refuse();
  }
  suspect.serial = f.Text("serial");
  suspect.hold_id = f.Text("hold_id");
  if (const Done read = f.Read(QueuedKind::kSuspectFail); !read) return read;
  return AddSuspectFail(database, suspect);
}

Done AddReleaseFrom(QSqlDatabase& database, const QByteArray& body) {
  Fields f(body);
  JigRelease release;
  release.id = f.Text("id");
  release.jig = f.Text("jig");
  release.operator_name = f.Text("operator_name");
  release.reason = f.Text("reason");
  release.station = f.Text("station");
  release.at_utc = f.Text("at_utc");
  if (const Done read = f.Read(QueuedKind::kJigRelease); !read) return read;
  return AddRelease(database, release);
}

}  // namespace

QByteArray JsonOf(const JigMark& mark) {
  return Compact({{"id", mark.id},
                  {"jig", mark.jig},
                  {"kind", Name(mark.kind)},
                  {"module", mark.module},
                  {"station", mark.station},
                  {"at_utc", mark.at_utc}});
}

QByteArray JsonOf(const JigWarningRow& w) {
  return Compact({{"run_id", w.run_id},
                  {"channel", w.channel},
                  {"jig", w.jig},
                  {"measured", record::Name(w.measured)},
                  {"module", w.module},
                  {"rule", w.rule},
                  {"centre_ms", w.centre_ms},
                  {"sigma_ms", w.sigma_ms},
                  {"median_ms", w.median_ms},
                  {"threshold_ms", w.threshold_ms},
                  {"module_operations", w.module_operations},
                  {"jig_operations", w.jig_operations}});
}

// A hold that measured nothing writes `measured` as empty text and does not leave the key out:
// AddHold refuses an entry without the key, but reads the empty text back as none.
QByteArray JsonOf(const JigHold& hold) {
  return Compact({{"id", hold.id},
                  {"jig", hold.jig},
                  {"kind", Name(hold.kind)},
                  {"run_id", hold.run_id},
                  {"channel", hold.channel},
                  {"measured", hold.measured ? record::Name(*hold.measured) : ""},
                  {"module", hold.module},
                  {"fault_kind", hold.fault_kind},
                  {"fails", hold.fails},
                  {"station", hold.station},
                  {"at_utc", hold.at_utc}});
}

QByteArray JsonOf(const SuspectFail& suspect) {
  return Compact({{"run_id", suspect.run_id},
                  {"side", SideName(suspect.side)},
                  {"serial", suspect.serial},
                  {"hold_id", suspect.hold_id}});
}

QByteArray JsonOf(const JigRelease& release) {
  return Compact({{"id", release.id},
                  {"jig", release.jig},
                  {"operator_name", release.operator_name},
                  {"reason", release.reason},
                  {"station", release.station},
                  {"at_utc", release.at_utc}});
}

// A run that warns on channels 5 and 6 gives two ids, "RUN/5" and "RUN/6", so neither entry stands
// in for the other.
QString QueuedIdOf(const JigWarningRow& warning) {
  return QString("%1/%2").arg(warning.run_id).arg(warning.channel);
}

QString QueuedIdOf(const SuspectFail& suspect) {
  return QString("%1/%2").arg(suspect.run_id, SideName(suspect.side));
}

// The switch has no default label, so a compiler that warns of unhandled enumerators points here
// when a kind is added. Until it has a case, such a kind ends in the error below.
Done AddQueuedJigRecord(QSqlDatabase& database, QueuedKind kind, const QByteArray& body) {
  switch (kind) {
    case QueuedKind::kJigMark:
      return AddMark(database, body);
    case QueuedKind::kJigWarning:
      return AddWarning(database, body);
    case QueuedKind::kJigHold:
      return AddHold(database, body);
    case QueuedKind::kSuspectFail:
      return AddSuspect(database, body);
    case QueuedKind::kJigRelease:
      return AddReleaseFrom(database, body);
    case QueuedKind::kRun:
      break;
  }
  // A run gets the same code as a body that cannot be read, so a caller that sets entries aside by
  // that code does so with this one too.
  return Error{"a run is not one of the jig's records", kUnreadableEntry};
}

}  // namespace kovit::store
