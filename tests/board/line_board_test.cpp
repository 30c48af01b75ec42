// kovit-line-board over a real line: a PostgreSQL cluster of the test's own set up as a line's
// is (tools/line-database.sh's three roles), stations forwarding their runs to it (the line
// test's rig) and a jig held by a broken wire, the board reading as the reader role, and
// Debian's chromium opening its pages: every station and its state named, the held jig held,
// a unit's runs, every text inside its box at 1920×1080, 1366×768 and a phone's 390 px; the
// server stopped, the page says so, and answers again by itself once it is back. Then the
// reader's role cannot write, a writing role is refused, and the service's own ExecStart
// serves the page.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>
#include <memory>

#include "store/results_store.h"
#include "testkit/line_station.h"
#include "testkit/own_postgres.h"
#include "testkit/run_program.h"
#include "tests/board/board_process.h"
#include "tests/board/raw_http.h"
#include "tools/simulator/module_simulator.h"

namespace kovit::board {
namespace {

using testing::LineStation;
using testing::OwnPostgres;

// Stations that run by themselves. The held jig reports under a station of its own, which is why
// the pages are expected to show kStations + 1 cards.
constexpr int kStations = 3;

// Waits at least `ms` while this thread's events are still handled. A plain sleep would hold up
// the signals and timers of Qt objects that live on the thread.
void RunFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Replaces what the file held. The result is true only if all the bytes were taken, and the file
// is closed when the function returns, so another program can read it at once.
bool Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Run at the end of a copy of the board's page (the page itself carries no script; it is
// self-contained, so its copy lays out as it does): what a reader would see cut or pushed out,
// and what the page says, as JSON, to its frame too where it is in one.
constexpr const char* kCheck = R"(<script>(function () {
  const problems = [];
  const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1;
  for (const e of document.querySelectorAll('h1, h2, p, li, article, section, nav, form, label')) {
    if (e.scrollWidth > e.clientWidth + 1) {
      problems.push(e.tagName + ' "' + e.textContent.slice(0, 40) + '" is wider than its box');
    }
    const parent = e.parentElement.closest('article, section, nav, form, body');
    if (parent && !e.closest('.scroll') &&
        !inside(e.getBoundingClientRect(), parent.getBoundingClientRect())) {
      problems.push(e.tagName + ' "' + e.textContent.slice(0, 40) + '" runs out of its box');
    }
  }
  const cards = Array.from(document.querySelectorAll('.station'));
  cards.forEach((a, i) => cards.slice(i + 1).forEach(b => {
    const r = a.getBoundingClientRect(), s = b.getBoundingClientRect();
    if (r.left < s.right - 1 && s.left < r.right - 1 && r.top < s.bottom - 1 && s.top < r.bottom - 1) {
      problems.push('two stations overlap');
    }
  }));
  const page = document.documentElement;
  if (page.scrollWidth > page.clientWidth + 1) {
    problems.push('the page is ' + page.scrollWidth + ' px wide on ' + page.clientWidth);
  }
  const px = e => e ? parseFloat(getComputedStyle(e).fontSize) : 0;
  const stations = cards.map(card => ({
    name: card.querySelector('.name').textContent,
    classes: card.className,
    text: card.innerText,
    name_px: px(card.querySelector('.name')),
    yield_px: px(card.querySelector('.yield .figure'))}));
  const result = JSON.stringify({width: page.clientWidth, problems: problems, stations: stations,
                                 text: document.body.innerText, title: document.title});
  if (window.parent !== window) window.parent.postMessage(result, '*');
  const out = document.createElement('pre');
  out.id = 'layout-check';
  out.textContent = result;
  document.body.append(out);
})();</script>)";

// A phone's screen: headless chromium keeps its window 500 px wide at least, so the page goes
// into a frame as wide as the phone's; the frame says what it found to this page.
constexpr const char* kPhone = R"(<!DOCTYPE html><html><body style="margin:0">
<iframe src="%1" style="width:390px;height:844px;border:0;display:block"></iframe>
<pre id="layout-check"></pre><script>addEventListener('message', e => {
  document.getElementById('layout-check').textContent = e.data; });</script></body></html>)";

// A window to lay the page out in. With `phone` set, the page goes into the narrow frame of kPhone
// and width and height are those of the window around it.
struct Screen {
  const char* name;
  int width;
  int height;
  bool phone;
};
// Browser::Open returns its results in this order, and the tests use the same index to name the
// screen. The first entry is also the one whose text sizes are checked.
const Screen kScreens[] = {{"1920×1080", 1920, 1080, false},
                           {"1366×768", 1366, 768, false},
                           {"a phone's 390 px", 500, 844, true}};

