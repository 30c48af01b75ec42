// kovit-line-board against what a plant's network can send it: a table of bad requests, each
// with the status it must get, nothing of it reflected unescaped, and the board answering
// another client within a second after it. The same table's bounds against Qt HTTP Server 6.4
// alone show what the board's own guard adds: the bare parser bounds none of them.
#include <gtest/gtest.h>

#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

#include "record/record.h"
#include "store/results_store.h"
#include "tests/board/board_process.h"
#include "tests/board/raw_http.h"
#include "tests/store/sample_runs.h"

namespace kovit::board {
namespace {

using std::chrono::milliseconds;
using testing::Exchange;
using testing::Get;
using testing::HttpAnswer;

// A station whose name a page must not take for markup.
constexpr const char* kMarkupStation = "line <2> & \"B\"";

std::string Request(const std::string& method, const std::string& target,
                    const std::string& headers = {}) {
  return method + " " + target + " HTTP/1.1\r\nHost: board\r\n" + headers + "\r\n";
}

// Many connections at once, each sending `request` (or nothing), kept open until all have
// their answer or `within` passed: the statuses they got.
std::vector<int> AtOnce(int port, int connections, const std::string& request,
                        milliseconds within) {
  std::vector<int> sockets;
  for (int i = 0; i < connections; ++i) {
    sockets.push_back(testing::Connect(port));
    if (sockets.back() >= 0 && !request.empty()) testing::SendAll(sockets.back(), request);
  }
  std::vector<int> statuses;
  const auto start = std::chrono::steady_clock::now();
  for (const int s : sockets) {
    const auto left =
        within - std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    statuses.push_back(s < 0 ? -1 : testing::ReadAnswer(s, std::max(left, milliseconds(1))).status);
  }
  for (const int s : sockets) {
    if (s >= 0) ::close(s);
  }
  return statuses;
}

// Whether another client gets the line's page within a second, while `during` goes on.
struct Others {
  bool answered = false;
  milliseconds took{0};
};
Others AnswersOthers(int port) {
  const HttpAnswer page = Get(port, "/");
  return {page.status == 200 && page.took < milliseconds(1000), page.took};
}

struct Row {
  const char* name;
  std::function<HttpAnswer(int port)> send;
  int status;
  std::vector<std::string> never;   // in the answer, whole: what it must not reflect
  std::vector<std::string> always;  // in its body: what it must say
  bool bound = false;               // one of the bounds the board's guard adds
};

std::vector<Row> Rows() {
  const std::string mega(1024 * 1024, 'a');
  return {
      {"a serial with <script>",
       [](int port) { return Get(port, "/unit/%3Cscript%3Ealert(1)%3C%2Fscript%3E"); },
       404,
       {"<script>"},
       {"&lt;script&gt;alert(1)&lt;/script&gt;"}},
      {"a quote and ; DROP TABLE",
       [](int port) { return Get(port, "/unit/x%27%3B%20DROP%20TABLE%20runs%3B--"); },
       404,
       {"x';"},
       {"x&#39;; DROP TABLE runs;--"}},
      {"../ in the path",
       [](int port) { return Get(port, "/../../etc/passwd"); },
       404,
       {"root:"},
       {}},
      {"../ in a serial",
       [](int port) { return Get(port, "/unit/..%2F..%2Fetc%2Fpasswd"); },
       404,
       {"root:"},
       {"../../etc/passwd"}},
      {"invalid UTF-8, encoded",
       [](int port) { return Get(port, "/unit/%FF%FE"); },
       400,
       {"\xff"},
       {}},
      {"invalid UTF-8, raw",
       [](int port) { return Exchange(port, Request("GET", "/unit/\xff\xfe")); },
       400,
       {"\xff"},
       {},
       true},
      {"a 1 MB header",
       [mega](int port) { return Exchange(port, Request("GET", "/", "X-Big: " + mega + "\r\n")); },
       431,
       {"aaaa"},
       {},
       true},
      {"POST",
       [](int port) {
         return Exchange(port, Request("POST", "/unit/A1", "Content-Length: 9\r\n") + "serial=A1");
       },
       405,
       {},
       {},
       true},
      {"PUT",
       [](int port) { return Exchange(port, Request("PUT", "/unit/A1")); },
       405,
       {},
       {},
       true},
      {"DELETE",
       [](int port) { return Exchange(port, Request("DELETE", "/unit/A1")); },
       405,
       {},
       {},
       true},
      {"a client that sends one byte a second",
       [](int port) {
         // Its head, one byte a second: the board gives it a few seconds, and serves others.
         const int s = testing::Connect(port);
         const std::string head = Request("GET", "/");
         HttpAnswer answer;
         std::atomic<bool> others_answered{true};
         for (std::size_t i = 0; i < head.size(); ++i) {
           if (!testing::SendAll(s, head.substr(i, 1))) break;
           answer = testing::ReadAnswer(s, milliseconds(1000));
           if (answer.status != 0) break;
           if (i % 3 == 0 && !AnswersOthers(port).answered) others_answered = false;
         }
         ::close(s);
         if (!others_answered) answer.status = -1;
         return answer;
       },
       408,
       {},
       {},
       true},
      {"500 connections at once",
       [](int port) {
         const std::vector<int> statuses =
             AtOnce(port, 500, Request("GET", "/"), milliseconds(20000));
         // Each its status: the page; 503 past the bound on connections; 408 for one whose
         // place a newer one took before its head came.
         const bool each = std::all_of(statuses.begin(), statuses.end(), [](int status) {
           return status == 200 || status == 503 || status == 408;
         });
         const bool some = std::count(statuses.begin(), statuses.end(), 200) > 0;
         std::string counted;
         for (const int status : {0, 200, 408, 503}) {
           counted += std::to_string(status) + ": " +
                      std::to_string(std::count(statuses.begin(), statuses.end(), status)) + " ";
         }
         return HttpAnswer{each && some ? 200 : -1, counted, {}, {}};
       },
       200,
       {},
       {}},
      {"500 connections that each begin a head and stop",
       [](int port) {
         // Held by the bare parser for as long as they like, and by the draft's guard until
         // its head's time ran out, every other client refused meanwhile. Here a client that
         // comes a second into them is served, and each of them is let go with its status.
         std::vector<int> sockets;
         for (int i = 0; i < 500; ++i) {
           sockets.push_back(testing::Connect(port));
           if (sockets.back() >= 0) testing::SendAll(sockets.back(), "GET / HTTP/1.1\r\nHost: b");
         }
         std::this_thread::sleep_for(milliseconds(1000));
         const HttpAnswer other = Get(port, "/");
         // Within the head's time and a little more, all of them together.
         const auto until = std::chrono::steady_clock::now() + milliseconds(8000);
         std::vector<int> statuses;
         for (const int s : sockets) {
           const auto left = std::max(
               milliseconds(1),
               std::chrono::duration_cast<milliseconds>(until - std::chrono::steady_clock::now()));
           statuses.push_back(s < 0 ? -1 : testing::ReadAnswer(s, left).status);
           if (s >= 0) ::close(s);
         }
         const bool each = std::all_of(statuses.begin(), statuses.end(),
                                       [](int status) { return status == 408 || status == 503; });
         const bool served = other.status == 200 && other.took < milliseconds(1000);
         return HttpAnswer{each && served ? 408 : -1,
                           "the other client: " + std::to_string(other.status) + " in " +
                               std::to_string(other.took.count()) + " ms",
                           {},
                           {}};
       },
       408,
       {},
       {},
       true},
      {"500 connections that say nothing",
       [](int port) {
         std::vector<int> sockets;
         for (int i = 0; i < 500; ++i) sockets.push_back(testing::Connect(port));
         // Those that have the board's places give way to a client that asks.
         const HttpAnswer page = Get(port, "/");
         for (const int s : sockets) {
           if (s >= 0) ::close(s);
         }
         const bool answered = page.status == 200 && page.took < milliseconds(1000);
         return HttpAnswer{
             answered ? 200 : -1,
             std::to_string(page.status) + " in " + std::to_string(page.took.count()) + " ms",
             {},
             page.took};
       },
       200,
       {},
       {}},
  };
}

class BadRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = folder_.filePath("line.sqlite");
    auto store = store::ResultsStore::Open(store_, store::OpenMode::kCreate);
    ASSERT_TRUE(store) << store.error().text.toStdString();
    const QDateTime now = QDateTime::currentDateTime();
    auto run =
        testing::SampleRun("r1", "KV1-0001", "KR1-0001", record::Outcome::kPass, now.addSecs(-60));
    run.station = kMarkupStation;
    ASSERT_TRUE((*store)->Add(run, {}));
  }

