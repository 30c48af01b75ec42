#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "record/run_record.h"
#include "store/channel_settles.h"
#include "store/units.h"

namespace kovit::store {

enum class Added { kAdded, kAlreadyThere };

// Whether the run `id` was moved out of the store into an archive file.
Expected<bool> IsArchived(QSqlDatabase& database, const QString& id);

// Adds a run, its steps and its faults by the record's id, within the caller's transaction,
// with its channels' settle times (in channel_settles and in the run's own row) derived from the
// steps, and counts it in the
// units table as an attempt at each unit it was one at; a run already there, or archived out of the
// store, is left as it is and counted no second time. Whether the run was an attempt at each of its
// units is worked out here, once, by record::IsAttempt.
Expected<Added> AddRun(QSqlDatabase& database, const record::RunRecord& record,
                       const QString& record_path);
// The run's own rows alone (runs, its channels' columns in it, steps, faults), the other tables
// derived from them left as they are: AddRun's part that comes before the rows of
// channel_settles and the units' upkeep.
Expected<Added> AddRunRows(QSqlDatabase& database, const record::RunRecord& record,
                           const QString& record_path);

// AddRun on one connection, its statements prepared once and kept: an import adds thousands of
// runs, a station run after run, and each prepare is SQLite parsing the statement again or a
// round trip to the server. A statement that failed is prepared again at its next use, whatever
// the server made of it. Destroy it before the connection goes.
class RunWriter {
 public:
  explicit RunWriter(QSqlDatabase database);
  ~RunWriter();
  RunWriter(const RunWriter&) = delete;
  RunWriter& operator=(const RunWriter&) = delete;

  // AddRun.
  Expected<Added> Add(const record::RunRecord& record, const QString& record_path);
  // Add without the units' upkeep: the run's own rows and its channels'.
  Expected<Added> AddWithoutUnits(const record::RunRecord& record, const QString& record_path);
  // AddRunRows; its channels' settles, for the rows derived from them, into `settles` when
  // given.
  Expected<Added> AddOwnRows(const record::RunRecord& record, const QString& record_path,
                             std::vector<ChannelSettle>* settles = nullptr);

 private:
  Expected<Added> AddCounting(const record::RunRecord& record, const QString& record_path,
                              bool count_units);

  QSqlDatabase database_;
  std::optional<QSqlQuery> archived_;
  std::optional<QSqlQuery> run_;
  std::map<int, std::optional<QSqlQuery>> steps_;   // by rows a statement
  std::map<int, std::optional<QSqlQuery>> faults_;  // by rows a statement
  std::optional<QSqlQuery> channels_;
  UnitsUpkeep units_;
};

}  // namespace kovit::store
