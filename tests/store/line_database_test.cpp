// The line's PostgreSQL database as tools/line-database.sh sets it up: an owner who alone
// makes and upgrades the schema, stations that add runs but never change or remove one, a
// reader for the reports; and the store reached over TLS, its certificate verified.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "forward/forward_pass.h"
#include "store/results_store.h"
#include "testkit/run_program.h"
#include "testkit/test_server.h"
#include "tests/store/checked.h"
#include "tests/store/own_database.h"
#include "tests/store/sample_runs.h"

namespace kovit::store {
namespace {

using record::Outcome;

class LineDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!database_.Ready()) GTEST_SKIP() << database_.WhyNot();
    // The roles' passwords in a password file of the test's own, beside the test server's.
    const QString pgpass = folder_.filePath("pgpass");
    QFile file(pgpass);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QFile server_pgpass(qEnvironmentVariable("PGPASSFILE", QDir::homePath() + "/.pgpass"));
    if (server_pgpass.open(QIODevice::ReadOnly)) file.write(server_pgpass.readAll());
    for (const QString role : {"owner", "station", "reader"}) {
      file.write(
          QString("*:*:%1:%1_%2:%2-%3\n").arg(database_.Name(), role, kPasswordTail).toUtf8());
    }
    file.close();
    // libpq reads no password file others may read.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    old_pgpass_ = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", pgpass.toUtf8());
    QProcess& made = SetUpDatabase();
    ASSERT_EQ(made.exitCode(), 0) << made.readAllStandardError().toStdString();
  }
  void TearDown() override {
    qputenv("PGPASSFILE", old_pgpass_);
    if (database_.Name().isEmpty()) return;
    std::string failed;
    EXPECT_TRUE(testing::AsSuperuser("postgres",
                                     QString("DROP DATABASE IF EXISTS %1 WITH (FORCE);"
                                             "DROP ROLE IF EXISTS %1_owner, %1_station, %1_reader;")
                                         .arg(database_.Name()),
                                     &failed))
        << failed;
  }

  // tools/line-database.sh with the passwords on its standard input, as an administrator
  // runs it: as the test server's superuser.
  QProcess& SetUpDatabase() {
    script_.setProcessEnvironment(testing::SuperuserEnvironment());
    script_.start("bash",
                  {QString(KOVIT_SOURCE_DIR) + "/tools/line-database.sh", database_.Name()});
    for (const QString role : {"owner", "station", "reader"}) {
      script_.write(QString("%1-%2\n").arg(role, kPasswordTail).toUtf8());
    }
    script_.closeWriteChannel();
    script_.waitForFinished(60000);
    return script_;
  }

  QString As(const QString& role) const { return database_.Address(database_.Name() + "_" + role); }

  testing::ProgramOutcome UpgradeAs(const QString& role) {
    return testing::RunProgram(KOVIT_PRODUCTION_TEST,
                               {"--store", As(role).toStdString(), "--upgrade-store"});
  }

  // The SQLSTATE the server answers `sql` with as `store`'s role; empty when it takes it.
  static QString Refusal(ResultsStore& store, const char* sql) {
    QSqlQuery query(store.Database());
    if (query.exec(sql)) return {};
    return query.lastError().nativeErrorCode();
  }

  static constexpr const char* kPasswordTail = "Pw'x;7";
  testing::OwnDatabase database_{"kovit_roles", testing::OwnDatabase::kMadeByTest};
  QTemporaryDir folder_;
  QByteArray old_pgpass_;
  QProcess script_;
};

const QDateTime kAt = QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate);