  QTemporaryDir folder_;
  QString store_;
};

TEST_F(BadRequests, EachGetsItsStatusNothingReflectedAndOthersAreAnswered) {
  testing::BoardProcess board(KOVIT_LINE_BOARD, {"--store", store_});
  ASSERT_NE(board.Port(), 0) << board.Said();
  // The line's page itself, the station's name as text.
  const HttpAnswer page = Get(board.Port(), "/");
  ASSERT_EQ(page.status, 200) << page.head << board.Said();
  EXPECT_NE(page.body.find("line &lt;2&gt; &amp; &quot;B&quot;"), std::string::npos);
  EXPECT_EQ(page.body.find(kMarkupStation), std::string::npos);
  // A browser that holds the page already is told so, with nothing sent again.
  const auto etag = page.head.find("ETag: ");
  ASSERT_NE(etag, std::string::npos) << page.head;
  const std::string tag = page.head.substr(etag + 6, page.head.find("\r\n", etag) - etag - 6);
  const HttpAnswer same =
      Exchange(board.Port(), Request("GET", "/unit/KV1-0001", "If-None-Match: " + tag + "\r\n"));
  EXPECT_EQ(same.status, 200) << "another page's tag";
  const HttpAnswer unit = Get(board.Port(), "/unit/KV1-0001");
  const auto unit_tag = unit.head.find("ETag: ");
  ASSERT_NE(unit_tag, std::string::npos);
  const HttpAnswer kept = Exchange(
      board.Port(),
      Request("GET", "/unit/KV1-0001",
              "If-None-Match: " +
                  unit.head.substr(unit_tag + 6, unit.head.find("\r\n", unit_tag) - unit_tag - 6) +
                  "\r\n"));
  EXPECT_EQ(kept.status, 304) << kept.head;
  EXPECT_TRUE(kept.body.empty());
  const HttpAnswer head = Exchange(board.Port(), Request("HEAD", "/"));
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty()) << head.body.size() << " bytes after a HEAD";
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const HttpAnswer answer = row.send(board.Port());
    EXPECT_EQ(answer.status, row.status) << answer.head;
    for (const std::string& never : row.never) {
      EXPECT_EQ((answer.head + answer.body).find(never), std::string::npos) << never;
    }
    for (const std::string& always : row.always) {
      EXPECT_NE(answer.body.find(always), std::string::npos) << always << " in " << answer.body;
    }
    if (row.status == 405) {
      EXPECT_NE(answer.head.find("Allow: GET, HEAD"), std::string::npos);
    }
    const Others others = AnswersOthers(board.Port());
    EXPECT_TRUE(others.answered) << "the next page took " << others.took.count() << " ms";
    ASSERT_TRUE(board.Running()) << board.Said();
  }
  // The store as it was: the quote went in as a value, never as SQL.
  auto store = store::ResultsStore::Open(store_, store::OpenMode::kExisting);
  ASSERT_TRUE(store);
  const auto runs = (*store)->UnitRuns("KV1-0001");
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->size(), 1u);
  EXPECT_EQ(Get(board.Port(), "/unit/KV1-0001").status, 200);
}

