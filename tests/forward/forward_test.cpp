// Runs kept at a station reach the line's store exactly once, through outages: a real
// PostgreSQL server behind a proxy that the test stalls or cuts, and a station's SQLite store.
#include <gtest/gtest.h>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include "forward/answers.h"
#include "forward/backoff.h"
#include "forward/forward_pass.h"
#include "store/results_store.h"
#include "tests/forward/line_store_rig.h"
#include "tests/store/checked.h"
#include "tests/store/sample_runs.h"

namespace kovit::forward {
namespace {

using record::Outcome;
using store::ResultsStore;
using testing::Checked;

record::RunRecord SampleRun(const QString& id) {
  return testing::SampleRun(id, "A1", "R1", Outcome::kPass,
                            QDateTime::fromString("2026-12-01T08:00:00", Qt::ISODate));
}

// Whether `holds` came true within `bound`, looked at every 20 ms.
template <class Condition>
bool HoldsWithin(std::chrono::seconds bound, Condition holds) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class Forwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why_not = line_.Start();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    line_.Open();
    local_ = folder_.filePath("station.sqlite");
    station_ = Checked(ResultsStore::Open(local_, ResultsStore::Mode::kCreate));
  }

  // Runs kept at the station and queued for the line, in this order.
  void Keep(const std::vector<record::RunRecord>& runs) {
    for (const record::RunRecord& run : runs) {
      ASSERT_EQ(Checked(station_->Add(run, "/records/" + run.id + ".json",
                                      ResultsStore::ForLine::kQueue)),
                ResultsStore::Added::kAdded);
    }
  }

  PassResult Pass() { return ForwardPass(local_, line_.Address()); }

  store::OutboxState Queue() { return Checked(station_->Outbox()); }

  // How many times the run is on the line's store, and how many steps it has there.
  int OnTheLine(const QString& id) {
    return line_.Count("SELECT COUNT(*) FROM runs WHERE id = '" + id + "'");
  }
  int StepsOnTheLine(const QString& id) {
    return line_.Count("SELECT COUNT(*) FROM steps WHERE run_id = '" + id + "'");
  }

  testing::LineStoreRig line_;
  QTemporaryDir folder_;
  QString local_;
  std::unique_ptr<ResultsStore> station_;
};

TEST_F(Forwarding, ReachableServerTakesEveryRunOnceAndTheQueueEmpties) {
  Keep({SampleRun("run-1"), SampleRun("run-2"), SampleRun("run-3")});
  ASSERT_EQ(Queue().queued, 3);
  const PassResult pass = Pass();
  EXPECT_EQ(pass.ended, Ended::kDrained) << pass.why.toStdString();
  EXPECT_EQ(pass.forwarded, 3);
  EXPECT_EQ(pass.left, 0);
  EXPECT_TRUE(Queue().Empty());
  for (const QString id : {"run-1", "run-2", "run-3"}) {
    EXPECT_EQ(OnTheLine(id), 1) << id.toStdString();
    EXPECT_EQ(StepsOnTheLine(id), 18) << id.toStdString();
  }
  // Nothing left to go: a second pass forwards nothing.
  EXPECT_EQ(Pass().forwarded, 0);
}

// The way to the server cut or silently stalled: the runs stay queued with the reason, the
// try ends within the connection's bound, and once the way is back they all arrive.
struct Outage {
  const char* name;
  void (testing::TcpProxy::*make)();
};

class ForwardingThroughAnOutage : public Forwarding,
                                  public ::testing::WithParamInterface<Outage> {};

