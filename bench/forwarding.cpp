/*
 * Runs ten simulated stations against a temporary PostgreSQL server and times how long each
 * finished run takes to show up there. One polling query, repeated while the stations work and
 * again while they wind down, records each run id at its first sighting. The delays become a
 * single figure only if at least as many runs arrived as passed; every earlier exit stores a
 * reason in the same figure instead.
 */
#include "bench/forwarding.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "bench/stats.h"
#include "store/results_store.h"
#include "testkit/line_station.h"
#include "testkit/own_postgres.h"

namespace kovit::bench {

namespace {

constexpr int kStations = 10;
constexpr int kPollMs = 50;

}  // namespace

void MeasureForwarding(int seconds, Figures& figures) {
  Figure& delay = figures["forwarding: delay"];
  if (!testing::OwnPostgres::Installed()) {
    delay = CannotMeasure("no PostgreSQL server installed (tools/install-deps.sh installs it)");
    return;
  }
  std::string why;
  const auto server = testing::OwnPostgres::Start(&why);
  if (!server) {
    delay = NotMeasured(why);
    return;
  }
  auto line = store::ResultsStore::Open(server->Address(), store::ResultsStore::Mode::kCreate);
  if (!line) {
    delay = NotMeasured(line.error().text.toStdString());
    return;
  }
  QTemporaryDir folder;
  std::vector<std::unique_ptr<testing::LineStation>> stations;
  for (int n = 1; n <= kStations; ++n) {
    testing::LineStation::Plan plan;
    plan.program = KOVIT_PRODUCTION_TEST;
    plan.name = QString("station-%1").arg(n, 2, 10, QChar('0'));
    plan.folder = folder.filePath(plan.name);
    plan.extra = {"--line-store", server->Address()};
    stations.push_back(std::make_unique<testing::LineStation>(plan));
  }
  for (auto& station : stations) station->Start();

  // Each run's delay, by its id, the first time the store lists it.
  std::map<QString, double> seen;
  std::string failure;
  const auto poll = [&] {
    QSqlQuery query((*line)->Database());
    if (!query.exec("SELECT id, ended_utc FROM runs")) {
      failure = "cannot read the line's store: " + query.lastError().text().toStdString();
      return;
    }
    // Read after the query returns and shared by all rows new in this poll: a run ended at
    // 12:00:00.000 and seen at 12:00:00.120 counts as 0.12 s.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (query.next()) {
      const QString id = query.value(0).toString();
      if (seen.contains(id)) continue;
      const QDateTime ended = QDateTime::fromString(query.value(1).toString(), Qt::ISODateWithMs);
      seen[id] = double(now - ended.toMSecsSinceEpoch()) / 1000.0;
    }
  };
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < seconds * 1000LL && failure.empty()) {
    QElapsedTimer tick;
    tick.start();
    while (tick.elapsed() < kPollMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poll();
  }
  // Runs already begun may still finish, and polling goes on so that their rows are timed too. The
  // 30 s limit keeps a stuck station from holding the bench.
  for (auto& station : stations) station->StopStarting();
  QElapsedTimer ending;
  ending.start();
  while (ending.elapsed() < 30000 &&
         std::any_of(stations.begin(), stations.end(), [](const auto& s) { return s->Busy(); })) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    poll();
  }
  poll();
  int kept = 0;
  for (const auto& station : stations) {
    for (const auto& run : station->Runs()) kept += run.exit_status == 0 ? 1 : 0;
  }
  if (!failure.empty()) {
    // Missing runs would be the slowest ones, and leaving them out would flatter the p99: 200
    // passed and 198 seen gives no figure.
    delay = NotMeasured(failure);
  } else if (seen.empty() || int(seen.size()) < kept) {
    delay = NotMeasured(std::to_string(kept) + " runs passed but " + std::to_string(seen.size()) +
                        " reached the line's store");
  } else {
    std::vector<double> delays;
    for (const auto& [id, s] : seen) delays.push_back(s);
    const Summary summary = Summarise(delays);
    // The p99 is the value given to the figure; its text is then replaced to show all three
    // numbers.
    delay = Once(summary.p99, "%.2f s");
    char text[96];
    std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f s (%zu runs)", summary.median, summary.p99,
                  summary.max, delays.size());
    delay.text = text;
  }
}

}  // namespace kovit::bench
