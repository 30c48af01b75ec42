// kovit-production-test --import: a folder of stations' records into the store, on SQLite
// and on PostgreSQL, as the line's server runs it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "store/results_store.h"
#include "testkit/run_program.h"
#include "tests/store/checked.h"
#include "tests/store/empty_store.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using record::Outcome;

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class Import : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string why_not;
    where_ = GetParam() ? testing::TestPostgres(&why_not) : folder_.filePath("results.sqlite");
    if (where_.isEmpty()) GTEST_SKIP() << why_not;
    if (GetParam()) {
      testing::EmptyTheStore(where_);
      // The line's database is made by its owner; an import only adds to it.
      ASSERT_TRUE(testing::Checked(ResultsStore::Open(where_, ResultsStore::Mode::kCreate)));
    }
    records_ = folder_.filePath("records");
    QDir().mkpath(records_);
    const QDateTime at = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);
    Write(records_ + "/a.json",
          record::RecordJson(testing::SampleRun("id-a", "A1", "R1", Outcome::kPass, at)));
    Write(records_ + "/b.json",
          record::RecordJson(testing::SampleRun("id-b", "A2", "R2", Outcome::kFail, at)));
    Write(records_ + "/torn.json", "{\"format\": \"kovit-production-record\", \"format_ver");
    QByteArray future =
        record::RecordJson(testing::SampleRun("id-c", "A3", "R3", Outcome::kPass, at));
    future.replace(QString("\"format_version\": %1").arg(record::kRecordFormatVersion).toUtf8(),
                   "\"format_version\": 7");
    Write(records_ + "/future.json", future);
    QByteArray path_in_serial =
        record::RecordJson(testing::SampleRun("id-d", "A4", "R4", Outcome::kPass, at));
    path_in_serial.replace("\"A4\"", "\"../../etc\"");
    Write(records_ + "/sneaky.json", path_in_serial);
  }

  testing::ProgramOutcome Run() {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST, {"--import", records_.toStdString(),
                                                       "--store", where_.toStdString()});
  }

  QTemporaryDir folder_;
  QString where_;
  QString records_;
};

TEST_P(Import, LoadsGoodRecordsOnceAndRefusesTheRestByName) {
  const auto first = Run();
  EXPECT_EQ(first.out, "2 added, 0 already in the store, 3 refused\n") << first.err;
  EXPECT_EQ(first.exit_status, 2);
  EXPECT_NE(first.err.find("torn.json: refused: not valid JSON"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("future.json: refused: format version 7, which this program does not "
                           "know"),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("sneaky.json: refused: the alarm serial number may hold only"),
            std::string::npos)
      << first.err;

  const auto again = Run();
  EXPECT_EQ(again.out, "0 added, 2 already in the store, 3 refused\n") << again.err;

  auto store = testing::Checked(ResultsStore::Open(where_, ResultsStore::Mode::kExisting));
  ASSERT_TRUE(store);
  const auto history = testing::Checked(store->History("A2"));
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].outcome, "FAIL");
  EXPECT_TRUE(testing::Checked(store->History("../../etc")).empty());
}

// A record whose name begins with a dot is a record like any other; its local day is the
// station's, from the record, whatever the importer's time zone.
TEST_P(Import, ReadsHiddenRecordsAndTakesTheirDayFromThemselves) {
  auto late = testing::SampleRun("id-late", "A8", "R8", Outcome::kPass,
                                 QDateTime::fromString("2026-12-01T23:30:00Z", Qt::ISODate));
  late.result.utc_offset_s = 3 * 3600;  // a station three hours east: already 2 December
  Write(records_ + "/.late.json", record::RecordJson(late));
  Run();
  auto store = testing::Checked(ResultsStore::Open(where_, ResultsStore::Mode::kExisting));
  ASSERT_TRUE(store);
  const auto history = testing::Checked(store->History("A8"));
  ASSERT_EQ(history.size(), 1u) << "the record beginning with a dot was skipped";
  EXPECT_EQ(history[0].started_local, "2026-12-02T02:30:00.000+03:00");
  const auto days = testing::Checked(store->Yield(QDate(2026, 12, 2), QDate(2026, 12, 2)));
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0].passes, 1);
}

