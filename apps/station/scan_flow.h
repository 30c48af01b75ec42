#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "apps/station/station_settings.h"
#include "finish/jig_standing.h"
#include "record/attempts.h"
#include "record/expected.h"
#include "store/results_store.h"

namespace kovit::station {

// What the station does with each serial number scanned, with no window: which module's
// serial it asks for next, whether its jig is held, whether its reference pair must pass
// first, which earlier
// attempts a unit has and whether it may be tested again or goes to repair, and which side
// a known-good module on the jig takes. The window shows what it answers.
class ScanFlow {
 public:
  // A unit's runs, newest first, as the store lists them.
  using History = std::function<Expected<std::vector<store::RunSummary>>(const QString& serial)>;
  // A unit's failed attempts as the store's units table counts them (ResultsStore::Unit).
  using FailedAttempts = std::function<Expected<int>(const QString& serial, record::Side side)>;

  ScanFlow(StationSettings settings, std::optional<QDateTime> last_reference_pass);

  // What a scan comes to.
  enum class Verdict {
    kBadSerial,       // not a serial number: asked for again
    kWrongSide,       // not how the side asked for begins its serials (`wanted`: the prefix)
    kSameModule,      // the module scanned already for the other side, or the known-good one
    kJigHeld,         // the jig is held: no unit is tested on it (`wanted`: the reference
                      // module, where a passing reference pair frees it)
    kReferenceFirst,  // the reference pair is due and this is not its module
    kWhileRunning,    // scanned during a run: the next unit is not on the jig yet
    kToRepair,        // failed too often: refused, the pair asked for again
    kAskRelay,        // the alarm module's serial taken: the relay module's next
    kStart,           // the pair is complete: its run starts
  };
  struct Answer {
    Verdict verdict = Verdict::kBadSerial;
    QString serial;  // the one scanned
    QString wanted;  // kReferenceFirst: the reference module's serial
    int failed = 0;  // kToRepair: its failed attempts
    // kStart: the pair to run.
    QString alarm_serial;
    QString relay_serial;
    bool reference = false;
  };
  Answer Scanned(const QString& serial, bool running, const QDateTime& now, const History& history,
                 const FailedAttempts& failed_attempts);

  // Which module's serial is asked for.
  record::Side Asked() const { return asked_; }
  // The reference pair is due: by its schedule, after a mark or a release of the jig that no
  // passing reference run has followed, or while a row of alike FAILs holds the jig.
  bool ReferenceDue(const QDateTime& now) const;
  // The jig's standing in the store, as the window last read it: every scan is judged by it.
  void JigIs(finish::JigStanding standing) { standing_ = std::move(standing); }
  const finish::JigStanding& Jig() const { return standing_; }
  // Back to the pair's first serial: after a run or a refusal.
  void AskFirst();
  void ReferencePassed(const QDateTime& at) { last_reference_pass_ = at; }
  // The earlier attempts of the pair being scanned, a line for each module that has any.
  const QStringList& Attempts() const { return attempts_; }

 private:
  // Adds the unit's attempts to Attempts(); its failed attempts, or none when the store did
  // not answer (the unit is tested: the store's silence is no verdict on it).
  int FailedAttemptsOf(const QString& serial, const History& history,
                       const FailedAttempts& failed_attempts);

  StationSettings settings_;
  std::optional<QDateTime> last_reference_pass_;
  finish::JigStanding standing_;
  record::Side asked_ = record::Side::kAlarm;
  QString alarm_serial_;
  QStringList attempts_;
};

}  // namespace kovit::station
