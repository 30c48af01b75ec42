// What a station kept forwarded to the line's store: once after a run or a jig's record, and
// the whole queue on --forward; --forward --dry-run lists it.
#include <chrono>
#include <cstdio>

#include "apps/production-test/command_line.h"
#include "forward/forward_pass.h"
#include "store/results_store.h"
#include "store/server_address.h"

namespace kovit::production::cli {

namespace {

// The try after a run keeps one bound, whatever the server or the network does: connecting,
// the session's set-up, the schema's check and every entry's adding are over by then, so
// that the operator waits for the next unit, not for the network. No entry is begun in its
// second half: an entry begun has three seconds at least, where one takes milliseconds.
constexpr std::chrono::seconds kTryAfterKeeping{6};

void SaySetAside(const std::vector<store::SetAsideEntry>& entries) {
  for (const store::SetAsideEntry& entry : entries) {
    std::fprintf(stderr, "%s: set aside, refused by the line's store: %s: %s\n", kName,
                 qPrintable(entry.Shown()), qPrintable(entry.reason));
  }
}

// Everything queued and set aside, without a word to the line's store.
int DryRun(const CommandLine& line) {
  auto here = store::ResultsStore::Open(line.parser.value(line.store),
                                        store::ResultsStore::Mode::kExisting);
  if (!here) return StoreFailed(here.error());
  const auto queued = (*here)->QueuedList();
  if (!queued) return StoreFailed(queued.error());
  const auto state = (*here)->Outbox();
  if (!state) return StoreFailed(state.error());
  // An entry a line, whatever lines the server's reason came in.
  for (const store::QueuedEntry& entry : *queued) {
    std::printf("queued %s since %s", qPrintable(entry.Shown()), qPrintable(entry.queued_utc));
    if (entry.attempts > 0) {
      std::printf(", %d failed tries, the latest: %s", entry.attempts,
                  qPrintable(entry.last_reason.simplified()));
    }
    std::printf("\n");
  }
  for (const store::SetAsideEntry& entry : state->set_aside) {
    std::printf("set aside %s: %s\n", qPrintable(entry.Shown()),
                qPrintable(entry.reason.simplified()));
  }
  std::printf("%d queued (%d runs), %zu set aside\n", state->queued, state->queued_runs,
              state->set_aside.size());
  if (state->queued > 0) return status::kForwardLeftQueued;
  return state->set_aside.empty() ? status::kDone : status::kForwardSetAside;
}

}  // namespace

std::optional<int> LineStoreMistake(const CommandLine& line) {
  if (!line.parser.isSet(line.line_store)) return std::nullopt;
  if (!line.parser.isSet(line.store)) {
    return Usage("--line-store needs --store: the station's own store, where runs wait");
  }
  if (store::NamesAServer(line.parser.value(line.store))) {
    return Usage("with --line-store, --store must be this station's SQLite file, not a server");
  }
  const QString address = line.parser.value(line.line_store);
  if (!store::NamesAServer(address)) {
    return Usage("--line-store takes a postgresql://user@host:port/db address, not '" + address +
                 "'");
  }
  // Said now, not as an outage run after run while the queue grows.
  if (const auto parsed = store::ParseServerAddress(address); !parsed) {
    return Usage("--line-store: " + parsed.error().text);
  }
  return std::nullopt;
}

store::ForLine ForTheLine(const CommandLine& line) {
  return line.parser.isSet(line.line_store) ? store::ForLine::kQueue : store::ForLine::kNo;
}

void ForwardAfterKeeping(const CommandLine& line) {
  const auto now = std::chrono::steady_clock::now();
  forward::PassLimits limits;
  limits.deadline = now + kTryAfterKeeping / 2;
  limits.ends_by = now + kTryAfterKeeping;
  limits.answer_bound = kTryAfterKeeping;
  const forward::PassResult pass = forward::ForwardPass(line.parser.value(line.store),
                                                        line.parser.value(line.line_store), limits);
  SaySetAside(pass.set_aside);
  if (pass.left > 0) {
    std::fprintf(stderr, "%s: %d still queued for the line's store: %s\n", kName, pass.left,
                 qPrintable(pass.why));
  } else if (pass.left < 0) {
    std::fprintf(stderr, "%s: the queue for the line's store is unknown: %s\n", kName,
                 qPrintable(pass.why));
  }
}

int Forward(const CommandLine& line) {
  if (!line.parser.isSet(line.store)) return Usage("--forward needs --store");
  if (line.parser.isSet(line.dry_run)) {
    if (store::NamesAServer(line.parser.value(line.store))) {
      return Usage("--forward --dry-run lists the queue in a station's own SQLite --store");
    }
    if (const auto mistake = LineStoreMistake(line)) return *mistake;
    return DryRun(line);
  }
  if (!line.parser.isSet(line.line_store)) return Usage("--forward needs --line-store");
  if (const auto mistake = LineStoreMistake(line)) return *mistake;
  const forward::PassResult pass =
      forward::ForwardPass(line.parser.value(line.store), line.parser.value(line.line_store));
  if (pass.ended == forward::Ended::kLocal) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(pass.why));
    return status::kForwardLeftQueued;
  }
  // Everything set aside so far, not only in this pass: each waits for a person.
  auto here = store::ResultsStore::Open(line.parser.value(line.store),
                                        store::ResultsStore::Mode::kExisting);
  const auto state = here ? (*here)->Outbox() : Expected<store::OutboxState>(here.error());
  if (!state) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(state.error().text));
    return status::kForwardLeftQueued;
  }
  SaySetAside(state->set_aside);
  std::printf("%d forwarded, %zu set aside, %d left queued\n", pass.forwarded,
              state->set_aside.size(), pass.left);
  if (pass.left > 0) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(pass.why));
    return status::kForwardLeftQueued;
  }
  return state->set_aside.empty() ? 0 : status::kForwardSetAside;
}

}  // namespace kovit::production::cli
