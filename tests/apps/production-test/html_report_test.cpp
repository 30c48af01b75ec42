// Every report as a page, opened in a real browser (Debian's chromium, headless) at two
// desktops' widths and a phone's: each chart there and readable, no text running out of its
// box, the columns a reader needs in view, no page wider than the screen. The browser measures with
// its own fonts, which is what a reader sees; the program only estimates. The checking script goes
// into the test's copy alone: the page itself carries none.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <memory>

#include "page/html_page.h"
#include "page/svg_chart.h"
#include "record/record.h"
#include "testkit/run_program.h"
#include "tests/store/sample_runs.h"

namespace kovit::production {
namespace {

using record::Fault;
using record::FaultKind;
using record::Outcome;

// Run in the page at its end: what a reader would see cut, too small, pushed out or missing,
// as JSON. What the page must show is set before it in `kovitExpected` (see Expected()).
constexpr const char* kLayoutCheck = R"(<script>(function () {
  const expected = window.kovitExpected || {};
  const problems = [];
  const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1 &&
                           a.top >= b.top - 1 && a.bottom <= b.bottom + 1;
  const number = text => parseFloat(text.replace(/[\s\u00a0%]/g, '').replace(',', '.'));
  // What the reader reads, before this check adds its own.
  const words = document.body.innerText;
  for (const svg of document.querySelectorAll('svg.chart')) {
    const box = svg.getBoundingClientRect();
    // How large a CSS pixel of the chart's own is on the screen: 1 unless it is scaled.
    const scale = svg.getScreenCTM().a;
    for (const t of svg.querySelectorAll('text')) {
      const room = parseFloat(t.dataset.fit);
      const used = t.getComputedTextLength();
      if (!(used <= room + 0.5)) {
        problems.push(svg.id + ': "' + t.textContent + '" takes ' + used.toFixed(1) + ' of ' + room);
      }
      if (!inside(t.getBoundingClientRect(), box)) {
        problems.push(svg.id + ': "' + t.textContent + '" runs out of the chart');
      }
      const size = parseFloat(getComputedStyle(t).fontSize) * scale;
      if (!(size >= 11)) {
        problems.push(svg.id + ': "' + t.textContent + '" is ' + size.toFixed(1) + ' px high');
      }
      if (t.textContent.endsWith('\u2026')) {
        problems.push(svg.id + ': "' + t.textContent + '" is cut');
      }
    }
  }
  // Bars named by what they count: each by a name beneath it or by its number in the legend.
  for (const id of expected.named || []) {
    const svg = document.getElementById(id);
    if (!svg) continue;
    const bars = Array.from(svg.querySelectorAll('rect'));
    const legend = document.getElementById(id + '-legend');
    if (legend) {
      const items = legend.querySelectorAll('li').length;
      if (items !== bars.length) problems.push(id + ': ' + items + ' names for ' + bars.length + ' bars');
      continue;
    }
    const named = Array.from(svg.querySelectorAll('text[transform]'), t => number(t.getAttribute('x')));
    for (const bar of bars) {
      const middle = number(bar.getAttribute('x')) + number(bar.getAttribute('width')) / 2;
      if (!named.some(x => Math.abs(x - middle) < 1)) problems.push(id + ': a bar with no name');
    }
  }
  // Control charts: the settle limit, an axis from 0, each rule break ringed at its run.
  for (const [id, points] of Object.entries(expected.breaks || {})) {
    const svg = document.getElementById(id);
    if (!svg) { problems.push(id + ': no chart'); continue; }
    if (!svg.querySelector('line.settle-limit')) problems.push(id + ': no settle limit');
    const values = Array.from(svg.querySelectorAll('text.value'), v => number(v.textContent));
    if (Math.min(...values) !== 0) problems.push(id + ': its axis runs from ' + Math.min(...values));
    const marked = Array.from(svg.querySelectorAll('.break'), c => +c.dataset.point);
    if (marked.join() !== points.join()) {
      problems.push(id + ': breaks ringed at ' + marked.join() + ', not ' + points.join());
    }
  }
  for (const id of expected.histograms || []) {
    const svg = document.getElementById(id);
    if (!svg) { problems.push(id + ': no chart'); continue; }
    if (!svg.querySelector('line.limit')) problems.push(id + ': no limit');
    const ticks = Array.from(svg.querySelectorAll('text.tick'), v => number(v.textContent));
    if (Math.min(...ticks) !== 0) problems.push(id + ': its axis runs from ' + Math.min(...ticks));
  }
  // One form of dates, the page's own.
  const iso = words.match(/\d{4}-\d{2}-\d{2}|\d{2}:\d{2}:\d{2}\.\d{3}/);
  if (iso) problems.push('a date or time as "' + iso[0] + '"');
  if (expected.dates && !new RegExp(expected.dates).test(words)) problems.push('no date in the page\'s form');
  // Tables: the columns that name a row stay in view, side by side, when the rest scroll to
  // their end; at a desktop's width the columns a reader needs first are in view unscrolled.
  const found = new Set();
  for (const box of document.querySelectorAll('.scroll')) {
    const table = box.querySelector('table');
    const heads = Array.from(table.tHead.rows[0].cells, c => c.textContent.trim());
    if (!table.querySelector('.key')) problems.push('table of ' + heads[0] + ': no column names its rows');
    const b = box.getBoundingClientRect();
    heads.forEach((head, i) => {
      if (!(expected.needed || []).includes(head)) return;
      found.add(head);
      if (!expected.desktop) return;
      for (const row of table.rows) {
        if (!inside(row.cells[i].getBoundingClientRect(), {left: b.left, right: b.right, top: -1e9, bottom: 1e9})) {
          problems.push('"' + head + '" is out of view');
          break;
        }
      }
    });
    box.scrollLeft = box.scrollWidth;
    for (const row of table.rows) {
      let right = -Infinity;
      for (const cell of row.cells) {
        if (!cell.classList.contains('key')) continue;
        const r = cell.getBoundingClientRect();
        if (r.left < b.left - 1 || r.right > b.right + 1) {
          problems.push('"' + cell.textContent + '" scrolls out of view');
        }
        if (r.left < right - 1) problems.push('"' + cell.textContent + '" runs under the one before');
        right = r.right;
      }
    }
    box.scrollLeft = 0;
  }
  for (const head of expected.needed || []) {
    if (!found.has(head)) problems.push('no column "' + head + '"');
  }
  for (const e of document.querySelectorAll('h1, h2, p, section, figure')) {
    if (e.scrollWidth > e.clientWidth + 1) {
      problems.push(e.tagName + ' "' + e.textContent.slice(0, 40) + '" is wider than its box');
    }
  }
  const page = document.documentElement;
  if (page.scrollWidth > page.clientWidth + 1) {
    problems.push('the page is ' + page.scrollWidth + ' px wide on ' + page.clientWidth);
  }
  const result = JSON.stringify({width: page.clientWidth, problems: problems,
      charts: Array.from(document.querySelectorAll('svg.chart'), s => s.id),
      tables: document.querySelectorAll('table').length});
  if (window.parent !== window) window.parent.postMessage(result, '*');
  const out = document.createElement('pre');
  out.id = 'layout-check';
  out.textContent = result;
  document.body.append(out);
})();</script>)";

