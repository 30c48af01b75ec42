#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

#include "record/attempts.h"
#include "record/expected.h"
#include "record/measured.h"
#include "store/outbox.h"

namespace kovit::store {

// Why a jig was held: a drift warning in force after a run of its known-good module or
// reference pair, or FAILs in a row on different units that name one fault on one channel.
enum class HoldKind { kWarning, kAlikeFails };
const char* Name(HoldKind kind);  // "warning", "alike fails"
std::optional<HoldKind> HoldKindNamed(const QString& name);

// A row of jig_holds: a jig stopped after a run, kept with that run. Never changed; what
// frees it is a row of its own (a mark, a release, a passing reference run).
struct JigHold {
  QString id;  // a UUID, the hold's own
  QString jig;
  HoldKind kind = HoldKind::kWarning;
  QString run_id;  // the run after which the jig was held
  int channel = 0;
  // kWarning: what drifted, as jig_warnings names it ("known-good relay", "reference") and
  // the module or pair. kAlikeFails: the fault kind the FAILs share (record::Name) and how
  // many FAILs there were.
  std::optional<record::Measured> measured;
  QString module;
  QString fault_kind;
  int fails = 0;
  QString station;
  QString at_utc;  // as the runs' started_utc is written, so that the two compare as text

  bool operator==(const JigHold&) const = default;
};

// A row of jig_releases: an engineer let a held jig test units again, and said why.
struct JigRelease {
  QString id;
  QString jig;
  QString operator_name;
  QString reason;
  QString station;
  QString at_utc;

  bool operator==(const JigRelease&) const = default;
};

// A unit whose FAIL was measured on a jig that was failing: to be tested again once the jig
// is checked, not scrapped. The run's own rows stay as the run measured them.
struct SuspectFail {
  QString run_id;
  record::Side side = record::Side::kAlarm;
  QString serial;
  QString hold_id;

  bool operator==(const SuspectFail&) const = default;
};

// What the store holds of a jig that its standing is worked out from: the latest of each
// kind of row, the times as the runs' started_utc is written; empty when there is none.
struct JigFacts {
  std::optional<JigHold> latest_hold;
  QString latest_release_utc;
  QString latest_mark_utc;
  QString latest_reference_pass_utc;  // the start of the latest passing reference run

  bool operator==(const JigFacts&) const = default;
};
Expected<JigFacts> JigFactsOf(QSqlDatabase& database, const QString& jig);

// A hold and the FAILs it names suspect, in one transaction: both, or neither. A hold there
// already (by its id), and a FAIL named suspect already, are left as they are. With kQueue
// the hold and each FAIL it newly names are queued for the line's store in that transaction.
Done KeepHold(QSqlDatabase& database, const JigHold& hold, const std::vector<SuspectFail>& suspects,
              ForLine for_line = ForLine::kNo);
// A FAIL named suspect, as the line's store takes one forwarded on its own; left as it is
// when it is named already.
Done AddSuspectFail(QSqlDatabase& database, const SuspectFail& suspect);
// A release there already (by its id) is left as it is.
Done AddRelease(QSqlDatabase& database, const JigRelease& release, ForLine for_line = ForLine::kNo);

// An attempt on a jig as the rule of alike FAILs reads it: its units and its faults.
struct JigAttempt {
  QString run_id;
  record::Outcome outcome = record::Outcome::kPass;
  struct Unit {
    record::Side side;
    QString serial;
    bool operator==(const Unit&) const = default;
  };
  std::vector<Unit> units;  // the modules the run was an attempt at
  struct FaultAt {
    QString kind;  // record::Name of the kind
    int channel = 0;
    bool operator==(const FaultAt&) const = default;
  };
  std::vector<FaultAt> faults;  // a bridge or a swap on both of its channels

  bool operator==(const JigAttempt&) const = default;
};
// The jig's latest attempts that measured the modules (PASS or FAIL), newest first: at most
// `count`, started after `after` (a time as started_utc is written; empty for any), up to and
// including the run `up_to`.
Expected<std::vector<JigAttempt>> LatestAttemptsOn(QSqlDatabase& database, const QString& jig,
                                                   const QString& after, const QString& up_to,
                                                   int count);
// The jig's FAIL attempts from the start of run `from` up to and including run `up_to` with
// a fault on `channel`, oldest first.
Expected<std::vector<JigAttempt>> FailsOnChannel(QSqlDatabase& database, const QString& jig,
                                                 int channel, const QString& from,
                                                 const QString& up_to);

// How many of a unit's FAILed attempts are suspect: what the repair limit leaves out.
Expected<int> SuspectFailsOf(QSqlDatabase& database, const QString& serial, record::Side side);
// Whether a run's FAIL was named suspect, for either of its units.
Expected<bool> IsSuspect(QSqlDatabase& database, const QString& run_id);

// A suspect unit not tested again since: its latest attempt is the suspect FAIL.
struct SuspectToRetest {
  QString serial;
  record::Side side = record::Side::kAlarm;
  QString run_id;
  QString started_local;
  QString station;
  QString jig;
  JigHold hold;  // the hold that named it

  bool operator==(const SuspectToRetest&) const = default;
};
// Oldest first.
Expected<std::vector<SuspectToRetest>> SuspectsToRetest(QSqlDatabase& database);

}  // namespace kovit::store