// The browser prints the page's DOM after its scripts have run, which is how the layout check gets
// its result out. The virtual time budget lets the page's timers run for up to five seconds
// without waiting that long. `profile` must belong to one process alone, because chromium locks
// its profile folder and several run at once here.
QStringList Chromium(const QString& profile, int width, int height, const QString& url) {
  return {"--headless",
          "--no-sandbox",
          "--disable-gpu",
          "--no-proxy-server",
          "--disable-background-networking",
          "--disable-component-update",
          "--no-first-run",
          "--user-data-dir=" + profile,
          QString("--window-size=%1,%2").arg(width).arg(height),
          "--virtual-time-budget=5000",
          "--dump-dom",
          url};
}

// Looks at the board's pages in two ways. Text loads a page straight from the board and gives its
// words; Open fetches the HTML itself, adds the check to a copy on disk and lets chromium lay out
// that copy on each screen.
class Browser {
 public:
  explicit Browser(QString program) : program_(std::move(program)) {}

  // The board's page as chromium draws it from the board itself: its text.
  QString Text(const QString& url) {
    // Declared before the process so that it is destroyed after it: the folder must not vanish
    // under a running browser.
    QTemporaryDir profile;
    QProcess chromium;
    chromium.start(program_, Chromium(profile.path(), 1366, 768, url));
    chromium.waitForFinished(120000);
    QString dom = QString::fromUtf8(chromium.readAllStandardOutput());
    // Each tag becomes a space, so words in neighbouring elements do not run together. A phrase
    // broken by a tag in the middle gains a space there and would no longer match as written.
    return dom.replace(QRegularExpression("<[^>]*>"), " ");
  }

  // What the check found on a copy of the page at `url` (as `port` serves it) on each screen,
  // the screens at once.
  std::vector<QJsonObject> Open(int port, const QString& target) {
    const testing::HttpAnswer page = testing::Get(port, target.toStdString());
    QByteArray html = QByteArray::fromStdString(page.body);
    // The script goes last in the body so that the elements it measures already exist when it
    // runs. A page without a closing body tag gets no check, and its results come back empty.
    html.replace("</body>", QByteArray(kCheck) + "</body>");
    // The counter goes up once for each call, so a later page does not overwrite an earlier copy.
    // The phone's wrapper reuses the number just given.
    const QString copy = folder_.filePath(QString("page-%1.html").arg(++pages_));
    Write(copy, html);
    std::vector<std::unique_ptr<QProcess>> running;
    std::vector<std::unique_ptr<QTemporaryDir>> profiles;
    for (const Screen& screen : kScreens) {
      QString path = copy;
      if (screen.phone) {
        path = folder_.filePath(QString("phone-%1.html").arg(pages_));
        // The wrapper loads the copy in its frame and receives the result as a message, since the
        // dump of the outer page does not hold the frame's content.
        Write(path, QString(kPhone).arg(QUrl::fromLocalFile(copy).toString()).toUtf8());
      }
      profiles.push_back(std::make_unique<QTemporaryDir>());
      auto chromium = std::make_unique<QProcess>();
      // Started without waiting, so the three browsers work side by side; the loop below collects
      // them.
      chromium->start(program_, Chromium(profiles.back()->path(), screen.width, screen.height,
                                         QUrl::fromLocalFile(path).toString()));
      running.push_back(std::move(chromium));
    }
    std::vector<QJsonObject> found;
    // Waiting in the order of starting keeps found[i] matched to kScreens[i], whichever browser
    // finishes first.
    for (auto& chromium : running) {
      chromium->waitForFinished(120000);
      const QString dom = QString::fromUtf8(chromium->readAllStandardOutput());
      // The check builds this element through the DOM, so its own source does not contain the tag
      // as spelled here, and the first match is the result.
      const qsizetype start = dom.indexOf("<pre id=\"layout-check\">");
      QString text;
      if (start >= 0) {
        const qsizetype from = start + QString("<pre id=\"layout-check\">").size();
        text = dom.mid(from, dom.indexOf("</pre>", from) - from);
        // The dump escapes the JSON as HTML text. The ampersand has to come last: "&amp;lt;" must
        // turn into "&lt;", whereas replacing it first would go on to produce "<".
        text.replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&quot;", "\"")
            .replace("&amp;", "&");
      }
      // Text that is missing or not valid JSON gives an empty object, which the tests take as a
      // check that did not run.
      found.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
    }
    return found;
  }

 private:
  QString program_;
  QTemporaryDir folder_;
  int pages_ = 0;
};