// A phone's screen: headless chromium keeps its window 500 px wide at least, so the page
// goes into a frame as wide as the phone's; the frame says what it found to this page.
constexpr const char* kPhone = R"(<!DOCTYPE html><html><body style="margin:0">
<iframe src="%1" style="width:390px;height:844px;border:0;display:block"></iframe>
<pre id="layout-check"></pre><script>addEventListener('message', e => {
  document.getElementById('layout-check').textContent = e.data; });</script></body></html>)";

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// A column's heading in English and in Russian.
struct Heading {
  const char* english;
  const char* russian;
};

struct Page {
  const char* name;
  std::vector<std::string> arguments;
  QStringList charts;
  int tables;
  // What a reader needs first, in view at a desktop's width without scrolling.
  std::vector<Heading> needed = {};
  // A control chart's rule breaks, by the runs' numbers where they began.
  std::map<QString, std::vector<int>> breaks = {};
};

class HtmlReport : public ::testing::Test {
 protected:
  void SetUp() override {
    const QDateTime at = QDateTime::fromString("2026-12-01T08:00:00Z", Qt::ISODate);
    QDir().mkpath(folder_.filePath("records"));
    const Fault stuck{FaultKind::kStuckAt0, 3, 0, 2, "channel 3 stuck at 0"};
    const Fault bridge{FaultKind::kBridgedOr, 4, 5, 3, "channels 4 and 5 bridged (wired-OR)"};
    const Fault swap{FaultKind::kSwapped, 1, 2, 4, "channels 1 and 2 swapped"};
    // Three weeks of a line: every day a few units, some failing and passing at a retest;
    // a station named in words a page must not take for markup, and a long one.
    const char* stations[] = {"line-1", "line <2> & \"B\"", "line-3 of the far hall, by the door"};
    int n = 0;
    for (int day = 0; day < 21; ++day) {
      for (int unit = 0; unit < 4; ++unit) {
        const QString alarm = QString("KV1-%1-%2").arg(day).arg(unit);
        const QString relay = QString("KR1-%1-%2").arg(day).arg(unit);
        const bool fails = (day + unit) % 3 == 0;
        std::vector<Fault> faults;
        if (fails)
          faults = unit == 0   ? std::vector{stuck}
                   : unit == 1 ? std::vector{bridge}
                               : std::vector{swap, stuck};
        const QDateTime when = at.addDays(day).addSecs(unit * 600);
        auto first =
            testing::SampleRun(QString("h%1").arg(++n), alarm.toStdString(), relay.toStdString(),
                               fails ? Outcome::kFail : Outcome::kPass, when, faults);
        if (!fails && unit >= 2) {
          first.result.steps[0].channels[unit + 4].verdict = record::ChannelVerdict::kMarginal;
        }
        first.station = stations[unit % 3];
        first.jig = unit % 2 ? "J-2" : "J-1";
        first.lot = "L" + std::to_string(day / 7);
        records_.push_back(first);
        if (fails) {
          auto again = testing::SampleRun(QString("h%1").arg(++n), alarm.toStdString(),
                                          relay.toStdString(), Outcome::kPass, when.addSecs(300));
          again.station = stations[(unit + 1) % 3];
          records_.push_back(again);
        }
      }
    }
    // A bad day's end: a unit whose inputs are each stuck at 1 and three slow, so that the
    // faults' Pareto has more kinds than bars (15, the rest in one).
    {
      std::vector<Fault> many;
      for (int channel = 1; channel <= 8; ++channel) {
        many.push_back({FaultKind::kStuckAt1, channel, 0, 1, "stuck at 1"});
      }
      for (int channel = 6; channel <= 8; ++channel) {
        many.push_back({FaultKind::kSlow, channel, 0, 3, "slow"});
      }
      auto bad = testing::SampleRun("bad", "KV1-BAD", "KR1-BAD", Outcome::kFail,
                                    at.addDays(20).addSecs(3 * 3600), many);
      bad.lot = "L2";
      records_.push_back(bad);
    }
    // A jig's known-good relay module wearing: channel 5 steady at 10 and 10.5 ms for 25 runs,
    // then 13 ms, a warning in force at the last.
    for (int run = 1; run <= 36; ++run) {
      auto worn =
          testing::SampleRun(QString("kg%1").arg(run), QString("KV9-%1").arg(run).toStdString(),
                             "R-77", Outcome::kPass, at.addSecs(run * 1800));
      worn.station = "line-kg";
      worn.jig = "J-KG";
      worn.known_good = record::KnownGood::kRelay;
      const double ms = run <= 25 ? (run % 2 ? 10.0 : 10.5) : 13.0;
      for (auto& step : worn.result.steps) {
        step.channels[4].settled_after = std::chrono::microseconds(qRound64(ms * 1000));
      }
      records_.push_back(worn);
    }
    // A lot that shifts the product: channel 5 of its pairs at 10 and 10.5 ms, then 12 ms
    // from the 26th pair on; its chart stands beside its rule breaks.
    for (int run = 1; run <= 30; ++run) {
      auto pair = testing::SampleRun(
          QString("lot%1").arg(run), QString("KV8-%1").arg(run).toStdString(),
          QString("KR8-%1").arg(run).toStdString(), Outcome::kPass, at.addSecs(run * 1800 + 900));
      pair.station = "line-p";
      pair.lot = "L-SHIFT";
      const double ms = run <= 25 ? (run % 2 ? 10.0 : 10.5) : 12.0;
      for (auto& step : pair.result.steps) {
        step.channels[4].settled_after = std::chrono::microseconds(qRound64(ms * 1000));
      }
      records_.push_back(pair);
    }
    for (const auto& r : records_) {
      Write(folder_.filePath("records/" + r.id + ".json"), record::RecordJson(r));
    }
    store_ = folder_.filePath("results.sqlite").toStdString();
    const auto imported = testing::RunProgram(
        KOVIT_PRODUCTION_TEST,
        {"--import", folder_.filePath("records").toStdString(), "--store", store_});
    ASSERT_EQ(imported.exit_status, 0) << imported.err;
  }