// Every report as CSV, for a spreadsheet: a header, then a row per day and station, the
// fields that hold a comma quoted.
TEST_P(Import, ReportsComeAsCsvToo) {
  Run();
  const auto report = [&](std::vector<std::string> arguments, const char* format = "csv") {
    arguments.insert(arguments.end(), {"--format", format, "--since", "2026-12-01", "--until",
                                       "2026-12-01", "--store", where_.toStdString()});
    return testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
  };
  const auto yield = report({"--report", "yield"});
  EXPECT_EQ(yield.exit_status, 0) << yield.err;
  EXPECT_EQ(yield.out,
            "day,station,runs,pass,fail,error,aborted,units,first pass,first-pass yield,suspect "
            "units,first-pass yield without suspects,second pass,second-pass yield,final pass,"
            "final yield,attempts,error attempts,error rate\r\n"
            "2026-12-01,line-1,2,1,1,0,0,4,2,0.5,0,0.5,2,0.5,2,0.5,4,0,0\r\n");
  const auto history = report({"--report", "history", "--serial", "A2"});
  EXPECT_EQ(history.exit_status, 0) << history.err;
  EXPECT_EQ(history.out.rfind("started,outcome,alarm,relay,station,run,known good,reference,"
                              "attempt\r\n",
                              0),
            0u)
      << history.out;
  const auto wrong = report({"--report", "yield"}, "xls");
  EXPECT_EQ(wrong.exit_status, 64);

  // The same units by the lot of their first attempt (these records name none).
  const auto by_lot = report({"--report", "yield", "--by", "lot"});
  EXPECT_EQ(by_lot.exit_status, 0) << by_lot.err;
  EXPECT_EQ(by_lot.out,
            "day,lot,runs,pass,fail,error,aborted,units,first pass,first-pass yield,suspect "
            "units,first-pass yield without suspects,second pass,second-pass yield,final pass,"
            "final yield,attempts,error attempts,error rate\r\n"
            "2026-12-01,,2,1,1,0,0,4,2,0.5,0,0.5,2,0.5,2,0.5,4,0,0\r\n");
  for (const auto& mistake :
       {std::vector<std::string>{"--report", "yield", "--by", "shift"},
        std::vector<std::string>{"--report", "history", "--serial", "A1", "--by", "jig"}}) {
    const auto refused = report(mistake);
    EXPECT_EQ(refused.exit_status, 64) << mistake[1] << " " << mistake.back();
    EXPECT_NE(refused.err.find("--by"), std::string::npos) << refused.err;
  }
  // Each station's latest run: two at the same instant are told apart by their ids.
  const auto stations = report({"--report", "stations"});
  EXPECT_EQ(stations.exit_status, 0) << stations.err;
  EXPECT_EQ(stations.out.rfind("station,latest run started (UTC),run,outcome,day,runs that "
                               "day,jig,jig held\r\nline-1,",
                               0),
            0u)
      << stations.out;
  EXPECT_TRUE(stations.out.ends_with(",id-b,FAIL,2026-12-01,2,,no\r\n")) << stations.out;
}

// A unit's history says which of its runs were attempts at it, as the repair limit counts
// them: a known-good module on the jig and a reference module were under test in none.
TEST_P(Import, HistoryMarksTheRunsThatWereNoAttemptAtTheUnit) {
  const QDateTime at = QDateTime::fromString("2026-12-01T09:00:00Z", Qt::ISODate);
  auto gold = testing::SampleRun("id-gold", "A5", "GOLD-R", Outcome::kFail, at);
  gold.known_good = record::KnownGood::kRelay;
  auto busy = testing::SampleRun("id-busy", "A6", "GOLD-R", Outcome::kError, at.addSecs(60));
  busy.known_good = record::KnownGood::kRelay;
  busy.result.steps.clear();
  busy.result.wrote_to_ports = false;
  busy.result.error = record::RunError{"open", "cannot open the relay module's port", 16};
  auto reference = testing::SampleRun("id-ref", "REF-A", "GOLD-R", Outcome::kPass, at.addSecs(120));
  reference.reference = true;
  for (const auto* run : {&gold, &busy, &reference}) {
    Write(records_ + "/" + run->id + ".json", record::RecordJson(*run));
  }
  Run();
  const auto history = [&](const char* serial, const char* format) {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST,
                               {"--report", "history", "--serial", serial, "--format", format,
                                "--store", where_.toStdString()});
  };
  const auto csv = history("GOLD-R", "csv");
  EXPECT_EQ(csv.exit_status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "started,outcome,alarm,relay,station,run,known good,reference,attempt\r\n"
            "2026-12-01T09:02:00.000Z,PASS,REF-A,GOLD-R,line-1,id-ref,,yes,no\r\n"
            "2026-12-01T09:01:00.000Z,ERROR,A6,GOLD-R,line-1,id-busy,relay,no,no\r\n"
            "2026-12-01T09:00:00.000Z,FAIL,A5,GOLD-R,line-1,id-gold,relay,no,no\r\n");
  // The same runs asked about by the alarm module that was under test.
  const auto text = history("A5", "text");
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.out,
            "started                   outcome  alarm  relay   station  run      known good  "
            "reference  attempt\n"
            "2026-12-01T09:00:00.000Z  FAIL     A5     GOLD-R  line-1   id-gold  relay       "
            "no         yes\n");
}

