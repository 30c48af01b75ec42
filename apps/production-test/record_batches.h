#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <future>
#include <optional>
#include <vector>

#include "store/results_store.h"

namespace kovit::production::cli {

// A folder's records read in batches, the batch after the caller's read and parsed on a thread
// of its own while the caller adds this one to a store: an import takes about as long as the
// slower of reading and adding rather than both.
class RecordBatches {
 public:
  struct Refused {
    QString name;
    QString reason;
  };
  struct Batch {
    std::vector<store::ResultsStore::RecordAt> records;
    std::vector<Refused> refused;  // files that could not be read or were no record
  };

  RecordBatches(const QDir& folder, QStringList names, std::size_t batch_size);
  // Waits for the batch being read ahead, at most one batch's reading.
  ~RecordBatches();
  RecordBatches(const RecordBatches&) = delete;
  RecordBatches& operator=(const RecordBatches&) = delete;

  // The next batch in the names' order; none once every name was read.
  std::optional<Batch> Next();

 private:
  void ReadAhead();

  QDir folder_;
  QStringList names_;
  std::size_t batch_size_;
  qsizetype next_name_ = 0;
  std::future<Batch> ahead_;
};

}  // namespace kovit::production::cli