  // The page the program writes for `arguments`, on a system set to `language` (a locale's
  // name, as LC_ALL takes it).
  QString Made(const Page& page, const char* language = "C.UTF-8") {
    std::vector<std::string> arguments = page.arguments;
    arguments.insert(arguments.end(), {"--since", "2026-12-01", "--until", "2026-12-21", "--format",
                                       "html", "--store", store_});
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", language);
    const auto made = testing::RunProgram(KOVIT_PRODUCTION_TEST, arguments);
    qputenv("LC_ALL", before);
    EXPECT_EQ(made.exit_status, 0) << made.err;
    const QString path = folder_.filePath(
        QString(page.name) + (QByteArray(language).startsWith("ru") ? "-ru" : "") + ".html");
    Write(path, QByteArray::fromStdString(made.out));
    // Kept where asked, to look at.
    const QString keep = qEnvironmentVariable("KOVIT_KEEP_REPORT_PAGES");
    if (!keep.isEmpty()) {
      const QString kept = keep + "/" + QFileInfo(path).fileName();
      QFile::remove(kept);
      QFile::copy(path, kept);
    }
    return path;
  }

  // Chromium started on `path` in a window `width` wide, to dump its DOM once its scripts ran.
  static std::unique_ptr<QProcess> Open(const QString& browser, const QString& path, int width,
                                        const QString& profile) {
    auto chromium = std::make_unique<QProcess>();
    chromium->start(
        browser,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--no-first-run",
         "--user-data-dir=" + profile, QString("--window-size=%1,900").arg(width),
         "--virtual-time-budget=5000", "--dump-dom", QUrl::fromLocalFile(path).toString()});
    return chromium;
  }
  // Its DOM, once it is done.
  static QString Finished(QProcess& chromium) {
    if (!chromium.waitForFinished(120'000)) return {};
    return QString::fromUtf8(chromium.readAllStandardOutput());
  }
  // Chromium's DOM of `path` after its scripts ran, in a window `width` wide.
  static QString Dom(const QString& browser, const QString& path, int width,
                     const QString& profile) {
    return Finished(*Open(browser, path, width, profile));
  }

  // What the layout check found, from the DOM.
  static QJsonObject Found(const QString& dom) {
    const qsizetype start = dom.indexOf("<pre id=\"layout-check\">");
    if (start < 0) return {};
    const qsizetype from = start + QString("<pre id=\"layout-check\">").size();
    QString text = dom.mid(from, dom.indexOf("</pre>", from) - from);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    return QJsonDocument::fromJson(text.toUtf8()).object();
  }

  QTemporaryDir folder_;
  std::vector<record::RunRecord> records_;
  std::string store_;
};

const std::vector<Heading> kYieldFirst{
    {"first-pass yield", "выход с первой попытки"},
    {"first-pass yield without suspects", "выход с первой попытки без подозрительных"},
    {"second-pass yield", "выход со второй попытки"},
    {"final yield", "итоговый выход"},
    {"error rate", "доля ошибок"}};

const std::vector<Page>& Pages() {
  const auto with = [](std::vector<Heading> first, const std::vector<Heading>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  };
  static const std::vector<Page> pages{
      {"yield",
       {"--report", "yield"},
       {"yield-by-day"},
       1,
       with({{"day", "день"}, {"station", "станция"}}, kYieldFirst)},
      {"yield-by-jig",
       {"--report", "yield", "--by", "jig"},
       {"yield-by-day"},
       1,
       with({{"day", "день"}, {"jig", "стенд"}}, kYieldFirst)},
      {"channels",
       {"--report", "channels"},
       {"faults-pareto", "marginal-by-channel", "retests-by-station"},
       3,
       {{"fault", "неисправность"}, {"count", "число"}, {"share", "доля"}}},
      {"channels-by-lot",
       {"--report", "channels", "--by", "lot"},
       {"faults-pareto", "marginal-by-channel", "retests-by-station"},
       3,
       {{"lot", "партия"}, {"fault", "неисправность"}, {"count", "число"}}},
      {"history",
       {"--report", "history", "--serial", "KV1-3-0"},
       {},
       1,
       {{"started", "начало"}, {"outcome", "исход"}}},
      {"stations", {"--report", "stations"}, {}, 1, {{"station", "станция"}}},
      {"drift",
       {"--report", "drift", "--all"},
       {"drift-1", "product-1"},
       2,
       {{"jig", "стенд"},
        {"channel", "канал"},
        {"median of the last 8 (ms)", "медиана 8 последних, мс"},
        {"rule", "правило"},
        {"run in the series", "прогон в ряду"}},
       {{"drift-1", {26, 27, 29, 33}}, {"product-1", {26, 27, 29}}}},
      {"capability",
       {"--report", "capability"},
       {"capability-1", "capability-2"},
       1,
       {{"jig", "стенд"},
        {"channel", "канал"},
        {"Cpk", "Cpk"},
        {"Ppk", "Ppk"},
        {"mark", "отметка"},
        {"drift", "дрейф"}}},
  };
  return pages;
}

// The page alone: nothing fetched, nothing run, the stations' words as words.
TEST_F(HtmlReport, EachPageStandsAloneAndKeepsTheStationsWordsAsText) {
  for (const Page& page : Pages()) {
    QFile file(Made(page));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>")) << page.name;
    EXPECT_TRUE(html.contains("<meta name=\"viewport\"")) << page.name;
    EXPECT_TRUE(html.contains("@media print")) << page.name;
    // Charts at their own size, scrolling where the screen is narrower.
    EXPECT_TRUE(html.contains("svg.chart{display:block;max-width:none}")) << page.name;
    EXPECT_TRUE(html.contains(".plot{overflow-x:auto;")) << page.name;
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import"}) {
      EXPECT_FALSE(html.contains(outside)) << page.name << " holds " << outside;
    }
    EXPECT_FALSE(html.contains("line <2>")) << page.name;
    if (QString(page.name) == "stations") {
      EXPECT_TRUE(html.contains("line &lt;2&gt; &amp; &quot;B&quot;")) << qPrintable(html);
    }
  }
}