// Qt HTTP Server 6.4 alone, answering every request it parses: its parser bounds none of the
// rows the board's guard bounds.
class BareServer : public QAbstractHttpServer {
 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QByteArray("ok"), "text/plain");
    return true;
  }
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}
};

TEST(BareQtHttpServer, BoundsNoneOfTheRowsTheBoardsGuardBounds) {
  std::atomic<int> port{0};
  QThread serving;
  QObject* context = new QObject;
  context->moveToThread(&serving);
  QObject::connect(&serving, &QThread::finished, context, &QObject::deleteLater);
  serving.start();
  BareServer* server = nullptr;
  QMetaObject::invokeMethod(
      context,
      [&] {
        server = new BareServer;
        port = server->listen(QHostAddress::LocalHost, 0);
      },
      Qt::BlockingQueuedConnection);
  ASSERT_NE(port.load(), 0);
  int unbounded = 0;
  for (const Row& row : Rows()) {
    if (!row.bound) continue;
    const HttpAnswer answer = row.send(port);
    if (answer.status != row.status) ++unbounded;
    EXPECT_NE(answer.status, row.status) << row.name << ": Qt HTTP Server bounds it now";
  }
  EXPECT_GT(unbounded, 0);
  QMetaObject::invokeMethod(
      context, [&] { delete server; }, Qt::BlockingQueuedConnection);
  serving.quit();
  serving.wait();
}

}  // namespace
}  // namespace kovit::board

namespace kovit::board {
namespace {

// Limited to the plant's networks, a client from elsewhere is answered 403 and no more.
TEST_F(BadRequests, AClientFromAnotherNetworkIsRefused) {
  testing::BoardProcess outside(KOVIT_LINE_BOARD, {"--store", store_, "--clients", "10.0.0.0/8"});
  ASSERT_NE(outside.Port(), 0) << outside.Said();
  const HttpAnswer refused = Get(outside.Port(), "/");
  EXPECT_EQ(refused.status, 403);
  EXPECT_TRUE(refused.body.empty());
  testing::BoardProcess inside(KOVIT_LINE_BOARD,
                               {"--store", store_, "--clients", "10.0.0.0/8, 127.0.0.0/8"});
  ASSERT_NE(inside.Port(), 0) << inside.Said();
  EXPECT_EQ(Get(inside.Port(), "/").status, 200);
}

}  // namespace
}  // namespace kovit::board