TEST_P(ForwardingThroughAnOutage, KeepsTheQueueWithTheReasonThenDrains) {
  (line_.Proxy().*GetParam().make)();
  Keep({SampleRun("run-1"), SampleRun("run-2")});
  const auto started = std::chrono::steady_clock::now();
  const PassResult away = Pass();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15))
      << "a try at a server that is away must end within the connection's bound";
  EXPECT_EQ(away.ended, Ended::kAway);
  EXPECT_EQ(away.forwarded, 0);
  EXPECT_EQ(away.left, 2);
  EXPECT_TRUE(away.why.startsWith("the line's store is out of reach")) << away.why.toStdString();
  const store::OutboxState queue = Queue();
  EXPECT_EQ(queue.queued, 2);
  EXPECT_EQ(queue.last_reason, away.why);
  EXPECT_FALSE(queue.oldest_queued_utc.isEmpty());

  line_.Proxy().Pass();
  const PassResult back = Pass();
  EXPECT_EQ(back.ended, Ended::kDrained) << back.why.toStdString();
  EXPECT_EQ(back.forwarded, 2);
  EXPECT_EQ(OnTheLine("run-1"), 1);
  EXPECT_EQ(OnTheLine("run-2"), 1);
  EXPECT_TRUE(Queue().Empty());
}

INSTANTIATE_TEST_SUITE_P(Outages, ForwardingThroughAnOutage,
                         ::testing::Values(Outage{"Cut", &testing::TcpProxy::Cut},
                                           Outage{"Stalled", &testing::TcpProxy::Stall}),
                         [](const auto& info) { return std::string(info.param.name); });

// The server refuses one run's values: that run is set aside with the server's reason, and
// the runs queued after it still arrive.
struct Refusal {
  const char* name;
  const char* line_rule;  // what the line's administrator made the server check
  const char* reason;     // part of the server's reason
};