// On a system set to Russian the page is Russian: its language, its words and its numbers;
// on one set to anything else, English words in that system's numbers.
TEST_F(HtmlReport, ThePageSpeaksTheSystemsLanguage) {
  struct Case {
    const char* language;
    const char* lang;
    const char* title;
    const char* share;  // a station's first-pass yield on a day it passed every unit
  };
  for (const Case& c : {Case{"ru_RU.UTF-8", "ru", "Выход с первой попытки по дням", ">100,0 %<"},
                        Case{"C.UTF-8", "en", "First-pass yield by day", ">100.0 %<"},
                        Case{"de_DE.UTF-8", "en", "First-pass yield by day", ">100,0 %<"}}) {
    QFile file(Made(Pages()[0], c.language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QString("<html lang=\"%1\">").arg(c.lang))) << c.language;
    EXPECT_TRUE(html.contains(c.title)) << c.language;
    EXPECT_TRUE(html.contains(c.share)) << c.language << "\n" << qPrintable(html.left(4000));
  }
}

// A fault's kind is a word on the page, in the reader's language, in its table and in its
// bar's name; the record's own name ("stuck_at_0") stays for the CSV a script reads.
TEST_F(HtmlReport, FaultKindsAreWordsInTheSystemsLanguage) {
  for (const auto& [language, words, bar] :
       {std::tuple{"ru_RU.UTF-8", "залип в 0", "канал 3: залип в 0"},
        std::tuple{"C.UTF-8", "stuck at 0", "channel 3: stuck at 0"}}) {
    QFile file(Made(Pages()[2], language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QString(">%1</th>").arg(words))) << language;
    EXPECT_TRUE(html.contains(QString("<li>%1</li>").arg(bar))) << language << ": no bar says it";
    EXPECT_FALSE(html.contains("stuck_at_0")) << language;
  }
}

