#pragma once

#include <QDateTime>
#include <QObject>
#include <QThread>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "board/http_server.h"
#include "board/page_maker.h"

// The line's board: each request's page from the routes, made on the store's thread, answered
// on the serving thread within a bound whatever the store does. While the store does not
// answer, a page says since when, over the page as it last was where there is one, and the
// board asks again by itself; the first answer ends it.
namespace kovit::board {

struct BoardSettings {
  MakerSettings maker;
  // The longest a request waits for its page; past it the board says that the line's server
  // is not answering, and answers at once while the store still has not (a page then waits
  // for it a few tenths of a second, so that a server back again is seen at once).
  std::chrono::milliseconds page_bound{2000};
  int most_pages_at_once = 32;  // pages being made at once; more are answered 503
};

class Board : public QObject {
 public:
  explicit Board(BoardSettings settings, QObject* parent = nullptr);
  ~Board() override;

  // HttpServer's handler.
  void Handle(const Request& request, Reply reply);

  // Pages made and pages given from those kept (PageMaker's), and pages answered with the
  // notice that the store is not answering: what tests wait on.
  int Made() const { return maker_->Made(); }
  int Kept() const { return maker_->Kept(); }
  int Unanswered() const { return unanswered_; }

 private:
  struct Waiting;
  void Ask(const PageAsk& ask, Reply reply);
  void Answered(const QString& key, const std::variant<MadePage, NotMade>& made);
  void TooLate(const QString& key, int id);
  void AnswerUnmade(const QString& key, Reply& reply);
  bool StoreHangs() const;
  std::chrono::milliseconds Bound() const;

  BoardSettings settings_;
  std::unique_ptr<PageMaker> maker_;  // its store's work on `thread_` alone
  QThread thread_;
  QObject* worker_ = nullptr;  // lives on `thread_`: what the store's work is posted to
  std::map<QString, std::unique_ptr<Waiting>> waiting_;
  std::deque<QDateTime> posted_;  // the questions on the store's thread, oldest first
  std::map<QString, QByteArray> last_made_;
  std::optional<QDateTime> away_since_;  // the store has not answered since
  QString why_away_;
  int next_id_ = 0;
  int unanswered_ = 0;
};

// The headers every page of the board goes with: nothing runs in it, nothing of it is fetched
// from elsewhere, even if a value slipped its escaping.
std::vector<std::pair<QByteArray, QByteArray>> PageHeaders();

}  // namespace kovit::board
