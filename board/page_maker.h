#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "board/line_state.h"
#include "board/routes.h"
#include "record/expected.h"
#include "store/results_store.h"

// The board's pages made from the line's store, on a thread of their own (every call from
// it): the store's work never holds the thread that serves. Each page's answers are kept until
// the store changes, which one cheap question per request tells (its change stamp); every
// question is bounded (on PostgreSQL by the server's statement and lock time-outs, and by a
// watch that cuts a connection whose server has gone silent), and the connection is made
// again after an outage, by itself, no more often than every few seconds.
namespace kovit::board {

// A page asked for: the line now, a unit's runs or a report.
using PageAsk = std::variant<LineRoute, UnitRoute, ReportRoute>;
// The page's name in the cache: the same for the same page.
QString KeyOf(const PageAsk& ask);

struct MadePage {
  int status = 200;  // 200, or 404 for a unit with no run
  QByteArray html;
};
// Why a page could not be made: the store did not answer at all (its server away, silent,
// or out of time), or it answered with a reason (its schema, a grant).
struct NotMade {
  bool server_away = true;
  QString why;
};

struct MakerSettings {
  QString store;  // the line's store, as --store names it
  std::chrono::minutes quiet_after{10};
  // The longest one question may take before it is cut: the server's own time-out for a
  // statement, and the watch on the connection a little after it.
  std::chrono::milliseconds question_bound{5000};
  std::chrono::milliseconds reconnect_after{2000};
  int cached_pages = 64;  // the most pages kept; the longest unasked goes first
};

class PageMaker {
 public:
  explicit PageMaker(MakerSettings settings);
  ~PageMaker();
  PageMaker(const PageMaker&) = delete;
  PageMaker& operator=(const PageMaker&) = delete;

  std::variant<MadePage, NotMade> Make(const PageAsk& ask, const QDateTime& now);
  // Closes the store's connection, on the thread that made it.
  void Close();

  // Pages made from the store's answers, and pages given from those kept: what a test of
  // the cache counts. Read from any thread.
  int Made() const { return made_; }
  int Kept() const { return kept_; }

 private:
  struct Cached;
  Expected<store::ResultsStore*> Store();
  std::variant<MadePage, NotMade> Failed(const Error& error);
  Expected<MadePage> Fresh(const PageAsk& ask, const QDateTime& now, Cached& into);

  MakerSettings settings_;
  std::unique_ptr<store::ResultsStore> store_;
  std::optional<QElapsedTimer> last_try_;
  std::map<QString, std::unique_ptr<Cached>> cache_;
  std::deque<QString> asked_;  // the cache's keys, the least recently asked first
  std::atomic<int> made_{0};
  std::atomic<int> kept_{0};
};

// Error::code of a store whose role may write.
inline constexpr const char* kWriterRole = "kovit-board-writer-role";

// Opens the line's store as the board reads it: as it is (never made or upgraded), and on a
// server in a session that cannot write, whose statements and lock waits are bounded. A role
// that may change the runs is refused: the board reads as the line's reader role.
Expected<std::unique_ptr<store::ResultsStore>> OpenForTheBoard(const QString& where,
                                                               std::chrono::milliseconds bound);

}  // namespace kovit::board