// Faults by lot: each bar numbered, its channel, its fault and its lot whole in the legend
// beneath, in either language (beneath the bars themselves a long fault's name was cut,
// "канал 5: замкнут с …", and at 15 bars every other bar had no name at all).
TEST_F(HtmlReport, TheParetoByLotNamesEachBarWholeWithItsLot) {
  for (const auto& [language, named] :
       {std::pair{"C.UTF-8", std::vector<const char*>{"<li>channel 3: stuck at 0 — L0</li>",
                                                      "<li>channel 4: bridged (wired-OR) — L0</li>",
                                                      "<li>channel 1: swapped — L2</li>"}},
        std::pair{"ru_RU.UTF-8", std::vector<const char*>{
                                     "<li>канал 5: замкнут с другим (ИЛИ) — L2</li>",
                                     "<li>канал 3: залип в 0 — L2</li>", "<li>остальные</li>"}}}) {
    QFile file(Made(Pages()[3], language));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    const qsizetype from = html.indexOf("<svg id=\"faults-pareto\"");
    ASSERT_GE(from, 0) << qPrintable(html);
    const qsizetype legend = html.indexOf("<ol class=\"legend\" id=\"faults-pareto-legend\">");
    ASSERT_GT(legend, from) << qPrintable(html);
    const QString items = html.mid(legend, html.indexOf("</ol>", legend) - legend);
    for (const char* item : named) {
      EXPECT_TRUE(items.contains(QString::fromUtf8(item))) << item << "\n" << qPrintable(items);
    }
    // Fifteen bars, the rest of the faults in the last.
    EXPECT_EQ(items.count("<li>"), 15) << qPrintable(items);
  }
}

