#include "board/board.h"

#include <QCryptographicHash>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "board/board_pages.h"
#include "board/request_head.h"

namespace kovit::board {

namespace {

// How often a page that says the store is not answering asks to be loaded again.
constexpr int kNoticeRefreshSeconds = 10;
// How long a page waits for the store while it is away.
constexpr std::chrono::milliseconds kWhileAwayBound{300};
// Pages kept as they last were, to show under the notice while the store does not answer.
constexpr int kPagesKeptAsTheyWere = 64;
// The longest the board waits for the store's thread to finish at its end.
constexpr unsigned long kStoreThreadEndMs = 20000;

Answer Page(int status, const QByteArray& html) {
  Answer answer{status, "text/html; charset=utf-8", html, PageHeaders()};
  return answer;
}

QByteArray ETagOf(const QByteArray& html) {
  return '"' + QCryptographicHash::hash(html, QCryptographicHash::Sha1).toHex().left(20) + '"';
}

}  // namespace

std::vector<std::pair<QByteArray, QByteArray>> PageHeaders() {
  return {{"Content-Security-Policy",
           "default-src 'none'; style-src 'unsafe-inline'; img-src data:; form-action 'self'; "
           "base-uri 'none'"},
          {"X-Content-Type-Options", "nosniff"},
          {"Referrer-Policy", "no-referrer"},
          {"Cache-Control", "no-cache"}};
}

struct Board::Waiting {
  struct One {
    int id;
    Reply reply;
    QByteArray if_none_match;
  };
  std::vector<One> replies;
};

Board::Board(BoardSettings settings, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      maker_(std::make_unique<PageMaker>(settings_.maker)) {
  thread_.setObjectName("kovit-board-store");
  worker_ = new QObject;
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  thread_.start();
}

Board::~Board() {
  // The store's connection is closed where it was made; the replies still waiting are
  // answered 500 as they go.
  PageMaker* maker = maker_.get();
  QMetaObject::invokeMethod(worker_, [maker] { maker->Close(); });
  thread_.quit();
  if (!thread_.wait(kStoreThreadEndMs)) {
    std::fprintf(stderr, "kovit-line-board: the store's work did not end within %lu s\n",
                 kStoreThreadEndMs / 1000);
  }
}

void Board::Handle(const Request& request, Reply reply) {
  if (request.method == Request::Method::kOther) {
    Answer answer = Page(405, MessagePage(Tr("Not allowed"), Tr("The board only shows pages.")));
    answer.headers.emplace_back("Allow", kAllowedMethods);
    answer.close = true;
    return reply.Send(answer);
  }
  const Route route = RouteOf(request.path, request.query, QDate::currentDate());
  if (std::holds_alternative<NotFound>(route)) {
    return reply.Send(
        Page(404, MessagePage(Tr("Not found"), Tr("The board has no page at this address."))));
  }
  if (const auto* bad = std::get_if<BadTarget>(&route)) {
    return reply.Send(Page(400, MessagePage(Tr("Not a page of the board"), Tr(bad->why))));
  }
  if (const auto* search = std::get_if<SearchRoute>(&route)) {
    Answer answer{303, "text/plain; charset=utf-8", {}, PageHeaders()};
    answer.headers.emplace_back("Location", UnitPath(search->serial));
    return reply.Send(answer);
  }
  PageAsk ask;
  if (std::holds_alternative<LineRoute>(route)) {
    ask = LineRoute{};
  } else if (const auto* unit = std::get_if<UnitRoute>(&route)) {
    ask = *unit;
  } else {
    ask = std::get<ReportRoute>(route);
  }
  const QString key = KeyOf(ask);
  // One page's answer serves every request for it that came while it was made.
  Waiting* waiting = nullptr;
  if (const auto found = waiting_.find(key); found != waiting_.end()) {
    waiting = found->second.get();
  }
  if (!waiting && StoreHangs()) return AnswerUnmade(key, reply);
  if (!waiting && static_cast<int>(waiting_.size()) >= settings_.most_pages_at_once) {
    Answer busy = Page(503, MessagePage(Tr("Busy"), Tr("The board is making too many pages at "
                                                       "once: load this one again in a moment.")));
    busy.headers.emplace_back("Retry-After", "2");
    return reply.Send(busy);
  }
  const int id = ++next_id_;
  if (!waiting) {
    waiting = waiting_.emplace(key, std::make_unique<Waiting>()).first->second.get();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    posted_.push_back(now);
    PageMaker* maker = maker_.get();
    QMetaObject::invokeMethod(worker_, [this, maker, ask, key, now] {
      const auto made = maker->Make(ask, now);
      QMetaObject::invokeMethod(this, [this, key, made] { Answered(key, made); });
    });
  }
  waiting->replies.push_back({id, std::move(reply), request.if_none_match});
  QTimer::singleShot(Bound(), this, [this, key, id] { TooLate(key, id); });
}

std::chrono::milliseconds Board::Bound() const {
  // While the store is away, a page is not held for the whole bound: a question that the
  // server answers at once (it is back) still makes the page.
  return away_since_ ? std::min(settings_.page_bound, kWhileAwayBound) : settings_.page_bound;
}

bool Board::StoreHangs() const {
  return !posted_.empty() &&
         posted_.front().msecsTo(QDateTime::currentDateTimeUtc()) > Bound().count();
}

void Board::TooLate(const QString& key, int id) {
  const auto found = waiting_.find(key);
  if (found == waiting_.end()) return;
  auto& replies = found->second->replies;
  const auto reply = std::find_if(replies.begin(), replies.end(),
                                  [id](const Waiting::One& one) { return one.id == id; });
  if (reply == replies.end()) return;
  if (!away_since_) {
    // Since the question that has gone unanswered was asked.
    away_since_ = posted_.empty() ? QDateTime::currentDateTimeUtc() : posted_.front();
    why_away_ = "no answer within the page's time";
    std::fprintf(stderr, "kovit-line-board: the line's store has not answered within %lld ms\n",
                 static_cast<long long>(settings_.page_bound.count()));
  }
  Reply late = std::move(reply->reply);
  replies.erase(reply);
  AnswerUnmade(key, late);
}

void Board::AnswerUnmade(const QString& key, Reply& reply) {
  ++unanswered_;
  const QString notice = NotAnsweringSince(away_since_.value_or(QDateTime::currentDateTimeUtc()));
  const auto last = last_made_.find(key);
  const QByteArray page =
      last != last_made_.end()
          ? InsertNotice(last->second, notice)
          : InsertNotice(MessagePage(Tr("The line now"), {}, kNoticeRefreshSeconds), notice);
  Answer answer = Page(503, page);
  answer.headers.emplace_back("Retry-After", QByteArray::number(kNoticeRefreshSeconds));
  reply.Send(answer);
}

void Board::Answered(const QString& key, const std::variant<MadePage, NotMade>& made) {
  if (!posted_.empty()) posted_.pop_front();
  const auto found = waiting_.find(key);
  std::vector<Waiting::One> replies;
  if (found != waiting_.end()) {
    replies = std::move(found->second->replies);
    waiting_.erase(found);
  }
  if (const auto* not_made = std::get_if<NotMade>(&made)) {
    if (not_made->server_away) {
      if (!away_since_ || why_away_ != not_made->why) {
        std::fprintf(stderr, "kovit-line-board: the line's store is not answering: %s\n",
                     qPrintable(not_made->why));
      }
      if (!away_since_) away_since_ = QDateTime::currentDateTimeUtc();
      why_away_ = not_made->why;
      for (Waiting::One& one : replies) AnswerUnmade(key, one.reply);
      return;
    }
    std::fprintf(stderr, "kovit-line-board: %s\n", qPrintable(not_made->why));
    const QByteArray page =
        MessagePage(Tr("The line now"), CannotReadTheStore(not_made->why), kNoticeRefreshSeconds);
    for (Waiting::One& one : replies) one.reply.Send(Page(503, page));
    return;
  }
  if (away_since_) {
    std::fprintf(stderr, "kovit-line-board: the line's store answers again\n");
    away_since_.reset();
    why_away_.clear();
  }
  const MadePage& page = std::get<MadePage>(made);
  if (page.status == 200) {
    // What a page says while the store does not answer: the page as it last was. Only so
    // many are kept; the line's page always is.
    if (!last_made_.count(key) && static_cast<int>(last_made_.size()) >= kPagesKeptAsTheyWere) {
      const auto other = std::find_if(last_made_.begin(), last_made_.end(),
                                      [](const auto& kept) { return kept.first != "line"; });
      if (other != last_made_.end()) last_made_.erase(other);
    }
    last_made_[key] = page.html;
  }
  const QByteArray etag = ETagOf(page.html);
  for (Waiting::One& one : replies) {
    // A browser that holds this very page already is told so, and sent nothing again.
    Answer answer = page.status == 200 && one.if_none_match == etag
                        ? Answer{304, {}, {}, PageHeaders()}
                        : Page(page.status, page.html);
    answer.headers.emplace_back("ETag", etag);
    one.reply.Send(answer);
  }
}

}  // namespace kovit::board