// A day whose runs were all retests of units first tested before has no yield: "—" in text,
// an empty field in CSV, never 0 %.
TEST_P(Import, ADayThatFirstTestedNoUnitHasNoYield) {
  const QDateTime day_one = QDateTime::fromString("2026-12-01T10:00:00Z", Qt::ISODate);
  Write(records_ + "/again.json", record::RecordJson(testing::SampleRun(
                                      "id-again", "A1", "R1", Outcome::kPass, day_one.addDays(1))));
  Run();
  const auto yield = [&](const char* format) {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST,
                               {"--report", "yield", "--since", "2026-12-02", "--until",
                                "2026-12-02", "--format", format, "--store", where_.toStdString()});
  };
  const auto csv = yield("csv");
  EXPECT_EQ(csv.exit_status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "day,station,runs,pass,fail,error,aborted,units,first pass,first-pass yield,suspect "
            "units,first-pass yield without suspects,second pass,second-pass yield,final pass,"
            "final yield,attempts,error attempts,error rate\r\n"
            "2026-12-02,line-1,1,1,0,0,0,0,0,,0,,0,,0,,0,0,\r\n");
  const auto text = yield("text");
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_EQ(text.out,
            "day         station  runs  pass  fail  error  aborted  units  first pass  "
            "first-pass yield  suspect units  first-pass yield without suspects  second pass  "
            "second-pass yield  final pass  final yield  attempts  error attempts  error rate\n"
            "2026-12-02  line-1   1     1     0     0      0        0      0           "
            "—                 0              —                                  0            "
            "—                  0           —            0         0               —\n");
}