// An empty object gives an empty list as well, the same as a page without problems. Callers
// therefore also have to make sure that the check ran.
QStringList Problems(const QJsonObject& found) {
  QStringList problems;
  for (const auto problem : found["problems"].toArray()) problems << problem.toString();
  return problems;
}

// Gives each test a database server of its own with the three roles and an upgraded store. The
// tests add the boards, and the stations where they need them. All of them reach the store through
// Address, whose passwords come from the password file that SetUp writes.
class LineBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empty when there is no chromium. That is not a reason to skip here, as the tests that open
    // no browser can still run.
    browser_ = QStandardPaths::findExecutable("chromium");
    std::string why;
    server_ = OwnPostgres::Start(&why);
    if (!server_) GTEST_SKIP() << why;
    // The line's database as the README sets it up: three roles, their passwords on stdin.
    for (const char* role : {"owner", "station", "reader"}) {
      // Id128 gives 32 hexadecimal digits without braces or dashes, so the password has no colon
      // or backslash that would need escaping in the password file.
      passwords_[role] = QUuid::createUuid().toString(QUuid::Id128);
    }
    // The order is spelled out because the script reads the passwords by position. Walking the map
    // would give owner, reader, station.
    ASSERT_TRUE(LineDatabase(passwords_["owner"] + "\n" + passwords_["station"] + "\n" +
                             passwords_["reader"] + "\n"));
    // libpq finds its passwords through this variable. Appending keeps the entries that are
    // already in the file.
    QFile pgpass(qEnvironmentVariable("PGPASSFILE"));
    ASSERT_TRUE(pgpass.open(QIODevice::Append));
    for (const auto& [role, password] : passwords_) {
      // The fields are host, port, database, user and password. The host must be written as in
      // Address, or libpq finds no match.
      pgpass.write(QString("127.0.0.1:*:kovit:kovit_%1:%2\n").arg(role, password).toUtf8());
    }
    // Closing writes out the buffered lines, which the program started next has to find in the
    // file.
    pgpass.close();
    // The owner brings the store up to date before any station or board opens it.
    const auto upgraded = testing::RunProgram(
        KOVIT_PRODUCTION_TEST, {"--store", Address("owner").toStdString(), "--upgrade-store"});
    ASSERT_EQ(upgraded.exit_status, 0) << upgraded.err;
    // The second run comes after the upgrade and gets an empty input, so the script must also
    // succeed on a database whose roles exist, without being given passwords.
    ASSERT_TRUE(LineDatabase({}));
  }

  // Runs the setup script as the server's superuser through its socket folder. A failure is
  // recorded here with the script's own output, so a caller has only to stop on false.
  bool LineDatabase(const QString& passwords) {
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PGHOST", server_->SocketFolder());
    environment.insert("PGPORT", QString::number(server_->Port()));
    environment.insert("PGUSER", "postgres");
    // Debian's client wrapper chooses a cluster by this variable, which could lead the script to a
    // server other than the test's.
    environment.remove("PGCLUSTER");
    script.setProcessEnvironment(environment);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", {KOVIT_SOURCE "/tools/line-database.sh", "kovit"});
    script.write(passwords.toUtf8());
    // Marks the end of the input. Without it a script that reads to the end would wait until the
    // time limit.
    script.closeWriteChannel();
    const bool done = script.waitForFinished(60000) && script.exitCode() == 0;
    if (!done) ADD_FAILURE() << script.readAll().toStdString();
    return done;
  }

  // Carries no password: libpq looks it up in the password file by host, database and user.
  QString Address(const QString& role) const {
    return QString("postgresql://kovit_%1@127.0.0.1:%2/kovit").arg(role).arg(server_->Port());
  }

  // A jig whose wire to input 5 is broken: three FAILs alike hold it.
  void HoldAJig() {
    simulator::ModuleSimulator jig;
    simulator::JigSettings broken;
    // Input 5 always reads 0, which is the cause the held card must name: "input 5 stuck at 0".
    broken.stuck = {{5, false}};
    jig.PlaceOnJig(broken);
    // Three different serials, since the hold counts modules in a row. The last of them, HA-3, is
    // looked for among the latest FAILs.
    for (const char* n : {"1", "2", "3"}) {
      const auto run = testing::RunProgram(
          KOVIT_PRODUCTION_TEST, {"--alarm-port",    jig.AlarmPath(),
                                  "--relay-port",    jig.RelayPath(),
                                  "--out",           folder_.filePath("held").toStdString(),
                                  "--station",       "station-held",
                                  "--jig",           "J-held",
                                  "--store",         Address("station").toStdString(),
                                  "--alarm-serial",  std::string("HA-") + n,
                                  "--relay-serial",  std::string("HR-") + n,
                                  "--patterns",      "quick",
                                  "--settle-limit",  "200",
                                  "--step-limit",    "600",
                                  "--reply-timeout", "250"});
      // Status 1 is the expected outcome here, a module that failed its test, unlike the 0 that
      // the upgrade and the forwarding must return.
      ASSERT_EQ(run.exit_status, 1) << run.out << run.err;
    }
  }

  QString browser_;
  std::unique_ptr<OwnPostgres> server_;
  // Keyed by the role's short name; the database user is that name after "kovit_".
  std::map<QString, QString> passwords_;
  QTemporaryDir folder_;
};

