#pragma once

#include <QSqlDatabase>
#include <QString>
#include <string>

namespace kovit::bench {

// Fills an empty store in SQL, on SQLite or PostgreSQL, in one transaction: `runs` runs from
// 1 January 2025 a minute apart (eight stations, each its own jig; three operators; a lot of
// 20,000; a FAIL in twenty whose pair the next run retests, an ERROR in 97, an aborted run in
// 500), their faults, the steps of the runs whose local day lies from `steps_from` to
// `steps_until`, and the units those runs' attempts make; then the planner's figures. False,
// with the server's reason in `failure`, when it cannot.
bool GenerateLineStore(QSqlDatabase& database, int runs, const QString& steps_from,
                       const QString& steps_until, std::string& failure);

}  // namespace kovit::bench