// The channels report: the faults as a Pareto (the most frequent first, each with its share
// and the share of it and those above it), by jig when asked; the channels' marginal passes;
// and per station the retests that passed right after a FAIL of the same unit.
TEST_P(Import, ChannelsReportIsAParetoWithTheRetestsThatFoundNothing) {
  using record::Fault;
  using record::FaultKind;
  const QDateTime at = QDateTime::fromString("2026-12-03T08:00:00Z", Qt::ISODate);
  const auto run = [&](const char* id, const char* alarm, const char* relay, Outcome outcome,
                       int minute, const char* station, const char* jig,
                       std::vector<Fault> faults = {}) {
    auto r = testing::SampleRun(id, alarm, relay, outcome, at.addSecs(minute * 60), faults);
    r.station = station;
    r.jig = jig;
    Write(records_ + "/" + id + ".json", record::RecordJson(r));
    return r;
  };
  const Fault stuck{FaultKind::kStuckAt0, 3, 0, 2, "channel 3 stuck at 0"};
  const Fault bridge{FaultKind::kBridgedOr, 4, 5, 3, "channels 4 and 5 bridged (wired-OR)"};
  run("f1", "A1", "R1", Outcome::kFail, 0, "line-1", "J1", {stuck, bridge});
  run("f2", "A1", "R1", Outcome::kPass, 1, "line-2", "J1");  // a retest that found nothing
  run("f3", "A2", "R2", Outcome::kFail, 2, "line-1", "J2", {stuck});
  run("f4", "A2", "R2", Outcome::kFail, 3, "line-1", "J2", {stuck});
  run("f5", "A2", "R2", Outcome::kPass, 4, "line-2", "J2");  // after a FAIL: one
  run("f6", "A3", "R3", Outcome::kPass, 5, "line-1", "J1");  // a first pass: none
  auto marginal = testing::SampleRun("f7", "A4", "R4", Outcome::kPass, at.addSecs(360));
  marginal.result.steps[0].channels[6].verdict = record::ChannelVerdict::kMarginal;
  Write(records_ + "/f7.json", record::RecordJson(marginal));
  // The day before: a FAIL whose retest on the day asked about still counts.
  run("f0", "A9", "R9", Outcome::kFail, -24 * 60, "line-1", "J1", {stuck});
  run("f8", "A9", "R9", Outcome::kPass, 7, "line-3", "J1");
  // Forty days before: a FAIL retested on the day counts; one that passed a retest since
  // does not again.
  run("f9", "A5", "R5", Outcome::kFail, -40 * 24 * 60, "line-1", "J1", {stuck});
  run("f10", "A5", "R5", Outcome::kPass, 8, "line-4", "J1");
  run("f11", "A6", "R6", Outcome::kFail, -40 * 24 * 60, "line-1", "J1", {stuck});
  run("f12", "A6", "R6", Outcome::kPass, -39 * 24 * 60, "line-1", "J1");
  run("f13", "A6", "R6", Outcome::kPass, 9, "line-4", "J1");
  // A station fourteen hours ahead of UTC: half past midnight of the day asked about, there,
  // is 10:30 the day before in UTC.
  run("f14", "A8", "R8", Outcome::kFail, -48 * 60, "line-1", "J1", {stuck});
  auto ahead =
      testing::SampleRun("f15", "A8", "R8", Outcome::kPass, at.addSecs(-(21 * 3600 + 30 * 60)));
  ahead.result.utc_offset_s = 14 * 3600;
  ahead.station = "line-5";
  ahead.jig = "J1";
  Write(records_ + "/f15.json", record::RecordJson(ahead));
  Run();
  const auto report = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--report", "channels", "--since", "2026-12-03", "--until",
                                       "2026-12-03", "--store", where_.toStdString()});
    return testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
  };
  // A CSV holds one table, the Pareto unless another is named; its shares as fractions.
  const auto csv = report({"--format", "csv"});
  EXPECT_EQ(csv.exit_status, 0) << csv.err;
  EXPECT_EQ(csv.out,
            "fault,channel,count,share,cumulative share\r\n"
            "stuck_at_0,3,3,0.6,0.6\r\n"
            "bridged_or,4,1,0.2,0.8\r\n"
            "bridged_or,5,1,0.2,1\r\n");
  const auto passes = report({"--format", "csv", "--table", "marginal"});
  EXPECT_EQ(passes.exit_status, 0) << passes.err;
  EXPECT_EQ(passes.out, "channel,runs marked marginal\r\n7,1\r\n");
  const auto retests = report({"--format", "csv", "--table", "retests"});
  EXPECT_EQ(retests.exit_status, 0) << retests.err;
  EXPECT_EQ(retests.out,
            "station,retests passed\r\n"
            "line-2,2\r\n"
            "line-3,1\r\n"
            "line-4,1\r\n"
            "line-5,1\r\n");
  // As text, every table under its title, or the one named alone.
  const auto text = report({});
  EXPECT_EQ(text.exit_status, 0) << text.err;
  EXPECT_NE(text.out.find("Faults by kind and channel\nfault       channel  count  share   "
                          "cumulative share\nstuck_at_0  3        3      60.0 %  60.0 %\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nRetests that passed with no fault found\nstation  retests passed\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(report({"--table", "retests"}).out,
            "station  retests passed\nline-2   2\nline-3   1\nline-4   1\nline-5   1\n");
  const auto by_jig = report({"--format", "csv-excel", "--by", "jig"});
  EXPECT_EQ(by_jig.exit_status, 0) << by_jig.err;
  EXPECT_EQ(by_jig.out,
            "\xEF\xBB\xBF"
            "jig;fault;channel;count;share;cumulative share\r\n"
            "J2;stuck_at_0;3;2;0,4;0,4\r\n"
            "J1;bridged_or;4;1;0,2;0,6\r\n"
            "J1;bridged_or;5;1;0,2;0,8\r\n"
            "J1;stuck_at_0;3;1;0,2;1\r\n");
  // Under a Russian locale the spreadsheet's header is Russian; its fields stay as they are.
  const QByteArray language = qgetenv("LC_ALL");
  qputenv("LC_ALL", "ru_RU.UTF-8");
  const auto russian = report({"--format", "csv-excel", "--by", "jig"});
  qputenv("LC_ALL", language);
  EXPECT_EQ(russian.exit_status, 0) << russian.err;
  EXPECT_EQ(QString::fromStdString(russian.out).section("\r\n", 0, 1),
            QString::fromUtf8("\xEF\xBB\xBF"
                              "стенд;неисправность;канал;число;доля;накопленная доля\r\n"
                              "J2;stuck_at_0;3;2;0,4;0,4"));
  const auto wrong = report({"--table", "warnings"});
  EXPECT_EQ(wrong.exit_status, 64);
  EXPECT_NE(wrong.err.find("--table takes faults, marginal or retests with --report channels, not "
                           "'warnings'"),
            std::string::npos)
      << wrong.err;
  for (const char* refused : {"station", "revision"}) {
    const auto wrong = report({"--by", refused});
    EXPECT_EQ(wrong.exit_status, 64) << refused;
    EXPECT_NE(wrong.err.find("--by takes jig or lot with --report channels"), std::string::npos)
        << wrong.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Import, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

// A folder of `count` small records, "prefix-1" onwards.
void WriteRecords(const QString& folder, int count, const QString& prefix) {
  QDir().mkpath(folder);
  const QDateTime at = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);
  for (int n = 1; n <= count; ++n) {
    auto run = testing::SampleRun(QString("%1-%2").arg(prefix).arg(n), "A1", "R1", Outcome::kPass,
                                  at.addSecs(n));
    run.result.steps.resize(2);
    Write(QString("%1/%2.json").arg(folder).arg(n), record::RecordJson(run));
  }
}

int RunsIn(ResultsStore& store) {
  QSqlQuery count(store.Database());
  if (!count.exec("SELECT COUNT(*) FROM runs") || !count.next()) return -1;
  return count.value(0).toInt();
}

// A store whose disk fills mid-import takes no more runs, and none of the records behind is
// the record's fault: the import stops at once, says why and how many went in, and leaves the
// store whole. It went on refusing every record left, one by one, each "not added".
TEST(ImportOntoAFullDisk, StopsAtOnceSayingWhyAndLeavesTheStoreWhole) {
  QTemporaryDir folder;
  WriteRecords(folder.filePath("records"), 1500, "full");
  const QString small = folder.filePath("small");
  QDir().mkpath(small);
  if (mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=768k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  const QString where = small + "/results.sqlite";
  const auto imported = testing::RunProgram(
      KOVIT_PRODUCTION_TEST,
      {"--import", folder.filePath("records").toStdString(), "--store", where.toStdString()});
  int kept = -1;
  bool whole = false;
  {
    auto store = ResultsStore::Open(where, ResultsStore::Mode::kExisting);
    if (store) {
      kept = RunsIn(**store);
      QSqlQuery check((*store)->Database());
      whole =
          check.exec("PRAGMA integrity_check") && check.next() && check.value(0).toString() == "ok";
    }
  }
  umount(small.toLocal8Bit().constData());
  EXPECT_EQ(imported.exit_status, 2) << imported.out;
  EXPECT_NE(imported.err.find("can take no more runs"), std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("database or disk is full"), std::string::npos) << imported.err;
  EXPECT_EQ(imported.err.find(": not added:"), std::string::npos) << imported.err;
  EXPECT_EQ(imported.out, "") << "no summary as if the rest were refused";
  ASSERT_GT(kept, 0) << "the disk should hold some runs";
  EXPECT_LT(kept, 1500);
  EXPECT_NE(imported.err.find(std::to_string(kept) + " added before"), std::string::npos)
      << imported.err;
  EXPECT_TRUE(whole);
}

class PostgresImport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why_not;
    where_ = testing::TestPostgres(&why_not);
    if (where_.isEmpty()) GTEST_SKIP() << why_not;
  }
  testing::ProgramOutcome Import(const QString& folder) {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST,
                               {"--import", folder.toStdString(), "--store", where_.toStdString()});
  }
  QTemporaryDir folder_;
  QString where_;
};

