// What each scan comes to, as a table: the pair asked for, the known-good side, the
// reference pair, a scan during a run, and the repair limit over a unit's earlier runs, which
// go into a real store (a SQLite file) that counts them in its units table.
#include "apps/station/scan_flow.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <map>

#include "tests/store/sample_runs.h"

namespace kovit::station {
namespace {

using record::KnownGood;
using record::Outcome;
using Verdict = ScanFlow::Verdict;

// A run as the store sums it up. The outcome goes in twice, as text in `outcome` and as a value in
// `facts`, both from the one argument, so the two cannot disagree. By default the run is a unit's
// own attempt: no known-good side, not a reference run, and one that wrote to the ports. A row
// names only what differs from that.
store::RunSummary Summary(const char* alarm, const char* relay, Outcome outcome,
                          KnownGood known_good = KnownGood::kNone, bool reference = false,
                          bool wrote_to_ports = true) {
  store::RunSummary run;
  run.alarm_serial = alarm;
  run.relay_serial = relay;
  run.outcome = QString::fromStdString(std::string(record::Name(outcome)));
  run.started_local = "2026-12-14T10:00:00.000+03:00";
  run.facts = {known_good, reference, outcome, wrote_to_ports};
  return run;
}

// Each row gets a flow and a store of its own, puts its earlier runs into the store, plays its
// scans in order and judges the last answer. The answers before the last are overwritten unread,
// so a row that needs an early scan judged has to end there.
TEST(ScanFlow, EachScanComesToWhatTheSetUpAndTheUnitsHistorySay) {
  // The runs are copies of one summary, the same time included. That does no harm here, as the
  // loop that stores them gives each its own id and start time and takes only the serials and the
  // facts from the summary.
  const auto fails = [](const char* alarm, const char* relay, int times,
                        KnownGood known_good = KnownGood::kNone, bool reference = false) {
    return std::vector<store::RunSummary>(
        times, Summary(alarm, relay, Outcome::kFail, known_good, reference));
  };
  // The last three members have defaults that fit a scan which starts nothing: no pair and no
  // count. So a row that expects kAskRelay or kWhileRunning can end at its verdict, and the checks
  // still hold the answer to empty serials and zero failures.
  const struct {
    const char* name;
    KnownGood known_good;
    int max_failed;
    bool reference_due;
    std::map<QString, std::vector<store::RunSummary>> history;
    std::vector<const char*> scans;  // the last one is judged
    // Holds for the last scan only. The scans before it are taken with the station idle, so a row
    // can have the alarm module accepted first and only the relay module's scan fall into a run.
    bool running;
    Verdict verdict;
    const char* alarm = "";
    const char* relay = "";
    int failed = 0;
  } cases[] = {
      {"alarm, then relay", KnownGood::kNone, 3, false, {}, {"KV1-1"}, false, Verdict::kAskRelay},
      {"a pair starts",
       KnownGood::kNone,
       3,
       false,
       {},
       {"KV1-1", "KV2-1"},
       false,
       Verdict::kStart,
       "KV1-1",
       "KV2-1"},
      {"known-good relay: one scan",
       KnownGood::kRelay,
       3,
       false,
       {},
       {"KV1-1"},
       false,
       Verdict::kStart,
       "KV1-1",
       "GOLDEN-1"},
      {"known-good alarm: the relay's scan",
       KnownGood::kAlarm,
       3,
       false,
       {},
       {"KV2-1"},
       false,
       Verdict::kStart,
       "GOLDEN-1",
       "KV2-1"},
      {"not a serial", KnownGood::kNone, 3, false, {}, {"a/b"}, false, Verdict::kBadSerial},
      {"scanned during a run",
       KnownGood::kNone,
       3,
       false,
       {},
       {"KV1-1"},
       true,
       Verdict::kWhileRunning},
      {"the pair's second scanned during a run",
       KnownGood::kNone,
       3,
       false,
       {},
       {"KV1-1", "KV2-1"},
       true,
       Verdict::kWhileRunning},
      {"failed too often",
       KnownGood::kNone,
       3,
       false,
       {{"KV1-1", fails("KV1-1", "KV2-9", 3)}},
       {"KV1-1"},
       false,
       Verdict::kToRepair,
       "",
       "",
       3},
      {"the relay module failed too often",
       KnownGood::kNone,
       3,
       false,
       {{"KV2-1", fails("KV1-8", "KV2-1", 3)}},
       {"KV1-1", "KV2-1"},
       false,
       Verdict::kToRepair,
       "",
       "",
       3},
      {"one failure short",
       KnownGood::kNone,
       3,
       false,
       {{"KV1-1", fails("KV1-1", "KV2-9", 2)}},
       {"KV1-1"},
       false,
       Verdict::kAskRelay},
      {"no limit",
       KnownGood::kNone,
       0,
       false,
       {{"KV1-1", fails("KV1-1", "KV2-9", 9)}},
       {"KV1-1"},
       false,
       Verdict::kAskRelay},
      // The known-good module failed with every faulty unit it sat beside: none of it was
      // its own attempt, once it is tested itself.
      {"failures as the known-good side",
       KnownGood::kNone,
       3,
       false,
       {{"GOLDEN-1", fails("KV1-7", "GOLDEN-1", 3, KnownGood::kRelay)}},
       {"KV1-1", "GOLDEN-1"},
       false,
       Verdict::kStart,
       "KV1-1",
       "GOLDEN-1"},
      {"failures in reference runs",
       KnownGood::kNone,
       3,
       false,
       {{"KV1-1", fails("KV1-1", "KV2-1", 3, KnownGood::kNone, true)}},
       {"KV1-1"},
       false,
       Verdict::kAskRelay},
      {"errors and aborted runs are no failures",
       KnownGood::kNone,
       3,
       false,
       {{"KV1-1",
         {Summary("KV1-1", "KV2-1", Outcome::kError), Summary("KV1-1", "KV2-1", Outcome::kAborted),
          Summary("KV1-1", "KV2-1", Outcome::kFail, KnownGood::kNone, false, false),
          Summary("KV1-1", "KV2-1", Outcome::kFail), Summary("KV1-1", "KV2-1", Outcome::kFail)}}},
       {"KV1-1"},
       false,
       Verdict::kAskRelay},
      {"the reference pair is due",
       KnownGood::kNone,
       3,
       true,
       {},
       {"KV1-1"},
       false,
       Verdict::kReferenceFirst},
      {"the reference pair, however often it failed",
       KnownGood::kNone,
       3,
       true,
       {{"REF-A", fails("REF-A", "REF-R", 5)}},
       {"REF-A", "REF-R"},
       false,
       Verdict::kStart,
       "REF-A",
       "REF-R"},
  };
  // A fixed time, used for the scans and as the time of the reference pair's last pass, so that
  // pass is of age zero and the result does not hang on the clock of the machine.
  const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StationSettings settings;
    settings.known_good = c.known_good;
    // Set in every row, even where no side is known-good. With KnownGood::kNone the serial has no
    // special standing: GOLDEN-1 can then be scanned as an ordinary relay module and be started
    // with KV1-1.
    settings.known_good_serial = "GOLDEN-1";
    // The limit is reached when the count equals it: with 3, three failures send the unit to
    // repair and two do not. Zero switches the limit off, so nine failures still lead to the
    // relay's scan.
    settings.max_failed_attempts = c.max_failed;
    settings.reference_required = true;
    settings.reference_alarm = "REF-A";
    settings.reference_relay = "REF-R";
    // The reference pair is required in every row; what makes it due is the lack of a pass. With
    // no time given it has never passed and comes first, with `now` it has just passed and units
    // may be scanned.
    ScanFlow flow(settings, c.reference_due ? std::nullopt : std::optional<QDateTime>(now));
    // A new folder for each row, so no row counts another's failures. It is declared before the
    // store and so destroyed after it: the store goes first, then the files under it.
    QTemporaryDir folder;
    auto opened = store::ResultsStore::Open(folder.filePath("results.sqlite"),
                                            store::ResultsStore::Mode::kCreate);
    ASSERT_TRUE(opened) << opened.error().text.toStdString();
    store::ResultsStore& results = **opened;
    // Runs on through all of a row's history and gives each run an id and a time of its own. The
    // first is run-1, started at 10:00 less 3600 s plus 60 s, which is 09:01; the ninth starts at
    // 09:09, still before the scan.
    int minute = 0;
    for (const auto& [serial, runs] : c.history) {
      for (const store::RunSummary& summary : runs) {
        ++minute;
        auto run =
            testing::SampleRun(QString("run-%1").arg(minute), summary.alarm_serial.toStdString(),
                               summary.relay_serial.toStdString(), summary.facts.outcome,
                               now.addSecs(-3600 + 60 * minute));
        // These facts decide whether a FAIL counts against the unit, so they must be set before
        // the run is added. In the row of errors and aborted runs, five runs are stored, one FAIL
        // never wrote to the ports, and two FAILs are left: one short of the limit of three.
        run.known_good = summary.facts.known_good;
        run.reference = summary.facts.reference;
        run.result.wrote_to_ports = summary.facts.wrote_to_ports;
        ASSERT_TRUE(results.Add(run, ""));
      }
    }
    const ScanFlow::History history = [&](const QString& serial) {
      return results.History(serial);
    };
    // Keeps two cases apart: a store that fails to answer hands its error on, while a unit without
    // a row has no runs yet and counts as zero failures. The return type is written out because
    // the branches return an error and a number, from which none could be deduced.
    const ScanFlow::FailedAttempts failed = [&](const QString& serial,
                                                record::Side side) -> Expected<int> {
      const auto row = results.Unit(serial, side);
      if (!row) return row.error();
      return *row ? (*row)->fail_attempts : 0;
    };
    ScanFlow::Answer answer;
    for (std::size_t i = 0; i < c.scans.size(); ++i) {
      const bool last = i + 1 == c.scans.size();
      answer = flow.Scanned(c.scans[i], last && c.running, now, history, failed);
    }
    EXPECT_EQ(answer.verdict, c.verdict);
    // The serial scanned comes back whatever the verdict, also for one that is refused, such as
    // a/b.
    EXPECT_EQ(answer.serial, c.scans.back());
    EXPECT_EQ(answer.alarm_serial, c.alarm);
    EXPECT_EQ(answer.relay_serial, c.relay);
    // The count is given only along with kToRepair. A unit with two failures of three allowed, or
    // nine with no limit, is answered with zero here.
    EXPECT_EQ(answer.failed, c.failed);
    // Not every start is a reference run: an ordinary pair starts with the flag off, and a unit
    // turned away because the reference pair is due has it off too.
    EXPECT_EQ(answer.reference, c.verdict == Verdict::kStart && c.reference_due);
  }
}

// The jig's standing judges every scan: a held jig takes no unit; one held for alike FAILs
// takes its reference pair, whose pass frees it; after a mark or a release the reference pair
// is due first, where the station has one.
TEST(ScanFlow, AHeldJigTakesNoUnitAndItsReferencePairOnlyWhereThatFreesIt) {
  using store::HoldKind;
  const struct {
    const char* name;
    std::optional<HoldKind> hold;
    bool reference_due;  // after a mark or a release
    bool has_reference;
    std::vector<const char*> scans;  // the last one is judged
    Verdict verdict;
    // The serial the flow wanted at the scan judged, not the one it wants next: after REF-A it is
    // still REF-A, and after REF-R it is REF-R. Empty where no reference module would help, as
    // under a warning.
    const char* wanted = "";
  } cases[] = {
      {"a warning holds: a unit", HoldKind::kWarning, false, true, {"KV1-1"}, Verdict::kJigHeld},
      {"a warning holds: the reference pair does not free it",
       HoldKind::kWarning,
       false,
       true,
       {"REF-A"},
       Verdict::kJigHeld},
      {"alike FAILs hold: a unit",
       HoldKind::kAlikeFails,
       false,
       true,
       {"KV1-1"},
       Verdict::kJigHeld,
       "REF-A"},
      {"alike FAILs hold: the reference alarm module",
       HoldKind::kAlikeFails,
       false,
       true,
       {"REF-A"},
       Verdict::kAskRelay,
       "REF-A"},
      {"alike FAILs hold: the reference pair runs",
       HoldKind::kAlikeFails,
       false,
       true,
       {"REF-A", "REF-R"},
       Verdict::kStart,
       "REF-R"},
      {"alike FAILs hold, no reference pair set up",
       HoldKind::kAlikeFails,
       false,
       false,
       {"REF-A"},
       Verdict::kJigHeld},
      {"released: the reference pair first",
       std::nullopt,
       true,
       true,
       {"KV1-1"},
       Verdict::kReferenceFirst,
       "REF-A"},
      {"released, no reference pair set up: units",
       std::nullopt,
       true,
       false,
       {"KV1-1"},
       Verdict::kAskRelay},
      {"free", std::nullopt, false, true, {"KV1-1"}, Verdict::kAskRelay},
  };
  const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StationSettings settings;
    // Only the requirement changes; the two serials stay set. Where it is off, REF-A is a serial
    // like any other and a held jig refuses it.
    settings.reference_required = c.has_reference;
    settings.reference_alarm = "REF-A";
    settings.reference_relay = "REF-R";
    // The schedule's pass is an hour old: only the jig's standing can make the pair due.
    ScanFlow flow(settings, now.addSecs(-3600));
    finish::JigStanding standing;
    if (c.hold) {
      standing.hold = store::JigHold{};
      standing.hold->kind = *c.hold;
    }
    standing.reference_due = c.reference_due;
    // Told once, before the first scan, and kept from scan to scan: REF-A and then REF-R are both
    // judged under the same hold.
    flow.JigIs(standing);
    ScanFlow::Answer answer;
    // No history and no failure count are handed over, so no verdict here can come from a unit's
    // earlier runs.
    for (const char* serial : c.scans) answer = flow.Scanned(serial, false, now, {}, {});
    EXPECT_EQ(answer.verdict, c.verdict);
    EXPECT_EQ(answer.wanted.toStdString(), c.wanted);
    // The one row that starts a run starts the reference pair, so here a start and a reference run
    // are the same thing. REF-A alone, still waiting for its relay module, is not yet marked as
    // one.
    EXPECT_EQ(answer.reference, c.verdict == Verdict::kStart);
  }
}