TEST_F(LineDatabase, OnlyTheOwnerMakesTheSchemaAndSaysItsVersion) {
  const auto station = UpgradeAs("station");
  EXPECT_EQ(station.exit_status, 2);
  EXPECT_NE(station.err.find("permission denied for schema public"), std::string::npos)
      << station.err;
  const auto owner = UpgradeAs("owner");
  EXPECT_EQ(owner.exit_status, 0) << owner.err;
  EXPECT_EQ(owner.out, "schema version " + std::to_string(ResultsStore::kSchemaVersion) + "\n");
  // The tables that say what the store is stay the owner's, though every table the owner
  // makes lets a station add rows by default.
  auto adding = testing::Checked(ResultsStore::Open(As("station"), ForAdding(As("station"))));
  ASSERT_TRUE(adding);
  for (const char* sql : {"INSERT INTO kovit_schema (version) VALUES (99)",
                          "INSERT INTO archived_runs (id, archive) VALUES ('id-b', 'x')"}) {
    EXPECT_EQ(Refusal(*adding, sql), "42501") << sql;
  }
}

TEST_F(LineDatabase, AStationAddsRunsButNeverChangesOrRemovesOne) {
  ASSERT_EQ(UpgradeAs("owner").exit_status, 0);
  // Again after the upgrade, as the README says: the grants on the tables it made.
  ASSERT_EQ(SetUpDatabase().exitCode(), 0) << script_.readAllStandardError().toStdString();
  auto station = testing::Checked(ResultsStore::Open(As("station"), ForAdding(As("station"))));
  ASSERT_TRUE(station);
  EXPECT_EQ(testing::Checked(
                station->Add(testing::SampleRun("id-a", "A1", "R1", Outcome::kFail, kAt,
                                                {{record::FaultKind::kStuckAt0, 3, 0, 2, "stuck"}}),
                             "a.json")),
            Added::kAdded);
  EXPECT_TRUE(station->AddRefusal({"A1", "line-1", "Operator", kAt, 3, "x"}));
  // A jig held, its FAIL named suspect, and the jig released: added, never changed.
  QSqlDatabase database = station->Database();
  const store::JigHold hold{
      "hold-1", "J1",     store::HoldKind::kAlikeFails, "id-a", 3, {}, {}, "stuck_at_0",
      3,        "line-1", "2026-12-01T09:00:00.000Z"};
  EXPECT_TRUE(store::KeepHold(database, hold, {{"id-a", record::Side::kAlarm, "A1", "hold-1"}}));
  EXPECT_TRUE(store::AddRelease(
      database, {"release-1", "J1", "Engineer", "checked", "line-1", "2026-12-01T10:00:00.000Z"}));
  for (const char* sql :
       {"UPDATE runs SET outcome = 'PASS'", "DELETE FROM runs", "UPDATE steps SET polls = 0",
        "DELETE FROM steps", "UPDATE faults SET text = ''", "DELETE FROM faults",
        "DELETE FROM jig_holds", "UPDATE jig_holds SET jig = 'J2'", "DELETE FROM suspect_fails",
        "UPDATE suspect_fails SET serial = 'A2'", "DELETE FROM jig_releases",
        "UPDATE jig_releases SET reason = ''", "TRUNCATE runs CASCADE",
        "UPDATE kovit_schema SET version = 1",
        "INSERT INTO archived_runs (id, archive) VALUES ('id-b', 'x')", "DROP TABLE runs"}) {
    EXPECT_EQ(Refusal(*station, sql), "42501") << sql;
  }
  auto owner = testing::Checked(ResultsStore::Open(As("owner"), ForReading(As("owner"))));
  QSqlQuery count(owner->Database());
  ASSERT_TRUE(count.exec("SELECT (SELECT COUNT(*) FROM runs), (SELECT COUNT(*) FROM faults)"));
  ASSERT_TRUE(count.next());
  EXPECT_EQ(count.value(0).toInt(), 1);
  EXPECT_EQ(count.value(1).toInt(), 1);
}