// Two upgrades that first meet a fresh database make its schema once between them, and
// neither fails; then two stations' imports both load.
TEST_F(PostgresImport, TwoFirstUpgradesOfAFreshDatabaseThenTwoImportsAllSucceed) {
  WriteRecords(folder_.filePath("one"), 20, "one");
  WriteRecords(folder_.filePath("two"), 20, "two");
  const auto upgrade = [this] {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST,
                               {"--store", where_.toStdString(), "--upgrade-store"});
  };
  for (int attempt = 1; attempt <= 6; ++attempt) {
    SCOPED_TRACE(attempt);
    testing::EmptyTheStore(where_);
    auto made_one = std::async(std::launch::async, upgrade);
    auto made_two = std::async(std::launch::async, upgrade);
    for (const auto& made : {made_one.get(), made_two.get()}) {
      EXPECT_EQ(made.exit_status, 0) << made.err;
      EXPECT_EQ(made.out, "schema version " + std::to_string(ResultsStore::kSchemaVersion) + "\n");
    }
    auto one = std::async(std::launch::async, [&] { return Import(folder_.filePath("one")); });
    auto two = std::async(std::launch::async, [&] { return Import(folder_.filePath("two")); });
    const auto first = one.get();
    const auto second = two.get();
    EXPECT_EQ(first.exit_status, 0) << first.err;
    EXPECT_EQ(second.exit_status, 0) << second.err;
    auto store = testing::Checked(ResultsStore::Open(where_, ResultsStore::Mode::kExisting));
    ASSERT_TRUE(store);
    EXPECT_EQ(RunsIn(*store), 40);
  }
}