// Every cell that names something is a word on the page, in the reader's language: whose runs
// a chart watches, its rule and side, what a capability group measured and its mark. The text
// and CSV keep the names a script reads.
TEST_F(HtmlReport, NamesInCellsAreWordsInTheSystemsLanguage) {
  const Page capability{"capability", {"--report", "capability"}, {}, 1};
  struct Case {
    const Page* page;
    std::vector<const char*> russian;
    std::vector<const char*> english;
  };
  const std::vector<Case> cases{
      // Cells that name a row are <th>, the rest <td>.
      {&Pages()[6],
       {"<td>эталонный модуль реле</td>", ">станция line-p, партия L-SHIFT</th>", "<td>вверх</td>",
        "сигм"},
       {"<td>known-good relay</td>", ">station line-p, lot L-SHIFT</th>", "<td>up</td>",
        "sigma</td>"}},
      {&capability,
       {">пара модулей</th>", ">эталонный модуль реле</th>", "<td>полный</td>",
        "<td>дрейфует</td>"},
       {">pair</th>", ">known-good relay</th>", "<td>full</td>", "<td>drifting</td>"}},
  };
  for (const Case& c : cases) {
    const auto page = [&](const char* language) {
      QFile file(Made(*c.page, language));
      EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << c.page->name;
      return QString::fromUtf8(file.readAll());
    };
    const QString russian = page("ru_RU.UTF-8");
    const QString english = page("C.UTF-8");
    for (const char* word : c.russian) {
      EXPECT_TRUE(russian.contains(QString::fromUtf8(word))) << c.page->name << ": " << word;
    }
    for (const char* word : c.english) {
      EXPECT_TRUE(english.contains(word)) << c.page->name << ": " << word;
      EXPECT_FALSE(russian.contains(word))
          << c.page->name << ": " << word << " on the Russian page";
    }
  }
}