// What a station forwards of its jigs (marks, drift warnings, holds, suspect FAILs, releases)
// goes in as its role, which may add each of them and change or remove none; nor may it write
// the line's own queue.
TEST_F(LineDatabase, AStationForwardsItsJigsRecordsAndChangesNone) {
  ASSERT_EQ(UpgradeAs("owner").exit_status, 0);
  ASSERT_EQ(SetUpDatabase().exitCode(), 0) << script_.readAllStandardError().toStdString();
  const QString local = folder_.filePath("station.sqlite");
  {
    auto here = testing::Checked(ResultsStore::Open(local, OpenMode::kCreate));
    ASSERT_TRUE(here);
    ASSERT_TRUE(here->Add(testing::SampleRun("id-a", "A1", "R1", Outcome::kFail, kAt), "a.json",
                          ForLine::kQueue));
    QSqlDatabase database = here->Database();
    const JigWarningRow warning{"id-a", 5,
                                "J1",   record::Measured::kKnownGoodRelay,
                                "R1",   "one point beyond 3 sigma",
                                10.24,  0.44,
                                13,     11.74,
                                1200,   3400};
    ASSERT_TRUE(KeepJigWarnings(database, {warning}, ForLine::kQueue));
    const JigHold hold{"hold-1",
                       "J1",
                       HoldKind::kWarning,
                       "id-a",
                       5,
                       record::Measured::kKnownGoodRelay,
                       "R1",
                       {},
                       0,
                       "line-1",
                       "2026-12-01T09:00:00.000Z"};
    ASSERT_TRUE(KeepHold(database, hold, {{"id-a", record::Side::kAlarm, "A1", "hold-1"}},
                         ForLine::kQueue));
    ASSERT_TRUE(AddRelease(
        database, {"release-1", "J1", "Engineer", "checked", "line-1", "2026-12-01T10:00:00.000Z"},
        ForLine::kQueue));
    ASSERT_TRUE(here->MarkJig(
        {"J1", JigMarkKind::kJigServiced, {}, "line-1", "2026-12-01T11:00:00.000Z", "mark-1"},
        ForLine::kQueue));
  }
  const forward::PassResult pass = forward::ForwardPass(local, As("station"));
  EXPECT_EQ(pass.ended, forward::Ended::kDrained) << pass.why.toStdString();
  EXPECT_EQ(pass.forwarded, 6);
  EXPECT_TRUE(pass.set_aside.empty()) << pass.set_aside.front().reason.toStdString();
  auto station = testing::Checked(ResultsStore::Open(As("station"), ForAdding(As("station"))));
  ASSERT_TRUE(station);
  const struct {
    const char* table;
    const char* change;  // a column set to another value
  } tables[] = {{"jig_marks", "jig = 'J2'"},
                {"jig_warnings", "jig = 'J2'"},
                {"jig_holds", "jig = 'J2'"},
                {"suspect_fails", "serial = 'A2'"},
                {"jig_releases", "jig = 'J2'"}};
  for (const auto& t : tables) {
    QSqlQuery count(station->Database());
    ASSERT_TRUE(count.exec(QString("SELECT COUNT(*) FROM %1").arg(t.table)));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 1) << t.table;
    for (const QString& sql :
         {QString("UPDATE %1 SET %2").arg(t.table, t.change),
          QString("DELETE FROM %1").arg(t.table), QString("TRUNCATE %1").arg(t.table)}) {
      EXPECT_EQ(Refusal(*station, sql.toUtf8().constData()), "42501") << sql.toStdString();
    }
  }
  EXPECT_EQ(Refusal(*station,
                    "INSERT INTO outbox (seq, kind, item_id, body, queued_utc) VALUES "
                    "(1, 'run', 'x', '{}', 'now')"),
            "42501");
}

TEST_F(LineDatabase, TheReaderOnlyReads) {
  ASSERT_EQ(UpgradeAs("owner").exit_status, 0);
  auto reader = testing::Checked(ResultsStore::Open(As("reader"), ForReading(As("reader"))));
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->Yield(kAt.date(), kAt.date()));
  const auto added = reader->Add(testing::SampleRun("id-a", "A1", "R1", Outcome::kPass, kAt), "");
  ASSERT_FALSE(added);
  EXPECT_TRUE(added.error().text.contains("permission denied")) << added.error().text.toStdString();
  for (const char* sql : {"INSERT INTO refusals VALUES ('A', 's', 'o', 'at', 1, 'r')",
                          "DELETE FROM runs", "UPDATE kovit_schema SET version = 1"}) {
    EXPECT_EQ(Refusal(*reader, sql), "42501") << sql;
  }
}