// The server gone mid-import (its connection ended from the server's side): the import stops
// at once with one message naming the server; a re-run finishes it, nothing doubled.
TEST_F(PostgresImport, ServerGoneMidImportStopsAtOnceAndARerunFinishes) {
  testing::EmptyTheStore(where_);
  constexpr int kRecords = 3000;
  WriteRecords(folder_.filePath("many"), kRecords, "many");
  auto watcher = testing::Checked(ResultsStore::Open(where_, ResultsStore::Mode::kCreate));
  ASSERT_TRUE(watcher);
  auto import = std::async(std::launch::async, [&] { return Import(folder_.filePath("many")); });
  // Once the first runs are in, every other connection to the database is ended.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (RunsIn(*watcher) <= 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  QSqlQuery end(watcher->Database());
  ASSERT_TRUE(
      end.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
               "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
  const auto cut = import.get();
  const int loaded = RunsIn(*watcher);
  ASSERT_LT(loaded, kRecords) << "the import ended before the server went: make it longer";
  EXPECT_EQ(cut.exit_status, 2) << cut.out;
  EXPECT_NE(cut.err.find("the store " + where_.toStdString() + " stopped answering"),
            std::string::npos)
      << cut.err;
  EXPECT_LE(std::count(cut.err.begin(), cut.err.end(), '\n'), 2) << cut.err;
  EXPECT_EQ(cut.err.find("refused"), std::string::npos) << cut.err;

  const auto again = Import(folder_.filePath("many"));
  EXPECT_EQ(again.exit_status, 0) << again.err;
  EXPECT_EQ(RunsIn(*watcher), kRecords);
}

// Reading never makes a store, importing never makes its folder, and a store that fails says
// why rather than "no runs".
TEST(Report, OnAStoreThatIsNotThereOrBrokenFailsWithTheReason) {
  QTemporaryDir folder;
  const QString missing = folder.filePath("typo/results.sqlite");
  const QString broken = folder.filePath("broken.sqlite");
  {
    auto store = testing::Checked(ResultsStore::Open(broken, ResultsStore::Mode::kCreate));
    ASSERT_TRUE(store);
    QSqlQuery drop(store->Database());
    ASSERT_TRUE(drop.exec("DROP TABLE faults"));
    ASSERT_TRUE(drop.exec("DROP TABLE steps"));
    ASSERT_TRUE(drop.exec("DROP TABLE runs"));
  }
  const QString not_a_database = folder.filePath("notes.sqlite");
  Write(not_a_database, "these are notes, not a store\n");
  const struct {
    const char* name;
    QString store;
    std::vector<std::string> report;
    const char* reason;
  } cases[] = {
      {"missing, yield", missing, {"--report", "yield"}, "there is no store"},
      {"missing, history", missing, {"--report", "history", "--serial", "A1"}, "there is no store"},
      {"tables gone, yield", broken, {"--report", "yield"}, "no such table: runs"},
      {"tables gone, channels", broken, {"--report", "channels"}, "no such table"},
      {"tables gone, history",
       broken,
       {"--report", "history", "--serial", "A1"},
       "no such table: runs"},
      {"not a database", not_a_database, {"--report", "yield"}, "not a database"},
      // An import makes a store, but not the folder of a mistyped name.
      {"import into a missing folder",
       missing,
       {"--import", folder.path().toStdString()},
       "there is no folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto arguments = c.report;
    arguments.insert(arguments.end(), {"--store", c.store.toStdString()});
    const auto outcome = testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
    EXPECT_EQ(outcome.exit_status, 2) << outcome.out;
    EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
  }
  EXPECT_FALSE(QFileInfo::exists(folder.filePath("typo"))) << "the store's folder was made";
}

}  // namespace
}  // namespace kovit::store