// One long run, because each stage needs the one before it: the line is filled, its pages are
// checked in two languages, the server is stopped and started again, the runs are locked, and last
// the rights of the roles are tried. The same board process serves from the first page to the
// return after the lock.
TEST_F(LineBoard, ShowsTheLineInABrowserThroughAnOutage) {
  if (browser_.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  std::vector<std::unique_ptr<LineStation>> stations;
  for (int n = 1; n <= kStations; ++n) {
    LineStation::Plan plan;
    plan.program = KOVIT_PRODUCTION_TEST;
    // Padded to two digits, so the first is "station-01", the name the unit's page is searched for
    // later.
    plan.name = QString("station-%1").arg(n, 2, 10, QChar('0'));
    plan.folder = folder_.filePath(plan.name);
    plan.extra = {"--line-store", Address("station")};
    stations.push_back(std::make_unique<LineStation>(plan));
  }
  for (auto& station : stations) station->Start();
  // The jig is held while the other stations are already running, so the store takes runs from
  // several writers at once.
  HoldAJig();
  RunFor(6000);
  // No new runs from here on; the wait below lets those under way finish, so the store is still
  // when the pages are compared with it.
  for (auto& station : stations) station->StopStarting();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return std::none_of(stations.begin(), stations.end(), [](auto& s) { return s->Busy(); });
      },
      120000));
  for (auto& station : stations) {
    // Sends on whatever a station's own store has not yet passed to the line, so the board has all
    // the runs to show.
    const auto forwarded = testing::RunProgram(
        KOVIT_PRODUCTION_TEST, {"--forward", "--store", station->Store().toStdString(),
                                "--line-store", Address("station").toStdString()});
    ASSERT_EQ(forwarded.exit_status, 0) << forwarded.err;
  }
  // The first module that the first station tested; its page is opened in both languages.
  const QString unit = stations[0]->Runs().front().alarm_serial;

  testing::BoardProcess board(KOVIT_LINE_BOARD, {"--store", Address("reader"), "--language", "en"});
  ASSERT_NE(board.Port(), 0) << board.Said();
  const QString url = QString("http://127.0.0.1:%1").arg(board.Port());
  Browser browser(browser_);

  // Chromium draws the board's page from the board.
  const QString drawn = browser.Text(url + "/");
  for (const auto& station : stations) EXPECT_TRUE(drawn.contains(station->plan().name));
  EXPECT_TRUE(drawn.contains("station-held"));
  const auto line = browser.Open(board.Port(), "/");
  for (std::size_t i = 0; i < line.size(); ++i) {
    SCOPED_TRACE(kScreens[i].name);
    // Comes before the test for problems, since an empty result has no problems either.
    ASSERT_FALSE(line[i].isEmpty()) << "no check ran" << board.Said();
    EXPECT_TRUE(Problems(line[i]).isEmpty()) << qPrintable(Problems(line[i]).join('\n'));
    // Finds a card by its station's name, so the test does not depend on the order in which the
    // board places the cards.
    std::map<QString, QJsonObject> by_name;
    for (const auto card : line[i]["stations"].toArray()) {
      by_name[card.toObject()["name"].toString()] = card.toObject();
    }
    for (const auto& station : stations) {
      ASSERT_TRUE(by_name.count(station->plan().name)) << station->plan().name.toStdString();
      const QJsonObject card = by_name[station->plan().name];
      EXPECT_TRUE(card["text"].toString().contains("Latest run: PASS — good"))
          << qPrintable(card["text"].toString());
      EXPECT_FALSE(card["classes"].toString().contains("held"));
      EXPECT_TRUE(card["text"].toString().contains("Testing"))
          << qPrintable(card["text"].toString());
      // Large figures are required on the widest screen only, the first of kScreens; smaller
      // screens may shrink them.
      if (i == 0) {
        EXPECT_GE(card["name_px"].toDouble(), 48);
        EXPECT_GE(card["yield_px"].toDouble(), 48);
      }
    }
    ASSERT_TRUE(by_name.count("station-held"));
    const QJsonObject held = by_name["station-held"];
    EXPECT_TRUE(held["classes"].toString().contains("held"));
    EXPECT_TRUE(held["text"].toString().contains("Held since"))
        << qPrintable(held["text"].toString());
    EXPECT_TRUE(
        held["text"].toString().contains("Jig J-held is stopped: 3 modules in a row: "
                                         "input 5 stuck at 0."))
        << qPrintable(held["text"].toString());
    EXPECT_TRUE(line[i]["text"].toString().contains("Latest FAILs"));
    EXPECT_TRUE(line[i]["text"].toString().contains("HA-3"));
  }

  // In Russian, whose words run longer, every text still in its box.
  {
    // A second board on the same store with a port of its own. It ends with this block, while the
    // English one goes on serving.
    testing::BoardProcess russian(KOVIT_LINE_BOARD,
                                  {"--store", Address("reader"), "--language", "ru"});
    ASSERT_NE(russian.Port(), 0) << russian.Said();
    for (const QString& page : {QString("/"), "/unit/" + unit, QString("/report/capability")}) {
      const auto shown = browser.Open(russian.Port(), page);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(qPrintable("in Russian, " + page + " on " + kScreens[i].name));
        ASSERT_FALSE(shown[i].isEmpty());
        EXPECT_TRUE(Problems(shown[i]).isEmpty()) << qPrintable(Problems(shown[i]).join('\n'));
        // Of the three pages only this one is searched for the line's heading and counted for its
        // cards.
        if (page == "/") {
          EXPECT_TRUE(shown[i]["text"].toString().contains("Линия сейчас"));
          EXPECT_EQ(shown[i]["stations"].toArray().size(), kStations + 1);
        }
      }
    }
  }

  for (const QString& page :
       {"/unit/" + unit, QString("/report/yield"), QString("/report/stations")}) {
    const auto shown = browser.Open(board.Port(), page);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE(qPrintable(page + " on " + kScreens[i].name));
      ASSERT_FALSE(shown[i].isEmpty());
      EXPECT_TRUE(Problems(shown[i]).isEmpty()) << qPrintable(Problems(shown[i]).join('\n'));
      // The reports are checked for layout alone; the unit's page must also name the unit, its
      // result and the station that tested it.
      if (page.startsWith("/unit/")) {
        EXPECT_TRUE(shown[i]["text"].toString().contains("Unit " + unit));
        EXPECT_TRUE(shown[i]["text"].toString().contains("PASS — good"));
        EXPECT_TRUE(shown[i]["text"].toString().contains("station-01"));
      }
    }
  }

  // The server stops: the page says since when, and comes back by itself.
  std::string why;
  ASSERT_TRUE(server_->StopServer(&why)) << why;
  const QString away = browser.Text(url + "/");
  // The pattern asks for a time after "since", not merely for the notice. The apostrophe is plain
  // because chromium's dump does not escape it, unlike the raw body examined further down.
  EXPECT_TRUE(
      away.contains(QRegularExpression("the line's server is not answering since \\d\\d:\\d\\d")))
      << qPrintable(away.left(2000));
  // The page as it last was stays under the notice, every text in its box.
  for (const QJsonObject& found : browser.Open(board.Port(), "/")) {
    EXPECT_TRUE(Problems(found).isEmpty()) << qPrintable(Problems(found).join('\n'));
    // The cards must still be there, which also shows that the check ran on this page.
    EXPECT_EQ(found["stations"].toArray().size(), kStations + 1);
  }
  ASSERT_TRUE(server_->StartServer(&why)) << why;
  // Asks again until the page is back, up to a minute. The board is not restarted, so it has to
  // find the server again by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return testing::Get(board.Port(), "/").status == 200; }, 60000))
      << board.Said();
  const QString back = browser.Text(url + "/");
  EXPECT_FALSE(back.contains("not answering"));
  EXPECT_TRUE(back.contains("station-held"));

  // A slow server: a transaction holds the runs locked, and another's commit has changed the
  // store, so the page must be made again. The page says so within its bound, the next at once,
  // and answers again once the lock goes.
  {
    QProcess locker;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("PGCLUSTER");
    locker.setProcessEnvironment(environment);
    // A session held open by its input: psql stays connected, and its transaction stays open, for
    // as long as nothing ends them. It runs as the postgres system user, which the test may only
    // become with root's rights.
    locker.start("runuser",
                 {"-u", "postgres", "--", "psql", "-X", "-q", "-At", "-h", server_->SocketFolder(),
                  "-p", QString::number(server_->Port()), "-d", "kovit"});
    ASSERT_TRUE(locker.waitForStarted());
    // This lock mode conflicts even with a plain SELECT. The word is printed only once the lock is
    // granted, so seeing it proves that the table is held.
    locker.write("BEGIN; LOCK TABLE runs IN ACCESS EXCLUSIVE MODE; SELECT 'locked';\n");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // The wait also ends if psql exits, for example when it cannot connect; the assertion
          // after it tells the two apart and shows the error.
          return locker.readAllStandardOutput().contains("locked") ||
                 locker.state() != QProcess::Running;
        },
        30000));
    ASSERT_EQ(locker.state(), QProcess::Running) << locker.readAllStandardError().toStdString();
    std::string out;
    // Asking for a transaction ID makes the server assign one, so this commits a real transaction
    // without touching the locked table.
    ASSERT_TRUE(server_->Superuser("SELECT pg_current_xact_id();", &out, "kovit")) << out;
    const auto slow = testing::Get(board.Port(), "/");
    EXPECT_EQ(slow.status, 503);
    // The lock lasts until the test lets go, so an answer within this time shows that the board
    // gave up waiting by itself.
    EXPECT_LT(slow.took.count(), 3500);
    // Here the raw HTML is read, in which the board writes the apostrophe as an entity.
    EXPECT_NE(slow.body.find("the line&#39;s server is not answering since"), std::string::npos);
    const auto next = testing::Get(board.Port(), "/unit/" + unit.toStdString());
    EXPECT_EQ(next.status, 503);
    // Much tighter than the bound before it: the board must remember that the store is not
    // answering and not spend its waiting time again for each page.
    EXPECT_LT(next.took.count(), 1000) << "the next page waited for the store";
    locker.write("COMMIT;\n");
    // The end of the input lets psql exit after the commit, which the next line waits for.
    locker.closeWriteChannel();
    ASSERT_TRUE(locker.waitForFinished(30000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return testing::Get(board.Port(), "/").status == 200; }, 30000))
        << board.Said();
  }

  // The reader's role cannot write: the server itself refuses it.
  {
    auto reader = store::ResultsStore::Open(Address("reader"), store::OpenMode::kAsItIs);
    ASSERT_TRUE(reader) << reader.error().text.toStdString();
    QSqlQuery write((*reader)->Database());
    EXPECT_FALSE(
        write.exec("INSERT INTO jig_marks (jig, kind, module, station, at_utc) VALUES "
                   "('J-held', 'jig serviced', '', 'board', '2027-01-01T00:00:00Z')"));
    // 42501 is PostgreSQL's code for insufficient privilege. Checking it rules out an INSERT that
    // failed for another reason, such as a wrong column name.
    EXPECT_EQ(write.lastError().nativeErrorCode(), "42501")
        << write.lastError().text().toStdString();
  }
  // A board given a role that may write serves nothing of the store, and says why.
  {
    testing::BoardProcess writer(KOVIT_LINE_BOARD, {"--store", Address("station")});
    // The board does start and listen; it is the page that carries the refusal, so an operator can
    // read the reason in a browser.
    ASSERT_NE(writer.Port(), 0);
    const auto refused = testing::Get(writer.Port(), "/");
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("as its reader role, and kovit_station may change"),
              std::string::npos)
        << refused.body;
  }
}

