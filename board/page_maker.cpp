#include "board/page_maker.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "board/board_pages.h"
#include "board/report_pages.h"
#include "store/server_watch.h"
#include "store/sql.h"

namespace kovit::board {

namespace {

using store::ResultsStore;

// Whether a failure is the server's not answering in time, rather than its reason: a statement
// or a lock wait cut by the session's bounds, a connection gone or refused, a server shutting
// down or starting. A slow server is as good as an absent one to a page.
bool NotAnsweringInTime(const Error& error) {
  const QString& code = error.code;
  return code == "57014" || code == "55P03" || code.startsWith("08") || code.startsWith("57P");
}

// A little longer than the server's own time-out: its cancel, not the cut, ends a slow
// statement on a server that answers.
constexpr std::chrono::milliseconds kWatchBeyond{2000};

}  // namespace

QString KeyOf(const PageAsk& ask) {
  if (std::holds_alternative<LineRoute>(ask)) return "line";
  if (const auto* unit = std::get_if<UnitRoute>(&ask)) return "unit\n" + unit->serial;
  const ReportRoute& report = std::get<ReportRoute>(ask);
  return QString("report\n%1\n%2\n%3\n%4")
      .arg(report.kind, report.since.toString(Qt::ISODate), report.until.toString(Qt::ISODate),
           report.by);
}

struct PageMaker::Cached {
  QString stamp;
  std::optional<LineState> line;  // the line's page is drawn from it at each ask
  MadePage page;                  // any other page as it was made
};

Expected<std::unique_ptr<ResultsStore>> OpenForTheBoard(const QString& where,
                                                        std::chrono::milliseconds bound) {
  auto opened = ResultsStore::Open(where, ResultsStore::Mode::kAsItIs);
  if (!opened) return opened.error();
  QSqlDatabase database = (*opened)->Database();
  const store::ServerWatch watch(database, bound + kWatchBeyond);
  const auto run = [&](const QString& sql, const QString& doing) -> Done {
    QSqlQuery query(database);
    if (!query.exec(sql)) return store::Failed(doing, query);
    return {};
  };
  if (!store::IsPostgres(database)) {
    // A station's SQLite file read as it is: nothing of the board's is ever written to it.
    for (const QString& pragma :
         {QString("PRAGMA query_only = 1"),
          QString("PRAGMA busy_timeout = %1").arg(std::chrono::milliseconds(bound).count())}) {
      if (const Done done = run(pragma, "cannot read the store " + where); !done) {
        return done.error();
      }
    }
    return opened;
  }
  // The board reads as the line's reader role: one that could change the line's tables is
  // refused, not trusted to be careful.
  QSqlQuery writable(database);
  if (!writable.exec("SELECT current_user, string_agg(c.relname, ', ' ORDER BY c.relname) "
                     "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                     "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
                     "AND c.relkind = 'r' AND (has_table_privilege(c.oid, 'INSERT') "
                     "OR has_table_privilege(c.oid, 'UPDATE') "
                     "OR has_table_privilege(c.oid, 'DELETE') "
                     "OR has_table_privilege(c.oid, 'TRUNCATE'))") ||
      !writable.next()) {
    return store::Failed("cannot read the store's grants", writable);
  }
  if (!writable.value(1).isNull()) {
    return Error{QString("the board reads the line's store as its reader role, and %1 may "
                         "change %2: give the board the reader role (tools/line-database.sh "
                         "makes DATABASE_reader)")
                     .arg(writable.value(0).toString(), writable.value(1).toString()),
                 kWriterRole};
  }
  const qint64 ms = bound.count();
  const QString session =
      QString(
          "SELECT set_config('default_transaction_read_only', 'on', false), "
          "set_config('statement_timeout', '%1', false), set_config('lock_timeout', '%2', false)")
          .arg(ms)
          .arg(std::max<qint64>(1, ms / 2));
  if (const Done done = run(session, "cannot set the board's session up"); !done) {
    return done.error();
  }
  return opened;
}

PageMaker::PageMaker(MakerSettings settings) : settings_(std::move(settings)) {}

PageMaker::~PageMaker() = default;

void PageMaker::Close() {
  store_.reset();
}

Expected<ResultsStore*> PageMaker::Store() {
  if (store_) return store_.get();
  if (last_try_ && last_try_->elapsed() < settings_.reconnect_after.count()) {
    return Error{"the store did not answer a moment ago"};
  }
  last_try_.emplace();
  last_try_->start();
  auto opened = OpenForTheBoard(settings_.store, settings_.question_bound);
  if (!opened) return opened.error();
  store_ = std::move(*opened);
  return store_.get();
}

std::variant<MadePage, NotMade> PageMaker::Make(const PageAsk& ask, const QDateTime& now) {
  const auto store = Store();
  if (!store) {
    // A server that refused or did not answer the connection is away; one that answered
    // with a reason (another schema, a role that may write) has said why.
    const QString& code = store.error().code;
    return NotMade{code != ResultsStore::kOtherSchema && code != kWriterRole, store.error().text};
  }
  ResultsStore& results = **store;
  const store::ServerWatch watch(results.Database(), settings_.question_bound + kWatchBeyond);
  const auto failed = [&](const Error& error) -> std::variant<MadePage, NotMade> {
    const bool away = watch.Cut() || NotAnsweringInTime(error) || !results.Reachable();
    if (away) store_.reset();
    return NotMade{away, error.text};
  };
  const auto stamp = results.ChangeStamp();
  if (!stamp) return failed(stamp.error());
  const QString key = KeyOf(ask);
  asked_.erase(std::remove(asked_.begin(), asked_.end(), key), asked_.end());
  asked_.push_back(key);
  auto& cached = cache_[key];
  if (cached && cached->stamp == *stamp && (!cached->line || StillToday(*cached->line, now))) {
    ++kept_;
    if (cached->line) return MadePage{200, LinePage(*cached->line, now, settings_.quiet_after)};
    return cached->page;
  }
  auto fresh = std::make_unique<Cached>();
  fresh->stamp = *stamp;
  const auto made = Fresh(ask, now, *fresh);
  if (!made) {
    cache_.erase(key);
    asked_.pop_back();
    return failed(made.error());
  }
  ++made_;
  cached = std::move(fresh);
  while (static_cast<int>(asked_.size()) > settings_.cached_pages) {
    cache_.erase(asked_.front());
    asked_.pop_front();
  }
  return *made;
}

Expected<MadePage> PageMaker::Fresh(const PageAsk& ask, const QDateTime& now, Cached& into) {
  ResultsStore& results = *store_;
  if (std::holds_alternative<LineRoute>(ask)) {
    auto state = LineStateIn(results, now);
    if (!state) return state.error();
    into.line = std::move(*state);
    return MadePage{200, LinePage(*into.line, now, settings_.quiet_after)};
  }
  if (const auto* unit = std::get_if<UnitRoute>(&ask)) {
    const auto runs = results.UnitRuns(unit->serial);
    if (!runs) return runs.error();
    into.page =
        runs->empty()
            ? MadePage{404, MessagePage(Tr("No such unit"),
                                        Tr("The store has no run of %1.").arg(unit->serial))}
            : MadePage{200, UnitPage(unit->serial, *runs)};
    return into.page;
  }
  const auto page = ReportPage(results, std::get<ReportRoute>(ask));
  if (!page) return page.error();
  into.page = MadePage{200, *page};
  return into.page;
}

}  // namespace kovit::board
