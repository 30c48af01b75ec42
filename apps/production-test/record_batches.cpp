/*
 * Keeps one batch of a folder's records under way ahead of the caller. The constructor starts the
 * first read, and each Next() collects the pending batch and starts the following one, so at most
 * one read is outstanding. With 450 names and batches of 200, Next() covers 200, 200 and 50 names,
 * then gives none.
 */
#include "apps/production-test/record_batches.h"

#include <QFile>
#include <utility>

#include "record/record_reader.h"

namespace kovit::production::cli {

namespace {

RecordBatches::Batch Read(const QDir& folder, const QStringList& names) {
  RecordBatches::Batch batch;
  for (const QString& name : names) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      batch.refused.push_back({name, file.errorString()});
      continue;
    }
    auto read = record::RecordFromJson(file.readAll());
    if (!read) {
      batch.refused.push_back({name, read.error().text});
      continue;
    }
    batch.records.push_back({std::move(*read), path});
  }
  return batch;
}

}  // namespace

RecordBatches::RecordBatches(const QDir& folder, QStringList names, std::size_t batch_size)
    : folder_(folder), names_(std::move(names)), batch_size_(batch_size) {
  ReadAhead();
}

RecordBatches::~RecordBatches() {
  if (ahead_.valid()) ahead_.wait();
}

std::optional<RecordBatches::Batch> RecordBatches::Next() {
  if (!ahead_.valid()) return std::nullopt;
  // get() leaves ahead_ without a result to wait for; unless ReadAhead() sets it again, the next
  // call finds it invalid and reports the end.
  Batch batch = ahead_.get();
  ReadAhead();
  return batch;
}

void RecordBatches::ReadAhead() {
  if (next_name_ >= names_.size()) return;
  const QStringList names = names_.mid(next_name_, static_cast<qsizetype>(batch_size_));
  next_name_ += names.size();
  // A thread when one can be had, else read when asked for: the import goes on either way.
  ahead_ = std::async(std::launch::async | std::launch::deferred,
                      [folder = folder_, names] { return Read(folder, names); });
}

}  // namespace kovit::production::cli