// The service's ExecStart, its settings and password file where the unit names them (here in a
// folder of the test's), run as the unit runs it: it serves the line's page.
TEST_F(LineBoard, TheServicesExecStartServesThePage) {
  QFile unit(KOVIT_SOURCE "/packaging/line-board/kovit-line-board.service");
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  QString exec;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Removed so that the value checked below can only have come from the unit's own Environment
  // line.
  environment.remove("PGPASSFILE");
  const QString etc = folder_.filePath("etc-kovit");
  ASSERT_TRUE(QDir().mkpath(etc));
  // Moves the unit's fixed paths to this test: the settings folder to `etc` and the installed
  // program to the one under test.
  const auto here = [&](QString text) {
    return text.replace("/etc/kovit/", etc + "/")
        .replace("/usr/bin/kovit-line-board", KOVIT_LINE_BOARD);
  };
  for (const QString& line : QString::fromUtf8(unit.readAll()).split('\n')) {
    // 10 is the length of "ExecStart=", as 12 below is that of "Environment=".
    if (line.startsWith("ExecStart=")) exec = here(line.mid(10));
    if (line.startsWith("Environment=")) {
      const QString assignment = here(line.mid(12));
      // Splits at the first equals sign only, so a value may contain more of them.
      environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
    }
    if (line.startsWith("User=")) {
      // The account is compared as text; the program itself runs as whoever runs the test.
      EXPECT_EQ(line, "User=kovit-board");
    }
  }
  ASSERT_FALSE(exec.isEmpty());
  ASSERT_EQ(environment.value("PGPASSFILE"), etc + "/line-board.pgpass");
  // The shipped settings with the test's server and a free port.
  QFile shipped(KOVIT_SOURCE "/packaging/line-board/line-board.conf");
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  QString settings = QString::fromUtf8(shipped.readAll());
  // The dot does not match a line break, so the rest of that line is replaced and the other
  // shipped settings stay as they are.
  settings.replace(QRegularExpression("address=.*"), "address=" + Address("reader"));
  settings.replace(QRegularExpression("listen=.*"), "listen=127.0.0.1:0");
  ASSERT_TRUE(Write(etc + "/line-board.conf", settings.toUtf8()));
  ASSERT_TRUE(
      Write(etc + "/line-board.pgpass",
            QString("127.0.0.1:*:kovit:kovit_reader:%1\n").arg(passwords_["reader"]).toUtf8()));
  // libpq ignores a password file that the group or others can read.
  QFile::setPermissions(etc + "/line-board.pgpass", QFile::ReadOwner | QFile::WriteOwner);
  // Splits the command into words with quotes respected and no shell involved; the first word is
  // the program.
  const QStringList words = QProcess::splitCommand(exec);
  ASSERT_GE(words.size(), 1);
  testing::BoardProcess board(words.first(), words.mid(1), environment);
  ASSERT_NE(board.Port(), 0) << board.Said();
  const auto page = testing::Get(board.Port(), "/");
  EXPECT_EQ(page.status, 200) << page.body << board.Said();
  // This test runs no station, so the empty line's text is right, and it shows that the store was
  // really read.
  EXPECT_NE(page.body.find("No station has a run in the store yet."), std::string::npos);
}

}  // namespace
}  // namespace kovit::board