// A pair is two modules, each of its side: the same serial twice, the known-good module's, or
// a serial that begins as the other side's serials do is refused and asked for again.
TEST(ScanFlow, APairIsTwoModulesEachOfItsSide) {
  const struct {
    const char* name;
    KnownGood known_good;
    const char* alarm_prefix;
    const char* relay_prefix;
    std::vector<const char*> scans;  // the last one is judged
    Verdict verdict;
    // The side the flow asks for once the last scan is judged. A refused serial leaves it where it
    // was; a pair that starts brings it back to the alarm module.
    record::Side asked_after;
  } cases[] = {
      {"the alarm module's serial again",
       KnownGood::kNone,
       "",
       "",
       {"A-2003", "A-2003"},
       Verdict::kSameModule,
       record::Side::kRelay},
      {"then the relay module's",
       KnownGood::kNone,
       "",
       "",
       {"A-2003", "A-2003", "R-2003"},
       Verdict::kStart,
       record::Side::kAlarm},
      {"the known-good relay module as the unit",
       KnownGood::kRelay,
       "",
       "",
       {"GOLDEN-1"},
       Verdict::kSameModule,
       record::Side::kAlarm},
      {"the known-good alarm module as the unit",
       KnownGood::kAlarm,
       "",
       "",
       {"GOLDEN-1"},
       Verdict::kSameModule,
       record::Side::kRelay},
      {"a relay module's serial for the alarm",
       KnownGood::kNone,
       "KV1-",
       "KV2-",
       {"KV2-0001"},
       Verdict::kWrongSide,
       record::Side::kAlarm},
      {"an alarm module's serial for the relay",
       KnownGood::kNone,
       "KV1-",
       "KV2-",
       {"KV1-0001", "KV1-0002"},
       Verdict::kWrongSide,
       record::Side::kRelay},
      {"each of its side",
       KnownGood::kNone,
       "KV1-",
       "KV2-",
       {"KV1-0001", "KV2-0001"},
       Verdict::kStart,
       record::Side::kAlarm},
      {"a beginning for one side only",
       KnownGood::kNone,
       "KV1-",
       "",
       {"KV1-0001", "X-7"},
       Verdict::kStart,
       record::Side::kAlarm},
  };
  const QDateTime now(QDate(2026, 12, 14), QTime(10, 0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StationSettings settings;
    settings.known_good = c.known_good;
    settings.known_good_serial = "GOLDEN-1";
    settings.alarm_prefix = c.alarm_prefix;
    settings.relay_prefix = c.relay_prefix;
    ScanFlow flow(settings, now);
    ScanFlow::Answer answer;
    // A refusal in the middle does not lose the alarm module already taken: A-2003, A-2003 again,
    // then R-2003 still starts a pair.
    for (const char* serial : c.scans) answer = flow.Scanned(serial, false, now, {}, {});
    EXPECT_EQ(answer.verdict, c.verdict);
    EXPECT_EQ(flow.Asked(), c.asked_after);
  }
}

// The retest list names the unit's own attempts only, however its runs came.
TEST(ScanFlow, AttemptsListTheUnitsOwnAttemptsOnly) {
  StationSettings settings;
  ScanFlow flow(settings, std::nullopt);
  // Of these four only the PASS is GOLDEN-1's own finished attempt: in the first run it sat as the
  // known-good side, the second was a reference run and the last was aborted. Hence one attempt in
  // the line below, with no FAIL in it.
  const std::vector<store::RunSummary> runs = {
      Summary("KV1-7", "GOLDEN-1", Outcome::kFail, KnownGood::kRelay),
      Summary("KV1-6", "GOLDEN-1", Outcome::kFail, KnownGood::kNone, true),
      Summary("KV1-5", "GOLDEN-1", Outcome::kPass),
      Summary("KV1-4", "GOLDEN-1", Outcome::kAborted),
  };
  const ScanFlow::History history = [&](const QString& serial) {
    return Expected<std::vector<store::RunSummary>>(
        serial == "GOLDEN-1" ? runs : std::vector<store::RunSummary>{});
  };
  // Always zero, so the repair limit cannot stop either scan and the list alone is under test.
  const ScanFlow::FailedAttempts none = [](const QString&, record::Side) { return 0; };
  flow.Scanned("KV1-1", false, QDateTime::currentDateTime(), history, none);
  ASSERT_TRUE(flow.Attempts().isEmpty()) << flow.Attempts().join('\n').toStdString();
  // Taken as the relay module of the pair KV1-1 began. KV1-1 has no runs and adds no line, so the
  // one line expected is GOLDEN-1's.
  flow.Scanned("GOLDEN-1", false, QDateTime::currentDateTime(), history, none);
  ASSERT_EQ(flow.Attempts().size(), 1);
  const QString line = flow.Attempts().front();
  EXPECT_TRUE(line.contains("GOLDEN-1 — ")) << line.toStdString();
  EXPECT_TRUE(line.contains("попыток 1 (")) << line.toStdString();
  EXPECT_EQ(line.count("PASS"), 1) << line.toStdString();
  EXPECT_EQ(line.count("FAIL"), 0) << line.toStdString();
  EXPECT_EQ(line.count("ABORTED"), 0) << line.toStdString();
}

TEST(ScanFlow, AStoreThatDoesNotAnswerIsSaidAndTheUnitTested) {
  ScanFlow flow(StationSettings{}, std::nullopt);
  const auto answer = flow.Scanned(
      "KV1-1", false, QDateTime::currentDateTime(),
      [](const QString&) -> Expected<std::vector<store::RunSummary>> {
        return Error{"database is locked"};
      },
      [](const QString&, record::Side) -> Expected<int> { return Error{"database is locked"}; });
  // The same verdict as for a unit without earlier runs: an unknown failure count does not send it
  // to repair. Both the history and the count fail here, yet the list holds a single line with the
  // store's error.
  EXPECT_EQ(answer.verdict, Verdict::kAskRelay);
  ASSERT_EQ(flow.Attempts().size(), 1);
  EXPECT_TRUE(flow.Attempts().front().contains("database is locked"));
}

}  // namespace
}  // namespace kovit::station
