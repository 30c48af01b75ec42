// kovit-production-test --archive and the import of its files, on SQLite and PostgreSQL: the
// old runs moved into a checksummed file per month and taken out of the store, and put back
// into another store row for row.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include "store/gzip.h"
#include "store/results_store.h"
#include "testkit/run_program.h"
#include "tests/store/checked.h"
#include "tests/store/own_database.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using record::Outcome;

// Every row of the tables an archive carries, in key order, each value as text (NULL apart).
std::vector<std::string> Rows(ResultsStore& store, const char* table, const char* order) {
  // Table and column names can't be bound as values in SQL, so both are set into the text; callers
  // pass only literals. SELECT * makes a column added to the schema later part of each comparison
  // without a change here.
  QSqlQuery query(store.Database());
  EXPECT_TRUE(query.exec(QString("SELECT * FROM %1 ORDER BY %2").arg(table, order)));
  std::vector<std::string> rows;
  while (query.next()) {
    QStringList row;
    for (int i = 0; i < query.record().count(); ++i) {
      const QVariant value = query.value(i);
      // The field name goes in front of each value, as in "id=oct-1", so a mismatch shows which
      // column differs, and RunIds can cut the id out of a row.
      row << query.record().fieldName(i) + "=" + (value.isNull() ? "NULL" : value.toString());
    }
    rows.push_back(row.join("|").toStdString());
  }
  return rows;
}

// A table to compare and the columns that put its rows in a fixed order. The order has to settle
// each row's place: two stores filled in different orders are compared row by row.
struct Table {
  const char* name;
  const char* order;
};
constexpr Table kTables[] = {{"runs", "id"},
                             {"steps", "run_id, step_index"},
                             {"faults", "run_id, ordinal"},
                             {"units", "serial, side"},
                             // Not carried: made again from the steps as the run goes back in.
                             {"channel_settles", "run_id, channel"}};

// Runs each test once on SQLite (parameter false) and once on PostgreSQL (true). Store 0 is the
// original, filled with six runs and reported on before anything is archived; store 1 is left for
// the tests to create and import into.
class Archive : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      for (auto& database : databases_) {
        database = std::make_unique<testing::OwnDatabase>("kovit_archive");
        // A skip here returns from SetUp, and the test body is then not run, so no test meets a
        // database that isn't ready.
        if (!database->Ready()) GTEST_SKIP() << database->WhyNot();
      }
    }
    original_ = Store(0);
    // The first open only proves that the store can be made, and ends the test if not; its handle
    // is gone by the end of the statement. The second finds the store already there, which kCreate
    // accepts.
    ASSERT_TRUE(Checked(ResultsStore::Open(original_, OpenMode::kCreate)));
    auto store = Checked(ResultsStore::Open(original_, OpenMode::kCreate));
    const auto at = [](const char* when) { return QDateTime::fromString(when, Qt::ISODate); };
    const std::vector<record::Fault> bridged = {
        {record::FaultKind::kBridgedOr, 4, 5, 3, "channels 4 and 5 bridged (wired-OR)"},
        {record::FaultKind::kStuckAt0, 2, 0, 1, "channel 2 stuck at 0"}};
    // Two runs in October, three in November, one in December, with nov-1 one minute into its
    // month. oct-1 and oct-2 share their units, so those units' rows rest on two runs. The ids are
    // all five characters long, which RunIds counts on.
    for (const auto& run :
         {testing::SampleRun("oct-1", "A1", "R1", Outcome::kFail, at("2026-10-30T23:59:00"),
                             bridged),
          testing::SampleRun("oct-2", "A1", "R1", Outcome::kPass, at("2026-10-31T08:00:00")),
          testing::SampleRun("nov-1", "A2", "R2", Outcome::kPass, at("2026-11-01T00:01:00")),
          testing::SampleRun("nov-2", "A3", "R3", Outcome::kError, at("2026-11-14T10:00:00")),
          testing::SampleRun("nov-3", "A4", "R4", Outcome::kFail, at("2026-11-20T10:00:00"),
                             bridged),
          testing::SampleRun("dec-1", "A5", "R5", Outcome::kPass, at("2026-12-01T09:00:00"))}) {
      ASSERT_TRUE(store->Add(run, "records/" + run.id + ".json"));
    }
    // Taken while the store still holds all six runs; the reports of a store filled from the
    // archives must equal these.
    before_ = {{"yield", Report(original_, "yield")}, {"channels", Report(original_, "channels")}};
    QDir().mkpath(Out());
  }

  // Inside this namespace testing:: is the project's own test kit, and ::testing:: is GoogleTest.
  // The result is moved on because it may hold something that can't be copied, such as the
  // unique_ptr to a store.
  template <class T>
  static T Checked(Expected<T> result) {
    return testing::Checked(std::move(result));
  }

  // The store numbered `n`: a SQLite file, or a database of the test's own.
  QString Store(int n) const {
    // `n` must be 0 or 1, the two places in databases_. A SQLite file doesn't exist until a test
    // opens it with kCreate.
    return GetParam() ? databases_[n]->Address() : folder_.filePath(QString("s%1.sqlite").arg(n));
  }
  QString Out() const { return folder_.filePath("archive"); }

  testing::ProgramOutcome Program(std::vector<std::string> arguments) {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
  }
  // The day itself is not taken: with 2026-12-01, dec-1 of that morning stays in the store.
  testing::ProgramOutcome ArchiveBefore(const char* day, const QString& out) {
    return Program({"--store", original_.toStdString(), "--archive", "--before", day, "--out",
                    out.toStdString()});
  }
  testing::ProgramOutcome Import(const QString& what, const QString& store) {
    return Program({"--import", what.toStdString(), "--store", store.toStdString()});
  }
  std::string Report(const QString& store, const char* kind) {
    // The dates span all six runs, so nothing falls out of the report for its date alone.
    const auto report = Program({"--report", kind, "--since", "2026-10-01", "--until", "2026-12-31",
                                 "--store", store.toStdString()});
    // EXPECT and not ASSERT, which can't be used in a function that returns a value.
    EXPECT_EQ(report.exit_status, 0) << report.err;
    return report.out;
  }
  std::vector<std::string> RunIds(const QString& where) {
    auto store = Checked(ResultsStore::Open(where, OpenMode::kExisting));
    std::vector<std::string> ids;
    // A row begins "id=oct-1|": three characters skipped, five taken.
    for (const std::string& row : Rows(*store, "runs", "id")) ids.push_back(row.substr(3, 5));
    return ids;
  }

  QTemporaryDir folder_;
  std::unique_ptr<testing::OwnDatabase> databases_[2];
  QString original_;
  std::map<std::string, std::string> before_;
};

