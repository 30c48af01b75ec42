#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <string>
#include <utility>
#include <vector>

namespace kovit::testing {

class OwnPostgres;

// The PostgreSQL server the tests and the benchmark run against: the one KOVIT_TEST_POSTGRES
// names (PGPASSFILE and KOVIT_TEST_POSTGRES_CA as they are; its superuser reached as root
// through the system's postgres user, or as KOVIT_TEST_POSTGRES_SUPERUSER says), or else the
// suite's own, which ctest starts before the first case that needs one (suite-postgres) and
// names in the file KOVIT_TEST_POSTGRES_SUITE gives.
struct TestServer {
  QString address;      // postgresql://ROLE@HOST:PORT/DATABASE; empty: none
  std::string why_not;  // why there is none
  // There should have been one: the suite's run started one and this process cannot reach
  // it. A failure of the case, never a reason to skip it.
  bool missing = false;
};

// The server, the suite's own put in this process's environment (KOVIT_TEST_POSTGRES and the
// rest) for it and every program it starts.
TestServer FindTestServer();

// The variables that name `server` as the test server, as the suite's file holds them.
std::vector<std::pair<QString, QString>> TestServerVariables(const OwnPostgres& server);

// SQL run by psql as the test server's superuser (in `database`): psql's output, or false
// with psql's complaint in `output`.
bool AsSuperuser(const QString& database, const QString& sql, std::string* output);
// The environment in which psql reaches the test server's superuser by itself (PGHOST,
// PGPORT, PGUSER), for a tool that runs psql (tools/line-database.sh); the process's own
// where the system's postgres user is the way in.
QProcessEnvironment SuperuserEnvironment();

}  // namespace kovit::testing
