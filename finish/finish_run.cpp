/*
 * Takes one finished run through its outputs in a fixed order: record files, optional PDF,
 * optional store with the jig judged and perhaps held, then the printer. Until the run is in the
 * store, a failure leaves through Unkept, which removes the files written so far. After that, a
 * failure is only noted in its own field and the run stays kept.
 */
#include "finish/finish_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "finish/jig_health.h"
#include "finish/record_files.h"
#include "page/unit_page.h"
#include "store/results_store.h"

namespace kovit::finish {

namespace {

// Nothing of a run that could not be kept whole stays behind to be taken for it.
Finished Unkept(Finished finished, Error why) {
  for (const QString& path : {finished.json, finished.junit, finished.page}) {
    if (!path.isEmpty()) QFile::remove(path);
  }
  // A fresh result, so that the caller gets no path to a file just removed.
  Finished out;
  out.failure = std::move(why);
  return out;
}

}  // namespace

Finished FinishRun(const record::RunRecord& record, const FinishPlan& plan) {
  Finished finished;
  const auto records = WriteRecords(record, QDir(plan.records_folder));
  if (!records) return Unkept(finished, records.error());
  finished.json = records->json;
  finished.junit = records->junit;

  if (plan.page) {
    const QString path = PagePath(finished.json);
    const auto pdf = page::UnitPagePdf(record);
    if (!pdf) return Unkept(finished, pdf.error());
    if (const Done written = WriteNew(path, *pdf); !written) {
      return Unkept(finished, written.error());
    }
    // Set only once the write has worked: when WriteNew fails, Unkept leaves whatever stands at
    // that path alone.
    finished.page = path;
  }

  if (!plan.store.isEmpty()) {
    auto results = store::ResultsStore::Open(plan.store, store::ForAdding(plan.store));
    if (!results) {
      return Unkept(finished, Error{"cannot use the store: " + results.error().text});
    }
    // The run, and what it found about its jig behind it, queued in the transactions that keep
    // them: the line's store learns them in that order.
    const store::ForLine for_line =
        plan.queue_for_line ? store::ForLine::kQueue : store::ForLine::kNo;
    const auto added = (*results)->Add(record, finished.json, for_line);
    if (!added) {
      return Unkept(finished, Error{"cannot add the run to the store: " + added.error().text});
    }
    // No return through Unkept from here on: the store has the run and was given the JSON's path.
    finished.stored = true;
    if (record.reference || record.known_good != record::KnownGood::kNone) {
      auto warnings = JudgeJigHealth(**results, record, for_line);
      if (warnings) {
        finished.jig_warnings = std::move(*warnings);
        finished.jig_judged = true;
      } else {
        finished.jig_health = Error{"cannot judge the jig's health: " + warnings.error().text};
      }
    }
    // Ordinary runs come here too, with no warnings, so that their FAILs are counted. After a
    // failed judgement the hold is skipped and the first reason stays.
    if (!finished.jig_health) {
      auto held =
          HoldJigAfter(**results, record, finished.jig_warnings, plan.alike_fails, for_line);
      if (held) {
        finished.jig_hold = std::move(*held);
      } else {
        finished.jig_health =
            Error{"cannot judge whether the jig is to be held: " + held.error().text};
      }
    }
  }

  if (plan.print) {
    if (const Done printed = plan.print(record); !printed) finished.printing = printed.error();
  }
  return finished;
}

}  // namespace kovit::finish