namespace kovit::board {
namespace {

// The README's nginx in front of the board, its own example file with this test's certificate,
// password file and ports: over TLS with the password the page; without it 401; plain HTTP to
// the TLS port no page; a POST denied before it reaches the board.
TEST_F(LineBoard, NginxPutsTlsAndAPasswordInFrontOfIt) {
  // Looks in the system folders by name, because /usr/sbin is often not in an ordinary user's
  // PATH.
  const QString nginx = QStandardPaths::findExecutable("nginx", {"/usr/sbin", "/usr/bin"});
  if (nginx.isEmpty()) GTEST_SKIP() << "no nginx (tools/install-deps.sh installs nginx-light)";
  testing::BoardProcess board(KOVIT_LINE_BOARD, {"--store", Address("reader")});
  ASSERT_NE(board.Port(), 0) << board.Said();
  const QString dir = folder_.filePath("nginx");
  ASSERT_TRUE(QDir().mkpath(dir + "/logs"));
  const auto run = [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return std::pair{process.exitCode(), QString::fromUtf8(process.readAll())};
  };
  // A certificate signed by itself and valid for one day. It names the IP address as an
  // alternative name because the client connects by address and checks the certificate against it.
  const auto made =
      run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                      dir + "/board.key", "-out", dir + "/board.pem", "-days", "1", "-subj",
                      "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_EQ(made.first, 0) << qPrintable(made.second);
  const auto hash = run("openssl", {"passwd", "-apr1", "plant-secret"});
  ASSERT_EQ(hash.first, 0) << qPrintable(hash.second);
  // openssl ends its output with a line break, which must not become part of the entry.
  ASSERT_TRUE(Write(dir + "/htpasswd", ("manager:" + hash.second.trimmed() + "\n").toUtf8()));
  QFile example(KOVIT_SOURCE "/packaging/line-board/nginx-kovit-line-board.conf");
  ASSERT_TRUE(example.open(QIODevice::ReadOnly));
  QString server = QString::fromUtf8(example.readAll());
  // Listening on port 0 makes the system choose a free port. The socket closes when the lambda
  // returns, which leaves the number for nginx to bind.
  const int port = [] {
    QTcpServer free;
    free.listen(QHostAddress::LocalHost, 0);
    return free.serverPort();
  }();
  // Replaces just the port, the files and the board's address; whatever else the example sets,
  // such as its access rules, is tested as shipped.
  server.replace("listen 443 ssl;", QString("listen 127.0.0.1:%1 ssl;").arg(port))
      .replace("/etc/ssl/certs/kovit-line-board.pem", dir + "/board.pem")
      .replace("/etc/ssl/private/kovit-line-board.key", dir + "/board.key")
      .replace("/etc/nginx/kovit-line-board.htpasswd", dir + "/htpasswd")
      .replace("127.0.0.1:8080", QString("127.0.0.1:%1").arg(board.Port()));
  ASSERT_TRUE(Write(dir + "/server.conf", server.toUtf8()));
  // In the foreground and without a master process nginx is a single process, the one that
  // QProcess holds and can end. Its pid file and temporary folders stay inside the test's folder.
  ASSERT_TRUE(Write(dir + "/nginx.conf",
                    QString("daemon off; master_process off; pid %1/nginx.pid; error_log stderr;\n"
                            "events {}\nhttp {\n access_log off;\n client_body_temp_path %1/body;\n"
                            " proxy_temp_path %1/proxy;\n include %1/server.conf;\n}\n")
                        .arg(dir)
                        .toUtf8()));
  QProcess proxy;
  proxy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proxy.start(nginx, {"-p", dir, "-c", dir + "/nginx.conf"});
  ASSERT_TRUE(proxy.waitForStarted());
  // Sends one request on a connection of its own and returns the raw answer. A failed connection
  // comes back as text that does not begin like an HTTP answer, so the comparisons below fail on
  // it and can show it.
  const auto ask = [&](bool tls, const QByteArray& authorization, const QByteArray& method) {
    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    // The test's certificate is the only one accepted, so a finished handshake also shows that
    // nginx serves the one put into its settings.
    configuration.setCaCertificates(QSslCertificate::fromPath(dir + "/board.pem"));
    socket.setSslConfiguration(configuration);
    socket.setProxy(QNetworkProxy::NoProxy);
    if (tls) {
      socket.connectToHostEncrypted("127.0.0.1", port);
      if (!socket.waitForEncrypted(10000))
        return QByteArray("no TLS: ") + socket.errorString().toUtf8();
    } else {
      socket.connectToHost("127.0.0.1", port);
      if (!socket.waitForConnected(10000)) return QByteArray("no connection");
    }
    // "Connection: close" has the server end the connection after its answer, which stops the
    // reading loop below; otherwise the loop would sit out its ten seconds. An empty
    // `authorization` sends no such header at all.
    socket.write(method + " / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                 (authorization.isEmpty()
                      ? QByteArray()
                      : "Authorization: Basic " + authorization.toBase64() + "\r\n") +
                 (method == "POST" ? "Content-Length: 0\r\n" : "") + "\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(10000)) answer += socket.readAll();
    return answer + socket.readAll();
  };
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return ask(true, {}, "GET").startsWith("HTTP/1.1 401"); }, 10000))
      << "nginx did not answer";
  const QByteArray page = ask(true, "manager:plant-secret", "GET");
  EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(300).toStdString();
  EXPECT_TRUE(page.contains("The line now"));
  EXPECT_TRUE(ask(true, "manager:wrong", "GET").startsWith("HTTP/1.1 401"));
  // Whatever nginx answers to plain HTTP on this port is accepted, as long as the page is not in
  // it, even with the right password.
  EXPECT_FALSE(ask(false, "manager:plant-secret", "GET").contains("The line now"));
  // The status tells who refused: the board itself answers a POST with 405, so 403 must come from
  // nginx.
  EXPECT_TRUE(ask(true, "manager:plant-secret", "POST").startsWith("HTTP/1.1 403"));
  proxy.terminate();
  proxy.waitForFinished(10000);
}

}  // namespace
}  // namespace kovit::board