// A station or a report never makes or upgrades the line's store: its schema is the owner's.
TEST_F(LineDatabase, AStoreNotOfThisVersionIsRefusedNamingBothAndTheOwnersCommand) {
  struct Case {
    const char* what;
    int owner_made;  // the schema version the owner left; 0: none
    QString expected;
  };
  const int latest = ResultsStore::kSchemaVersion;
  for (const Case& c : {Case{"no schema", 0, "is no results store"},
                        Case{"an older schema", latest - 1,
                             QString("has schema version %1, and this program uses version %2")
                                 .arg(latest - 1)
                                 .arg(latest)}}) {
    if (c.owner_made > 0) {
      ASSERT_TRUE(ResultsStore::Open(As("owner"), OpenMode::kCreate, c.owner_made)) << c.what;
    }
    for (const QString role : {"station", "reader"}) {
      const auto store = ResultsStore::Open(As(role), ForAdding(As(role)));
      ASSERT_FALSE(store) << c.what;
      const QString& text = store.error().text;
      EXPECT_TRUE(text.contains(c.expected)) << c.what << ": " << text.toStdString();
      EXPECT_TRUE(text.contains("--upgrade-store")) << text.toStdString();
    }
  }
  // Nothing was made or upgraded by them.
  const auto owner = ResultsStore::Open(As("owner"), OpenMode::kAsItIs);
  ASSERT_FALSE(owner);
  EXPECT_TRUE(owner.error().text.contains(QString("has schema version %1,").arg(latest - 1)))
      << owner.error().text.toStdString();
}

// The store over TLS: the server's certificate checked against the line's certificate
// authority, and a server whose certificate another authority signed refused.
TEST_F(LineDatabase, TlsWithTheLinesAuthorityAndNoneOther) {
  const QString ca = qEnvironmentVariable("KOVIT_TEST_POSTGRES_CA");
  // The suite's own server has TLS; one named by hand says where its authority is.
  ASSERT_FALSE(ca.isEmpty()) << "the test server names no certificate authority in "
                                "KOVIT_TEST_POSTGRES_CA (tools/test-postgres.sh start does)";
  const QString verified = As("owner") + "?sslmode=verify-full&sslrootcert=" + ca;
  auto owner = testing::Checked(ResultsStore::Open(verified, OpenMode::kCreate));
  ASSERT_TRUE(owner);
  QSqlQuery tls(owner->Database());
  ASSERT_TRUE(tls.exec("SELECT ssl, version FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
  ASSERT_TRUE(tls.next());
  EXPECT_TRUE(tls.value(0).toBool());
  EXPECT_TRUE(tls.value(1).toString().startsWith("TLS")) << tls.value(1).toString().toStdString();

  const QString other_ca = folder_.filePath("other-ca.crt");
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                            "/CN=another authority", "-keyout", folder_.filePath("other-ca.key"),
                            "-out", other_ca});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  const auto refused = ResultsStore::Open(
      As("owner") + "?sslmode=verify-full&sslrootcert=" + other_ca, OpenMode::kCreate);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text.contains("certificate verify failed"))
      << refused.error().text.toStdString();
}

// A connection the server refuses says why, and never the password it was offered.
TEST_F(LineDatabase, AFailedConnectionNeverShowsThePassword) {
  const QByteArray wrong = "Wrong-Secret-1234";
  const QByteArray old_password = qgetenv("PGPASSWORD");
  qputenv("PGPASSFILE", folder_.filePath("no-such-file").toUtf8());
  qputenv("PGPASSWORD", wrong);
  const auto store = ResultsStore::Open(As("station"), ForAdding(As("station")));
  qputenv("PGPASSWORD", old_password);
  if (old_password.isEmpty()) qunsetenv("PGPASSWORD");
  ASSERT_FALSE(store);
  EXPECT_TRUE(store.error().text.contains("password authentication failed"))
      << store.error().text.toStdString();
  EXPECT_FALSE(store.error().text.contains(wrong)) << store.error().text.toStdString();
}

}  // namespace
}  // namespace kovit::store