// What the layout check holds a page to, as the script before it sets it (kLayoutCheck).
QByteArray Expected(const Page& page, bool russian, bool desktop) {
  QJsonObject expected;
  QJsonArray needed;
  for (const Heading& h : page.needed)
    needed.append(QString::fromUtf8(russian ? h.russian : h.english));
  expected["needed"] = needed;
  QJsonObject breaks;
  for (const auto& [id, points] : page.breaks) {
    QJsonArray at;
    for (const int point : points) at.append(point);
    breaks[id] = at;
  }
  expected["breaks"] = breaks;
  QJsonArray named;
  QJsonArray histograms;
  for (const QString& id : page.charts) {
    if (id.startsWith("capability-")) histograms.append(id);
    if (id == "faults-pareto" || id == "marginal-by-channel" || id == "retests-by-station") {
      named.append(id);
    }
  }
  expected["named"] = named;
  expected["histograms"] = histograms;
  // The page's one form of dates: the Russian locale's, or the C locale's ("1 Dec 2026").
  expected["dates"] = russian ? "\\d{2}\\.\\d{2}\\.\\d{4}" : "\\d{1,2} [A-Z][a-z]{2} \\d{4}";
  expected["desktop"] = desktop;
  return "<script>window.kovitExpected = " +
         QJsonDocument(expected).toJson(QJsonDocument::Compact) + ";</script>";
}

// Each page at a wide desktop's width, a laptop's and a phone's, in both languages (Russian
// words run longer than English ones): every chart there, its type as large as it was drawn
// (at least 11 px), no text cut or running out of its box; every bar named; control charts
// with the settle limit, an axis from 0 and each rule break ringed where it began; one form of
// dates; the columns that name a row in view however far a table scrolls, and at a desktop's
// widths the columns a reader needs first in view without scrolling; no page wider than the
// screen.
TEST_F(HtmlReport, EveryPageReadsAt1920And1280And390Pixels) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  struct Screen {
    const char* name;
    int width;
    bool desktop;
  };
  const Screen screens[] = {
      {"wide desktop", 1920, true}, {"desktop", 1280, true}, {"phone", 390, false}};
  for (const char* language : {"C.UTF-8", "ru_RU.UTF-8"}) {
    const bool russian = QByteArray(language).startsWith("ru");
    for (const Page& page : Pages()) {
      SCOPED_TRACE(language);
      const QString made = Made(page, language);
      QFile file(made);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      const QByteArray html = file.readAll();
      // The three screens at once, each chromium with a profile of its own.
      std::vector<std::unique_ptr<QProcess>> opened;
      std::vector<std::unique_ptr<QTemporaryDir>> profiles;
      for (const Screen& screen : screens) {
        QByteArray checked = html;
        checked.replace("</body>",
                        Expected(page, russian, screen.desktop) + kLayoutCheck + "</body>");
        const QString copy = QString(made).replace(".html", QString("-%1.html").arg(screen.width));
        Write(copy, checked);
        QString path = copy;
        int window = screen.width;
        if (!screen.desktop) {
          path = QString(made).replace(".html", "-phone.html");
          Write(path, QString(kPhone).arg(QUrl::fromLocalFile(copy).toString()).toUtf8());
          window = 500;
        }
        profiles.push_back(std::make_unique<QTemporaryDir>());
        opened.push_back(Open(browser, path, window, profiles.back()->path()));
      }
      for (std::size_t i = 0; i < opened.size(); ++i) {
        const Screen& screen = screens[i];
        const QJsonObject found = Found(Finished(*opened[i]));
        ASSERT_FALSE(found.isEmpty()) << page.name << " on a " << screen.name << ": no check";
        if (!screen.desktop) {
          // The frame's scroll bar takes its width from the page (a phone's floats over it): a
          // narrower screen than the phone's, never a wider one.
          EXPECT_LE(found["width"].toInt(), 390) << page.name;
          EXPECT_GE(found["width"].toInt(), 360) << page.name;
        } else {
          EXPECT_GE(found["width"].toInt(), screen.width - 20) << page.name;
        }
        QStringList charts;
        for (const auto id : found["charts"].toArray()) charts << id.toString();
        EXPECT_EQ(charts, page.charts) << page.name << " on a " << screen.name;
        EXPECT_EQ(found["tables"].toInt(), page.tables) << page.name << " on a " << screen.name;
        QStringList problems;
        for (const auto problem : found["problems"].toArray()) problems << problem.toString();
        EXPECT_TRUE(problems.isEmpty()) << page.name << " on a " << screen.name << ":\n"
                                        << qPrintable(problems.join('\n'));
      }
    }
  }
}

