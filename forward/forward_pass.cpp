#include "forward/forward_pass.h"

#include <cmath>
#include <memory>

#include "forward/answers.h"
#include "record/record_reader.h"
#include "store/jig_records.h"
#include "store/results_store.h"
#include "store/server_address.h"

namespace kovit::forward {

namespace {

using store::QueuedEntry;
using store::QueuedKind;
using store::ResultsStore;

// Entries read from the queue at a time: the queue may be long after a day away.
constexpr int kBatch = 100;

// PostgreSQL's answer to a statement it gave up itself at its statement_timeout.
constexpr const char* kGaveUp = "57014";

bool TimeIsUp(const PassLimits& limits) {
  return std::chrono::steady_clock::now() >= limits.deadline ||
         (limits.stop && limits.stop->load());
}

QString InSeconds(std::chrono::milliseconds bound) {
  return QString::number(std::round(double(bound.count()) / 100.0) / 10.0) + " s";
}

class Pass {
 public:
  Pass(ResultsStore& here, const QString& line, const PassLimits& limits)
      : here_(here), line_(line), limits_(limits) {}

  // Parts from the line's store within what is left of the pass's bound.
  void Part() {
    if (there_) there_->Close(store::Sooner(limits_.ends_by, store::kServerPartingBound));
  }

  PassResult Run() {
    while (true) {
      const auto queued = here_.Queued(kBatch);
      if (!queued) return Local(queued.error());
      if (queued->empty()) return End(Ended::kDrained, {});
      for (const QueuedEntry& entry : *queued) {
        if (TimeIsUp(limits_)) {
          return End(Ended::kOutOfTime, "the time for forwarding ran out before the queue did");
        }
        if (!there_) {
          if (auto stop = Open(entry)) return *std::move(stop);
        }
        if (auto stop = Forward(entry)) return *std::move(stop);
      }
    }
  }

 private:
  // The line's store, or why the pass ends here.
  std::optional<PassResult> Open(const QueuedEntry& entry) {
    // An address that cannot be used is the setting's mistake, not an outage: said as such,
    // whatever the network does.
    if (store::NamesAServer(line_)) {
      if (const auto address = store::ParseServerAddress(line_); !address) {
        return KeepQueued(entry, Ended::kNotTaken,
                          "the line's store's address cannot be used: " + address.error().text);
      }
    }
    auto opened =
        ResultsStore::Open(line_, ResultsStore::Mode::kAsItIs, ResultsStore::kSchemaVersion,
                           store::Sooner(limits_.ends_by, store::kServerAnswerBound));
    if (!opened) {
      const Error& why = opened.error();
      if (why.code == ResultsStore::kOtherSchema) {
        return KeepQueued(entry, Ended::kNotTaken, why.text);
      }
      return KeepQueued(entry, Ended::kAway,
                        why.code == kGaveUp ? "the line's store is slow to answer: " + why.text
                                            : "the line's store is out of reach: " + why.text);
    }
    there_ = std::move(*opened);
    return std::nullopt;
  }

  // Adds the entry's run or row to the line's store.
  Done Add(const QueuedEntry& entry) {
    if (entry.kind != QueuedKind::kRun) {
      QSqlDatabase database = there_->Database();
      return store::AddQueuedJigRecord(database, entry.kind, entry.body);
    }
    const auto record = record::RecordFromJson(entry.body);
    if (!record) {
      return Error{"its record cannot be read: " + record.error().text, store::kUnreadableEntry};
    }
    const auto added = there_->Add(*record, entry.record_path);
    if (!added) return added.error();
    return {};
  }

  // The entry on the line's store, or why the pass ends here.
  std::optional<PassResult> Forward(const QueuedEntry& entry) {
    const store::Deadline until = store::Sooner(limits_.ends_by, limits_.answer_bound);
    const auto bound = store::Left(until);
    const store::ServerWatch watch(there_->Database(), until);
    Done added = there_->GiveUpBefore(until);
    if (added) added = Add(entry);
    if (!added && watch.Cut()) {
      return KeepQueued(entry, Ended::kAway,
                        QString("the line's store did not answer within %1: the network to it "
                                "takes bytes and gives none back, or the server has stopped")
                            .arg(InSeconds(bound)));
    }
    if (added) {
      if (const Done dequeued = here_.Dequeue(entry.kind, entry.id); !dequeued) {
        return Local(dequeued.error());
      }
      ++result_.forwarded;
      return std::nullopt;
    }
    const Error& why = added.error();
    if (why.code == store::kUnreadableEntry) return SetAside(entry, why.text);
    // The server itself gave the statement up before the bound: it is there, and slow.
    if (why.code == kGaveUp) {
      return KeepQueued(entry, Ended::kAway, "the line's store is slow to answer: " + why.text);
    }
    switch (AnswerOf(why.code)) {
      case Answer::kRefused:
        return SetAside(entry, why.text);
      case Answer::kAway:
        return KeepQueued(entry, Ended::kAway, "the line's store is out of reach: " + why.text);
      case Answer::kOther:
        break;
    }
    // A connection lost mid-way comes with no SQLSTATE of the server's.
    if (!there_->Reachable()) {
      return KeepQueued(entry, Ended::kAway, "the line's store is out of reach: " + why.text);
    }
    return KeepQueued(entry, Ended::kNotTaken,
                      "the line's store did not take the " + entry.Shown() + ": " + why.text);
  }

  std::optional<PassResult> SetAside(const QueuedEntry& entry, const QString& reason) {
    if (const Done aside = here_.SetAside(entry.kind, entry.id, reason); !aside) {
      return Local(aside.error());
    }
    result_.set_aside.push_back({entry.kind, entry.id, reason});
    return std::nullopt;
  }

  PassResult KeepQueued(const QueuedEntry& entry, Ended ended, const QString& why) {
    // The reason stays with the queue, for the window that shows it.
    if (const Done noted = here_.NoteFailedTry(entry.kind, entry.id, why); !noted) {
      return Local(noted.error());
    }
    return End(ended, why);
  }

  // Overwrites how and why the pass ended, but keeps the forwarded count and the set-aside runs,
  // which did happen.
  PassResult Local(const Error& error) {
    result_.left = -1;
    result_.ended = Ended::kLocal;
    result_.why = "the station's own store failed: " + error.text;
    return result_;
  }

  PassResult End(Ended ended, const QString& why) {
    result_.ended = ended;
    result_.why = why;
    const auto state = here_.Outbox();
    // Even a drained pass ends as kLocal when what is left cannot be counted.
    if (!state) return Local(state.error());
    result_.left = state->queued;
    return result_;
  }

  ResultsStore& here_;
  const QString& line_;
  const PassLimits& limits_;
  std::unique_ptr<ResultsStore> there_;
  PassResult result_;
};

}  // namespace

PassResult ForwardPass(const QString& local, const QString& line, const PassLimits& limits) {
  auto here = ResultsStore::Open(local, ResultsStore::Mode::kExisting);
  if (!here) {
    PassResult result;
    result.ended = Ended::kLocal;
    result.left = -1;
    result.why = "the station's own store failed: " + here.error().text;
    return result;
  }
  Pass pass(**here, line, limits);
  PassResult result = pass.Run();
  pass.Part();
  return result;
}

}  // namespace kovit::forward