TEST_P(Archive, RoundTripGivesTheSameRowsAndReports) {
  std::map<std::string, std::vector<std::string>> rows;
  {
    auto store = Checked(ResultsStore::Open(original_, OpenMode::kExisting));
    for (const Table& table : kTables) rows[table.name] = Rows(*store, table.name, table.order);
  }
  // In two goes, the second over the first's November: nothing in it twice.
  const auto first = ArchiveBefore("2026-11-15", Out());
  // Before 15 November lie oct-1, oct-2, nov-1 and nov-2: four runs. That leaves nov-3 for the
  // second go, which has to join the November file already there.
  ASSERT_EQ(first.exit_status, 0) << first.err;
  EXPECT_NE(first.out.find("4 runs archived"), std::string::npos) << first.out;
  const auto second = ArchiveBefore("2026-12-01", Out());
  ASSERT_EQ(second.exit_status, 0) << second.err;
  EXPECT_NE(second.out.find("1 runs archived"), std::string::npos) << second.out;
  EXPECT_EQ(RunIds(original_), std::vector<std::string>{"dec-1"});
  // The whole list is compared, so a stray working file left beside the archives would fail this
  // too.
  EXPECT_EQ(QDir(Out()).entryList(QDir::Files),
            (QStringList{"runs-2026-10.json.gz", "runs-2026-10.json.gz.sha256",
                         "runs-2026-11.json.gz", "runs-2026-11.json.gz.sha256"}));
  // sha256sum checks the files as it wrote them.
  QProcess check;
  // The checksum files name their archives without a folder, so sha256sum must run where they lie.
  check.setWorkingDirectory(Out());
  check.start("sha256sum", {"-c", "runs-2026-10.json.gz.sha256", "runs-2026-11.json.gz.sha256"});
  ASSERT_TRUE(check.waitForFinished(30000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
  // And gzip reads them as its own.
  check.start("gzip", {"-t", "runs-2026-10.json.gz", "runs-2026-11.json.gz"});
  ASSERT_TRUE(check.waitForFinished(30000));
  EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString();

  // A run an archive holds, sent again by a station, adds nothing.
  {
    // The original now holds only dec-1, yet nov-2 must count as already there: the store has to
    // remember the runs it gave away.
    auto store = Checked(ResultsStore::Open(original_, OpenMode::kExisting));
    EXPECT_EQ(Checked(store->Add(
                  testing::SampleRun("nov-2", "A3", "R3", Outcome::kError,
                                     QDateTime::fromString("2026-11-14T10:00:00", Qt::ISODate)),
                  "")),
              Added::kAlreadyThere);
  }
  const QString fresh = Store(1);
  ASSERT_TRUE(Checked(ResultsStore::Open(fresh, OpenMode::kCreate)));
  // Given the folder, the import takes both months: two runs and three.
  ASSERT_EQ(Import(Out(), fresh).out, "5 added, 0 already in the store, 0 refused\n");
  // The December run the original still holds, as its station would send it to both.
  auto to = Checked(ResultsStore::Open(fresh, OpenMode::kExisting));
  // Added with the same values and record path as in SetUp, since the path is among the values
  // compared.
  ASSERT_TRUE(to->Add(testing::SampleRun("dec-1", "A5", "R5", Outcome::kPass,
                                         QDateTime::fromString("2026-12-01T09:00:00", Qt::ISODate)),
                      "records/dec-1.json"));
  for (const Table& table : kTables) {
    EXPECT_EQ(Rows(*to, table.name, table.order), rows[table.name]) << table.name;
  }
  EXPECT_EQ(Report(fresh, "yield"), before_["yield"]);
  EXPECT_EQ(Report(fresh, "channels"), before_["channels"]);

  // A single file can be named as well as a folder; its three November runs are all in the store
  // by now.
  const auto again = Import(Out() + "/runs-2026-11.json.gz", fresh);
  EXPECT_EQ(again.out, "0 added, 3 already in the store, 0 refused\n") << again.err;
}

// An archive written before each run's row kept its channels (schema 11) has no such
// columns: its runs go back in with them made from their steps, as the runs added anew have.
TEST_P(Archive, AnArchiveFromBeforeTheRunsKeptTheirChannelsGetsThemBack) {
  std::vector<std::string> runs;
  {
    auto store = Checked(ResultsStore::Open(original_, OpenMode::kExisting));
    runs = Rows(*store, "runs", "id");
  }
  ASSERT_EQ(ArchiveBefore("2026-12-01", Out()).exit_status, 0);
  for (const QString& name : {QString("runs-2026-10.json.gz"), QString("runs-2026-11.json.gz")}) {
    const QString path = Out() + "/" + name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto json = Gunzipped(file.readAll());
    file.close();
    ASSERT_TRUE(json) << json.error().text.toStdString();
    QJsonObject top = QJsonDocument::fromJson(*json).object();
    QJsonArray older;
    // An archived run is an object keyed by table name, and its "runs" entry is the run's own row.
    // Qt hands out copies of JSON values, so the changed row, run and array are each put back by
    // hand.
    for (const QJsonValue& run : top["runs"].toArray()) {
      QJsonObject whole = run.toObject();
      QJsonObject row = whole["runs"].toObject();
      for (const char* column : {"channel_earliest_us", "channel_latest_us", "marginal_channels"}) {
        // Without this check a renamed column would leave nothing to remove, and the test would
        // pass on an archive that isn't older at all.
        ASSERT_TRUE(row.contains(column)) << column;
        row.remove(column);
      }
      whole["runs"] = row;
      older.append(whole);
    }
    top["runs"] = older;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    GzipStream gzip(file);
    ASSERT_TRUE(gzip.Write(QJsonDocument(top).toJson(QJsonDocument::Compact)));
    // Finish comes before the sum is asked for and the file closed: the end of the gzip stream is
    // part of the bytes the checksum covers.
    ASSERT_TRUE(gzip.Finish());
    file.close();
    QFile sum(path + ".sha256");
    ASSERT_TRUE(sum.open(QIODevice::WriteOnly));
    // Digest, two spaces, bare name: the form sha256sum reads. The file is written out when `sum`
    // goes out of scope at the end of the turn.
    sum.write(gzip.Sha256() + "  " + name.toUtf8() + "\n");
  }
  const QString fresh = Store(1);
  ASSERT_TRUE(Checked(ResultsStore::Open(fresh, OpenMode::kCreate)));
  ASSERT_EQ(Import(Out(), fresh).out, "5 added, 0 already in the store, 0 refused\n");
  auto to = Checked(ResultsStore::Open(fresh, OpenMode::kExisting));
  ASSERT_TRUE(to->Add(testing::SampleRun("dec-1", "A5", "R5", Outcome::kPass,
                                         QDateTime::fromString("2026-12-01T09:00:00", Qt::ISODate)),
                      "records/dec-1.json"));
  EXPECT_EQ(Rows(*to, "runs", "id"), runs);
  EXPECT_EQ(Report(fresh, "channels"), before_["channels"]);
}

TEST_P(Archive, ADamagedArchiveIsRefusedByName) {
  ASSERT_EQ(ArchiveBefore("2026-12-01", Out()).exit_status, 0);
  const QString file = Out() + "/runs-2026-11.json.gz";
  QFile archive(file);
  ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
  const QByteArray whole = archive.readAll();
  archive.close();
  const QByteArray cut = whole.left(whole.size() / 2);
  struct Case {
    const char* what;
    QByteArray bytes;
    bool checksum_matches;
    const char* reason;
  };
  // The order of the cases matters. The first needs the checksum file as the archiver wrote it, so
  // that the changed byte no longer fits it; the second overwrites that file, so the sum agrees
  // and only unpacking can find the missing half.
  for (const Case& c : {Case{"a byte changed", QByteArray(whole).replace(20, 1, "\x7f"), false,
                             "its SHA-256 is not the one"},
                        Case{"cut short, its checksum made again", cut, true, "cut short"}}) {
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write(c.bytes);
    archive.close();
    if (c.checksum_matches) {
      QFile sum(file + ".sha256");
      ASSERT_TRUE(sum.open(QIODevice::WriteOnly));
      sum.write(QCryptographicHash::hash(c.bytes, QCryptographicHash::Sha256).toHex() +
                "  runs-2026-11.json.gz\n");
    }
    // The same store serves both cases, as a refused archive adds nothing to it.
    const QString fresh = Store(1);
    ASSERT_TRUE(Checked(ResultsStore::Open(fresh, OpenMode::kCreate)));
    const auto imported = Import(file, fresh);
    EXPECT_EQ(imported.exit_status, 2) << c.what;
    EXPECT_NE(imported.err.find("runs-2026-11.json.gz"), std::string::npos) << imported.err;
    EXPECT_NE(imported.err.find(c.reason), std::string::npos) << c.what << ": " << imported.err;
    // The file is refused as one, though it held three runs.
    EXPECT_EQ(imported.out, "0 added, 0 already in the store, 1 refused\n") << c.what;
  }
}

// A disk that fills while the archive is written: the store keeps every run, and says why.
TEST_P(Archive, AFullDiskLeavesTheStoreAsItWas) {
  const QString small = folder_.filePath("small");
  QDir().mkpath(small);
  // Mounting needs privileges an ordinary user lacks, so the test is skipped there.
  if (mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=4k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  // Its one page taken: the archive's first byte finds the disk full.
  QFile filler(small + "/filler");
  ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
  filler.write(QByteArray(4096, 'x'));
  // Closed to push the bytes out to the disk before the archiver runs, and because an open file
  // would keep the folder from being unmounted.
  filler.close();
  const auto archived = ArchiveBefore("2026-12-01", small);
  // Unmounted before the results are looked at, so the temporary folder can be removed when the
  // test ends.
  umount(small.toLocal8Bit().constData());
  EXPECT_EQ(archived.exit_status, 2) << archived.out;
  EXPECT_NE(archived.err.find("No space left on device"), std::string::npos) << archived.err;
  EXPECT_NE(archived.err.find("the store is as it was"), std::string::npos) << archived.err;
  // All six runs, in id order and not by date, as RunIds sorts them.
  EXPECT_EQ(RunIds(original_),
            (std::vector<std::string>{"dec-1", "nov-1", "nov-2", "nov-3", "oct-1", "oct-2"}));
}

// Names the two rounds by their backend in the test output, in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Backends, Archive, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kovit::store