// The charts other reports will draw, a control chart and a histogram against limits, on a
// page of their own: there and fitted too, long words and all, and a series long enough that
// its runs' numbers take six digits.
TEST_F(HtmlReport, TheControlChartAndTheHistogramFitOnAPage) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  std::vector<double> values;
  for (int i = 0; i < 40; ++i) values.push_back(8.5 + std::sin(i * 0.7) * 1.2 + (i == 31 ? 3 : 0));
  const page::ChartWords words{"Settle time of channel 3 at the station of the far hall, by run",
                               "runs in the order they were made at the station",
                               "settle time, milliseconds", "nothing"};
  page::HtmlSection section{"Charts", {}, {}, {}, {}};
  section.charts.push_back(page::PointsWithLimitsSvg(
      "control", words, values,
      {8.5, 6.5, 10.5, 12.0, "centre line", "control limits", "the settle limit of the station"},
      {{31, "1", "one point beyond 3 sigma"}}, 99'971));
  section.charts.push_back(page::HistogramSvg("histogram", words, values, {6.5, 10.5}));
  QByteArray html = page::HtmlPage("Charts", {}, "en", {section}).toUtf8();
  html.replace("</body>", QByteArray(kLayoutCheck) + "</body>");
  const QString path = folder_.filePath("charts.html");
  Write(path, html);
  QTemporaryDir profile;
  const QJsonObject found = Found(Dom(browser, path, 1280, profile.path()));
  ASSERT_FALSE(found.isEmpty()) << "no layout check";
  EXPECT_EQ(found["charts"].toArray(), QJsonArray({"control", "histogram"}));
  EXPECT_TRUE(found["problems"].toArray().isEmpty()) << qPrintable(QJsonDocument(found).toJson());
}

// The check finds what it looks for: a label given less room than it takes, in the test's copy.
TEST_F(HtmlReport, TheLayoutCheckFindsATextTooWideForItsRoom) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  QTemporaryDir profile;
  QFile file(Made(Pages()[2]));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray squeezed = file.readAll();
  const qsizetype label = squeezed.indexOf("data-fit=\"160.0\"");
  ASSERT_GE(label, 0) << "no label turned aslant";
  squeezed.replace(label, QByteArray("data-fit=\"160.0\"").size(), "data-fit=\"4.0\"");
  squeezed.replace("</body>", QByteArray(kLayoutCheck) + "</body>");
  const QString copy = folder_.filePath("squeezed.html");
  Write(copy, squeezed);
  const QJsonObject found = Found(Dom(browser, copy, 1280, profile.path()));
  ASSERT_EQ(found["problems"].toArray().size(), 1) << qPrintable(QJsonDocument(found).toJson());
  EXPECT_TRUE(found["problems"][0].toString().contains(" of 4"))
      << qPrintable(found["problems"][0].toString());
}

// A phone's screenshot of the channels page: the browser draws it whole.
TEST_F(HtmlReport, APhoneDrawsTheChannelsPage) {
  const QString browser = QStandardPaths::findExecutable("chromium");
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium to open the pages (tools/install-deps.sh)";
  QTemporaryDir profile;
  const QString made = Made(Pages()[2]);
  const QString shot = folder_.filePath("phone.png");
  QProcess chromium;
  chromium.start(browser,
                 {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run",
                  "--user-data-dir=" + profile.path(), "--window-size=390,844",
                  "--screenshot=" + shot, QUrl::fromLocalFile(made).toString()});
  ASSERT_TRUE(chromium.waitForFinished(120'000));
  QFile png(shot);
  ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << "no screenshot";
  const QByteArray bytes = png.readAll();
  ASSERT_GT(bytes.size(), 24);
  EXPECT_TRUE(bytes.startsWith("\x89PNG"));
  // The image's width, from its header: the phone's.
  const auto width = (uchar(bytes[16]) << 24) | (uchar(bytes[17]) << 16) | (uchar(bytes[18]) << 8) |
                     uchar(bytes[19]);
  EXPECT_EQ(width, 390);
}

}  // namespace
}  // namespace kovit::production