class ForwardingARefusedRun : public Forwarding, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ForwardingARefusedRun, SetsItAsideAndTheRestArrive) {
  line_.Exec(GetParam().line_rule);
  record::RunRecord refused = SampleRun("run-2");
  refused.lot = "LOT-0123456789-TOO-LONG";
  Keep({SampleRun("run-1"), refused, SampleRun("run-3")});
  const PassResult pass = Pass();
  EXPECT_EQ(pass.ended, Ended::kDrained) << pass.why.toStdString();
  EXPECT_EQ(pass.forwarded, 2);
  ASSERT_EQ(pass.set_aside.size(), 1u);
  EXPECT_EQ(pass.set_aside[0].id, "run-2");
  EXPECT_TRUE(pass.set_aside[0].reason.contains(GetParam().reason))
      << pass.set_aside[0].reason.toStdString();
  EXPECT_EQ(OnTheLine("run-1"), 1);
  EXPECT_EQ(OnTheLine("run-2"), 0);
  EXPECT_EQ(OnTheLine("run-3"), 1);
  const store::OutboxState queue = Queue();
  EXPECT_EQ(queue.queued, 0);
  ASSERT_EQ(queue.set_aside.size(), 1u);
  EXPECT_EQ(queue.set_aside[0].id, "run-2");
  EXPECT_EQ(queue.set_aside[0].reason, pass.set_aside[0].reason);
  // Set aside, it is not tried again.
  EXPECT_EQ(Pass().set_aside.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ForwardingARefusedRun,
    ::testing::Values(
        // SQLSTATE 22001
        Refusal{"ValueTooLong", "ALTER TABLE runs ALTER COLUMN lot TYPE VARCHAR(12)", "too long"},
        // SQLSTATE 23514
        Refusal{"ConstraintBroken",
                "ALTER TABLE runs ADD CONSTRAINT short_lots CHECK (length(lot) <= 12)",
                "short_lots"}),
    [](const auto& info) { return std::string(info.param.name); });

// A pass cut off after the server committed a run but before the station took it out of its
// queue: the next pass finds the run there by its id and adds nothing twice.
// A way to the server that takes every byte and gives none back (a stalled proxy, a NAT
// that lost its state) once the connection is made: the network's own time-outs see nothing
// wrong, so the work on the connection is bounded by the program itself.
TEST_F(Forwarding, ServerThatStopsAnsweringMidPassIsAnOutageWithinTheBound) {
  constexpr int kRuns = 400;
  std::vector<record::RunRecord> runs;
  for (int n = 1; n <= kRuns; ++n) runs.push_back(SampleRun(QString("run-%1").arg(n)));
  Keep(runs);
  PassLimits limits;
  limits.answer_bound = std::chrono::milliseconds(1500);
  std::atomic<bool> ended{false};
  PassResult pass;
  std::thread passing([&] {
    pass = ForwardPass(local_, line_.Address(), limits);
    ended = true;
  });
  // Some runs are over before the way stalls; a run under way then waits on it.
  HoldsWithin(std::chrono::seconds(60),
              [&] { return ended || line_.Count("SELECT COUNT(*) FROM runs") >= 5; });
  line_.Proxy().Stall();
  const bool ended_in_time = HoldsWithin(std::chrono::seconds(30), [&] { return ended.load(); });
  // A pass still waiting is let go, so that the test ends either way.
  if (!ended_in_time) line_.Proxy().Cut();
  passing.join();
  ASSERT_TRUE(ended_in_time) << "the pass still waited 30 s after the network stalled";
  ASSERT_LT(pass.forwarded, kRuns) << "the pass was over before the network stalled";
  EXPECT_EQ(pass.ended, Ended::kAway) << pass.why.toStdString();
  EXPECT_TRUE(pass.why.contains("did not answer within 1.5 s")) << pass.why.toStdString();
  EXPECT_EQ(pass.left, kRuns - pass.forwarded);
  // Back again, the rest go, none twice.
  line_.Proxy().Pass();
  const PassResult after = Pass();
  EXPECT_EQ(after.ended, Ended::kDrained) << after.why.toStdString();
  EXPECT_EQ(line_.Count("SELECT COUNT(*) FROM runs"), kRuns);
}

// A station's connection to the line's store ends after its last run, and the network may
// have gone silent since: the statements the store kept prepared are freed on the server one
// round trip each, and ending waited on them for ever (a station's forward never ended).
TEST_F(Forwarding, StoreLeftOnANetworkGoneSilentLetsGoWithinItsBound) {
  // The store lives and ends on a thread of its own, as a connection is its thread's.
  std::atomic<int> stage{0};  // 1 added, 2 the network stalled, 3 the store ended; -1 failed
  std::string failure;
  std::thread station([&] {
    auto line = ResultsStore::Open(line_.Address(), ResultsStore::Mode::kAsItIs);
    const auto added = line ? (*line)->Add(SampleRun("run-1"), "/records/run-1.json")
                            : Expected<ResultsStore::Added>(line.error());
    if (!added) {
      failure = added.error().text.toStdString();
      stage = -1;
      return;
    }
    stage = 1;
    while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    line->reset();
    stage = 3;
  });
  const auto waited = [&](int until, std::chrono::seconds bound) {
    HoldsWithin(bound, [&] { return stage == until || stage == -1; });
    return stage == until;
  };
  if (waited(1, std::chrono::seconds(60))) {
    line_.Proxy().Stall();
    stage = 2;
  }
  const bool ended_in_time = waited(3, std::chrono::seconds(30));
  // A store still waiting is let go, so that the test ends either way.
  if (!ended_in_time) line_.Proxy().Cut();
  station.join();
  ASSERT_NE(stage, -1) << failure;
  EXPECT_TRUE(ended_in_time) << "closing the store still waited 30 s after the network stalled";
  line_.Proxy().Pass();
  EXPECT_EQ(OnTheLine("run-1"), 1);
}

// The network may go silent the moment the connection is made, while the driver still asks
// the server what it is, or right after, as the program sets up its session: connect_timeout
// bounds none of that, and a station's pass waited there for ever.
struct Silence {
  const char* name;
  void (*from)(testing::TcpProxy&);
};

class ForwardingIntoSilence : public Forwarding, public ::testing::WithParamInterface<Silence> {};

TEST_P(ForwardingIntoSilence, IsAnOutageWithinTheBound) {
  Keep({SampleRun("run-1")});
  GetParam().from(line_.Proxy());
  std::atomic<bool> ended{false};
  PassResult pass;
  std::thread passing([&] {
    // Without TLS, so that the proxy reads what is said.
    pass = ForwardPass(local_, line_.Address() + "?sslmode=disable");
    ended = true;
  });
  const bool ended_in_time = HoldsWithin(std::chrono::seconds(60), [&] { return ended.load(); });
  if (!ended_in_time) line_.Proxy().Cut();
  passing.join();
  ASSERT_TRUE(ended_in_time) << "the pass still waited 60 s after the connection was made";
  EXPECT_EQ(pass.ended, Ended::kAway) << pass.why.toStdString();
  EXPECT_TRUE(pass.why.contains("did not answer within 20 s")) << pass.why.toStdString();
  EXPECT_EQ(pass.left, 1);
  EXPECT_EQ(OnTheLine("run-1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Silences, ForwardingIntoSilence,
                         ::testing::Values(Silence{"AsTheConnectionOpens",
                                                   [](testing::TcpProxy& proxy) {
                                                     proxy.StallEachAfterItsStartup();
                                                   }},
                                           Silence{"AsTheSessionIsSetUp",
                                                   [](testing::TcpProxy& proxy) {
                                                     proxy.StallEachAsked("set_config");
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Qt lists no tables, without an error, of a connection that is gone: the store's version read
// from that list said "no results store", and a station would have stopped forwarding as if
// the line's store had no schema.
TEST_F(Forwarding, LostConnectionIsNeverTakenForAStoreWithoutASchema) {
  auto line = Checked(ResultsStore::Open(line_.Address(), ResultsStore::Mode::kAsItIs));
  ASSERT_TRUE(line);
  ASSERT_EQ(Checked(line->SchemaVersion()), ResultsStore::kSchemaVersion);
  line_.Proxy().Cut();
  const auto version = line->SchemaVersion();
  ASSERT_FALSE(version) << "read version " << *version;
  EXPECT_TRUE(version.error().text.contains("cannot read the store"))
      << version.error().text.toStdString();
  line_.Proxy().Pass();
}

TEST_F(Forwarding, RunAlreadyOnTheServerIsNotAddedTwice) {
  const record::RunRecord run = SampleRun("run-1");
  {
    auto line = line_.Open();
    ASSERT_TRUE(line);
    ASSERT_EQ(Checked(line->Add(run, "/records/run-1.json")), ResultsStore::Added::kAdded);
  }
  Keep({run});
  const PassResult pass = Pass();
  EXPECT_EQ(pass.ended, Ended::kDrained) << pass.why.toStdString();
  EXPECT_EQ(pass.forwarded, 1);
  EXPECT_TRUE(Queue().Empty());
  EXPECT_EQ(OnTheLine("run-1"), 1);
  EXPECT_EQ(StepsOnTheLine("run-1"), 18);
}

// A station's role may not upgrade the line's store: one of another schema keeps the queue,
// names both versions, and is left as it was.
TEST_F(Forwarding, LineStoreOfAnotherSchemaKeepsTheQueueAndIsNotUpgraded) {
  line_.Exec("DROP TABLE outbox");
  line_.Exec("UPDATE kovit_schema SET version = 5");
  Keep({SampleRun("run-1")});
  const PassResult pass = Pass();
  EXPECT_EQ(pass.ended, Ended::kNotTaken);
  EXPECT_TRUE(pass.BackOff());
  EXPECT_TRUE(pass.why.contains(QString("has schema version 5, and this program uses version %1: "
                                        "the database's owner")
                                    .arg(ResultsStore::kSchemaVersion)))
      << pass.why.toStdString();
  EXPECT_EQ(pass.left, 1);
  EXPECT_EQ(Queue().queued, 1);
  EXPECT_EQ(line_.Count("SELECT version FROM kovit_schema"), 5);
  EXPECT_EQ(OnTheLine("run-1"), 0);
}

// A run is queued once, in the transaction that keeps it: kept again (the same record
// finished twice), it is neither added nor queued a second time, even once forwarded.
TEST(Outbox, RunIsQueuedOnceWithTheRunItself) {
  QTemporaryDir folder;
  auto station =
      Checked(ResultsStore::Open(folder.filePath("s.sqlite"), ResultsStore::Mode::kCreate));
  const record::RunRecord run = SampleRun("run-1");
  EXPECT_EQ(Checked(station->Add(run, "/r.json", ResultsStore::ForLine::kQueue)),
            ResultsStore::Added::kAdded);
  EXPECT_EQ(Checked(station->Add(run, "/r.json", ResultsStore::ForLine::kQueue)),
            ResultsStore::Added::kAlreadyThere);
  EXPECT_EQ(Checked(station->Outbox()).queued, 1);
  ASSERT_TRUE(station->Dequeue(store::QueuedKind::kRun, "run-1"));
  EXPECT_EQ(Checked(station->Add(run, "/r.json", ResultsStore::ForLine::kQueue)),
            ResultsStore::Added::kAlreadyThere);
  EXPECT_EQ(Checked(station->Outbox()).queued, 0);
  // Without a line, nothing is queued.
  EXPECT_EQ(Checked(station->Add(SampleRun("run-2"), "/r2.json")), ResultsStore::Added::kAdded);
  EXPECT_EQ(Checked(station->Outbox()).queued, 0);
  // The queue keeps the whole record: forwarding needs no records folder.
  ASSERT_EQ(Checked(station->Add(SampleRun("run-3"), "/gone.json", ResultsStore::ForLine::kQueue)),
            ResultsStore::Added::kAdded);
  const auto queued = Checked(station->Queued(10));
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].body, record::RecordJson(SampleRun("run-3")));
}

// A station whose settings hold an address it cannot use (a parameter it does not take, a
// password) says so, without a try at the network: not "out of reach", run after run.
TEST(Outbox, AnAddressThatCannotBeUsedIsSaidSoNotAnOutage) {
  QTemporaryDir folder;
  const QString local = folder.filePath("s.sqlite");
  {
    auto station = Checked(ResultsStore::Open(local, ResultsStore::Mode::kCreate));
    ASSERT_TRUE(station->Add(SampleRun("run-1"), "/r.json", ResultsStore::ForLine::kQueue));
  }
  for (const QString address :
       {"postgresql://u@127.0.0.1:1/l?options=-cx", "postgresql://u:Secret-1@127.0.0.1:1/l"}) {
    const PassResult pass = ForwardPass(local, address);
    EXPECT_EQ(pass.ended, Ended::kNotTaken) << pass.why.toStdString();
    EXPECT_TRUE(
        pass.why.startsWith("the line's store's address cannot be used: the store's "
                            "address holds"))
        << pass.why.toStdString();
    EXPECT_FALSE(pass.why.contains("Secret-1"));
    EXPECT_EQ(pass.left, 1);
  }
}

TEST(Answers, RefusalsAreToldFromOutagesBySqlstate) {
  const struct {
    const char* sqlstate;
    Answer answer;
  } cases[] = {
      {"22001", Answer::kRefused}, {"22P02", Answer::kRefused}, {"23505", Answer::kRefused},
      {"23514", Answer::kRefused}, {"08006", Answer::kAway},    {"08001", Answer::kAway},
      {"57P01", Answer::kAway},    {"57P02", Answer::kAway},    {"57P03", Answer::kAway},
      {"53300", Answer::kAway},    {"53100", Answer::kAway},    {"42501", Answer::kAway},
      {"42P01", Answer::kOther},   {"57014", Answer::kOther},   {"", Answer::kOther},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerOf(c.sqlstate), c.answer) << c.sqlstate;
  }
}

// Ten stations that lost the server together do not come back together: the waits grow to a
// ceiling, each drawn within its half, and a pass that got through starts them over.
TEST(Backoff, GrowsToItsCeilingWithJitterAndStartsOverAfterASuccess) {
  using Ms = Backoff::Ms;
  Backoff backoff(Ms(1000), Ms(60000), 7);
  const Ms ceilings[] = {Ms(1000),  Ms(2000),  Ms(4000),  Ms(8000), Ms(16000),
                         Ms(32000), Ms(60000), Ms(60000), Ms(60000)};
  for (const Ms ceiling : ceilings) {
    const Ms wait = backoff.Next();
    EXPECT_LE(wait, ceiling);
    EXPECT_GE(wait, ceiling / 2);
  }
  backoff.Reset();
  EXPECT_LE(backoff.Next(), Ms(1000));
  // Two stations with their own draws do not wait alike.
  Backoff one(Ms(1000), Ms(60000), 1);
  Backoff two(Ms(1000), Ms(60000), 2);
  bool differ = false;
  for (int i = 0; i < 8; ++i) differ = differ || one.Next() != two.Next();
  EXPECT_TRUE(differ);
}

}  // namespace
}  // namespace kovit::forward
