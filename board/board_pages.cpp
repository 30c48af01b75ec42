/*
 * Builds the board's HTML from state already read from the store. Pages take one of two ways:
 * Document composes the line's page and the message pages whole, while FramedReport adds the
 * board's style and navigation to a page that page::HtmlPage or the caller made. Both ways leave
 * the kNoticePlace marker under the navigation, so a finished page can be kept and InsertNotice
 * can later put a banner in it without making it again. StationCard, FailsTable and LinePage
 * escape text as they put it into markup, whereas UnitPage hands plain text to page::HtmlPage.
 */
#include "board/board_pages.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrl>

#include "board/report_kinds.h"
#include "board/routes.h"
#include "finish/jig_hold.h"
#include "page/html_page.h"
#include "page/markup.h"
#include "page/run_words.h"

namespace kovit::board {

namespace {

using page::Escaped;

// Where a notice goes: InsertNotice puts it there.
constexpr const char* kNoticePlace = "<!--board-notice-->";
// How often the line's page asks to be loaded again, in seconds: a screen above the line.
constexpr int kLineRefreshSeconds = 30;

// With a number's plural form: "%n min ago".
QString TrN(const char* text, int n) {
  // The number chooses the plural form and also takes the place of %n, so callers add no arg() for
  // it.
  return QCoreApplication::translate("kovit::board", text, nullptr, n);
}

// The style of the board's links and notice, beside a page's own.
constexpr const char* kFrameStyle =
    "nav.board{display:flex;flex-wrap:wrap;gap:4px 14px;align-items:center;"
    "padding:6px 0 8px;margin:0 0 8px;border-bottom:1px solid #bbb;font-size:1rem}"
    "nav.board a{color:#0645ad}nav.board .line{font-weight:bold}"
    "nav.board form{display:flex;flex-wrap:wrap;gap:6px;margin:0 0 0 auto;max-width:100%}"
    "nav.board input,nav.board select,nav.board button{font-size:1rem;padding:3px 6px;"
    "max-width:100%}"
    "nav.board input[type=search]{width:11em}"
    "form.period{display:flex;flex-wrap:wrap;gap:6px 12px;align-items:center;margin:0 0 8px}"
    "form.period label{white-space:nowrap}"
    "form.period input,form.period select,form.period button{font-size:1rem;padding:2px 6px}"
    ".notice{background:#b00020;color:#fff;font-size:1.5rem;font-weight:bold;"
    "padding:8px 12px;margin:0 0 10px;overflow-wrap:anywhere}";

// The board's links and the search box, on every page.
QString Navigation() {
  QString links = QString("<a class=\"line\" href=\"/\">%1</a>").arg(Escaped(Tr("The line now")));
  for (const ReportKind& kind : BoardReports()) {
    links += QString("<a href=\"/report/%1\">%2</a>").arg(kind.name, Escaped(Tr(kind.title)));
  }
  // The first arg() fills %1 to %3 together, and the second puts the length limit into the %4 that
  // is left.
  return QString(
             "<nav class=\"board\">%1<form action=\"/unit\" method=\"get\" role=\"search\">"
             "<input type=\"search\" name=\"serial\" placeholder=\"%2\" aria-label=\"%2\" "
             "maxlength=\"%4\"><button type=\"submit\">%3</button></form></nav>\n")
      .arg(links, Escaped(Tr("Serial number")), Escaped(Tr("Find the unit")))
      .arg(kLongestSerial);
}

// A page of the board's own, whole.
QByteArray Document(const QString& title, const QString& style, const QString& body,
                    int refresh_seconds = 0) {
  // Zero leaves the tag out, so the page never reloads by itself.
  const QString refresh =
      refresh_seconds > 0
          ? QString("<meta http-equiv=\"refresh\" content=\"%1\">\n").arg(refresh_seconds)
          : QString();
  // All eight values go in with one arg() call, which does not look for markers inside what it has
  // inserted. Chained calls would, and the body may hold a stored text with something like "%1" in
  // it. Tr("en") lets the translation name the page's own language code.
  return QString(
             "<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n%2"
             "<title>%3</title>\n<style>%4%5</style>\n</head>\n<body>\n%6%7\n%8</body>\n"
             "</html>\n")
      .arg(Escaped(Tr("en")), refresh, Escaped(title), kFrameStyle, style, Navigation(),
           kNoticePlace, body)
      .toUtf8();
}

// Shared by the line's page and the message pages. It is put inline because the
// Content-Security-Policy in PageHeaders allows inline styles and no stylesheet from an address.
constexpr const char* kOwnStyle =
    "*{box-sizing:border-box}"
    "body{font-family:'DejaVu Sans','Liberation Sans',Arial,sans-serif;color:#1a1a1a;"
    "margin:0 auto;padding:0 12px 16px;line-height:1.3;overflow-wrap:anywhere}"
    "h1{font-size:1.5rem;margin:.2em 0}h2{font-size:1.2rem;margin:1em 0 .3em}"
    "p.subtitle{color:#555;margin:0 0 .8em}"
    ".scroll{overflow-x:auto;max-width:100%}"
    "table{border-collapse:collapse;font-size:.95rem}"
    "th,td{border:1px solid #bbb;padding:3px 6px;text-align:left;vertical-align:top}"
    "thead th{background:#f2f2f2}td.when{white-space:nowrap}";

// The order of the station rules matters. A card can be both quiet and held, the two selectors
// weigh the same, and so the later one, held, sets the border and background. A plain .station,
// with its green border, is one that is testing.
constexpr const char* kLineStyle =
    // Four cards a row on a 1920 px screen, one on a phone's.
    ".stations{display:grid;gap:12px;"
    "grid-template-columns:repeat(auto-fill,minmax(min(100%,25rem),1fr))}"
    ".station{border:4px solid #2e7d32;border-radius:6px;padding:6px 12px 10px;min-width:0}"
    ".station.quiet{border-color:#e65100;background:#fff8ef}"
    ".station.idle{border-color:#8a8a8a}"
    ".station.held{border-color:#b00020;background:#fff1f1}"
    // The name and the yield read from across a room: 3 % of the screen's width, 57 px on a
    // 1920 px screen, never under 28 px.
    ".station .name{font-size:clamp(28px,3vw,64px);line-height:1.1;margin:0}"
    ".station .yield{margin:.1em 0 .2em}"
    ".station .yield .figure{font-size:clamp(28px,3vw,64px);font-weight:bold;line-height:1.1;"
    "display:block}"
    ".station .yield .what{font-size:1rem;color:#444}"
    ".station p{margin:.25em 0}.station .state{font-weight:bold;font-size:1.1rem}"
    ".station.quiet .state{color:#b34700}.held-why{color:#b00020;font-weight:bold}"
    ".station ol{margin:.2em 0;padding-left:1.6em}"
    "ul.warnings li{margin:.3em 0}";

// A time as a page says it: the reader's own zone, the locale's short form.
QString When(const QString& iso) {
  const QDateTime at = QDateTime::fromString(iso, Qt::ISODateWithMs);
  // A time that does not parse is shown as it was stored, so a bad value remains visible on the
  // page.
  return at.isValid() ? QLocale().toString(at.toLocalTime(), QLocale::ShortFormat) : iso;
}

// Whole units, rounded down: 59 s is "just now", 5400 s is 90 minutes and so "1 h 30 min ago".
// Hours run up to 47 h 59 min, and 172800 s (48 h) is the first to be told in days, as 2.
QString Ago(qint64 seconds) {
  if (seconds < 60) return Tr("just now");
  const qint64 minutes = seconds / 60;
  if (minutes < 60) return TrN("%n min ago", static_cast<int>(minutes));
  const qint64 hours = minutes / 60;
  if (hours < 48) {
    return Tr("%1 h %2 min ago").arg(hours).arg(minutes % 60);
  }
  return TrN("%n days ago", static_cast<int>(hours / 24));
}

// The same steps as Ago but for a length of time, with no "just now": under a minute it says 0
// min, and 7500 s gives "2 h 5 min".
QString Duration(qint64 seconds) {
  const qint64 minutes = seconds / 60;
  if (minutes < 60) return TrN("%n min", static_cast<int>(minutes));
  const qint64 hours = minutes / 60;
  if (hours < 48) return Tr("%1 h %2 min").arg(hours).arg(minutes % 60);
  return TrN("%n days", static_cast<int>(hours / 24));
}

// Takes a fraction, 0.985 for 98.5 %. The dash for no value keeps "nothing measured" apart from a
// true zero.
QString Percent(std::optional<double> share) {
  if (!share) return "—";
  return page::Decimal(*share * 100, 1) + " %";
}

// The serial goes in twice in different forms: as a path made by UnitPath, which Board also uses
// for its search redirect, and as escaped text. Both are filled in one arg() call, so a "%2F" in
// the path would not be taken for the marker %2. The result is markup and must not be escaped
// again.
QString UnitLink(const QString& serial) {
  return QString("<a href=\"%1\">%2</a>")
      .arg(QString::fromLatin1(UnitPath(serial)), Escaped(serial));
}

// An outcome name this program does not know is shown as stored instead of being dropped.
// StationCard treats outcomes and fault kinds the same way.
QString OutcomeOf(const store::RunSummary& run) {
  const auto outcome = record::Named<record::Outcome>(run.outcome.toStdString());
  return outcome ? page::OutcomeInWords(*outcome) : run.outcome;
}

QString FaultsInWords(const std::vector<record::Fault>& faults) {
  QStringList words;
  for (const record::Fault& fault : faults) words << page::FaultInWords(fault);
  return words.join("; ");
}

// Makes one station's card. The whole line's state comes along because ActivityOf needs it: a
// station is quiet only in comparison with the others, and idle otherwise.
QString StationCard(const LineState& state, const StationState& station, const QDateTime& now,
                    std::chrono::minutes quiet_after) {
  const store::StationLatest& latest = station.latest;
  const Activity activity = ActivityOf(state, station, now, quiet_after);
  const QDateTime started = QDateTime::fromString(latest.started_utc, Qt::ISODateWithMs);
  // Never negative: if a station's clock runs ahead and its run starts 5 s after `now`, secsTo
  // gives -5 and the card says "just now". A start that does not parse also counts as 0.
  const qint64 since = started.isValid() ? std::max<qint64>(0, started.secsTo(now)) : 0;
  QStringList classes{"station"};
  QString doing;
  switch (activity) {
    case Activity::kTesting:
      doing = Tr("Testing");
      break;
    case Activity::kQuiet:
      classes << "quiet";
      doing = Tr("Quiet: no run for %1 while others ran").arg(Duration(since));
      break;
    case Activity::kIdle:
      classes << "idle";
      doing = Tr("Idle: no run for %1").arg(Duration(since));
      break;
  }
  // Added beside the activity's class, not instead of it: a held station still says whether it is
  // testing, quiet or idle.
  if (station.jig.hold) classes << "held";
  QString card = QString("<article class=\"%1\">\n<h2 class=\"name\">%2</h2>\n")
                     .arg(classes.join(' '), Escaped(latest.station));
  // A station with no figures for the day has no yield, which Percent shows as a dash and not as 0
  // %.
  const std::optional<double> yield =
      station.day ? station.day->FirstPassYield() : std::optional<double>();
  card += QString(
              "<p class=\"yield\"><span class=\"figure\">%1</span><span class=\"what\">%2</span>"
              "</p>\n")
              .arg(Escaped(Percent(yield)), Escaped(Tr("first-pass yield today")));
  card += QString("<p class=\"state\">%1</p>\n").arg(Escaped(doing));
  // A run has two modules, each with its own link; when both carry the same serial, one link is
  // enough.
  const QString serials =
      latest.alarm_serial == latest.relay_serial
          ? UnitLink(latest.alarm_serial)
          : UnitLink(latest.alarm_serial) + " / " + UnitLink(latest.relay_serial);
  const auto outcome = record::Named<record::Outcome>(latest.outcome.toStdString());
  card += QString("<p class=\"latest\">%1 %2, %3, %4</p>\n")
              .arg(Escaped(Tr("Latest run:")),
                   Escaped(outcome ? page::OutcomeInWords(*outcome) : latest.outcome), serials,
                   Escaped(Ago(since)));
  if (!latest.jig.isEmpty()) {
    card += QString("<p class=\"jig\">%1</p>\n").arg(Escaped(Tr("Jig %1").arg(latest.jig)));
  }
  if (station.jig.hold) {
    // The sentence is put together from plain text first and escaped once as a whole, so neither
    // part is escaped on its own.
    card += QString("<p class=\"held-why\">%1</p>\n")
                .arg(Escaped(Tr("Held since %1: %2")
                                 .arg(When(station.jig.hold->at_utc),
                                      finish::HoldInWords(*station.jig.hold))));
  }
  // Without figures for the day the counts are shown as 0, unlike the yield above.
  const int runs = station.day ? station.day->Runs() : 0;
  const int units = station.day ? station.day->units : 0;
  card += QString("<p class=\"today\">%1</p>\n")
              .arg(Escaped(Tr("Today: %1 runs, %2 units first tested").arg(runs).arg(units)));
  // The list is numbered by the browser, so the ranks follow the order of top_faults; nothing is
  // sorted here.
  if (!station.top_faults.empty()) {
    card += QString("<p>%1</p>\n<ol class=\"faults\">").arg(Escaped(Tr("Most frequent faults:")));
    for (const store::FaultCount& fault : station.top_faults) {
      const auto kind = record::Named<record::FaultKind>(fault.kind.toStdString());
      card += QString("<li>%1</li>")
                  .arg(Escaped(Tr("channel %1: %2 — %3")
                                   .arg(fault.channel)
                                   .arg(kind ? page::FaultKindInWords(*kind) : fault.kind)
                                   .arg(fault.count)));
    }
    card += "</ol>\n";
  }
  return card + "</article>\n";
}

QString FailsTable(const std::vector<store::RunSeen>& fails) {
  // The wrapping .scroll element scrolls sideways by itself, so a wide table does not widen the
  // page on a phone.
  QString table = QString(
                      "<div class=\"scroll\"><table class=\"fails\">\n<thead><tr><th>%1</th>"
                      "<th>%2</th><th>%3</th><th>%4</th><th>%5</th></tr></thead>\n<tbody>\n")
                      .arg(Escaped(Tr("started")), Escaped(Tr("unit")), Escaped(Tr("station")),
                           Escaped(Tr("jig")), Escaped(Tr("faults")));
  for (const store::RunSeen& run : fails) {
    // This cell is built as markup from two parts escaped separately, so it goes into the row
    // below as it is.
    QString faults = Escaped(FaultsInWords(run.faults));
    if (run.suspect) faults += " — " + Escaped(page::SuspectFailInWords());
    table += QString(
                 "<tr><td class=\"when\">%1</td><td>%2 / %3</td><td>%4</td><td>%5</td>"
                 "<td>%6</td></tr>\n")
                 .arg(Escaped(When(run.started_utc)), UnitLink(run.run.alarm_serial),
                      UnitLink(run.run.relay_serial), Escaped(run.run.station), Escaped(run.jig),
                      faults);
  }
  return table + "</tbody>\n</table></div>\n";
}

}  // namespace

// Looks the text up under the context "kovit::board", the same as TrN, so translations must be
// filed under that name. The text must not be null, since its first character is read at once; an
// empty one stays empty without a lookup.
QString Tr(const char* text) {
  if (*text == 0) return {};
  return QCoreApplication::translate("kovit::board", text);
}

// The single `now` serves the subtitle and every card, so all ages and activities on one page are
// measured to the same instant.
QByteArray LinePage(const LineState& state, const QDateTime& now,
                    std::chrono::minutes quiet_after) {
  QString body =
      QString("<h1>%1</h1>\n<p class=\"subtitle\">%2</p>\n")
          .arg(
              Escaped(Tr("The line now")),
              Escaped(
                  Tr("As of %1").arg(QLocale().toString(now.toLocalTime(), QLocale::ShortFormat))));
  if (state.stations.empty()) {
    body += QString("<p>%1</p>\n").arg(Escaped(Tr("No station has a run in the store yet.")));
  } else {
    body += "<section class=\"stations\">\n";
    for (const StationState& station : state.stations) {
      body += StationCard(state, station, now, quiet_after);
    }
    body += "</section>\n";
  }
  body += QString("<section>\n<h2>%1</h2>\n").arg(Escaped(Tr("Drift warnings in force")));
  if (state.warnings.empty()) {
    body += QString("<p>%1</p>\n").arg(Escaped(Tr("None.")));
  } else {
    body += "<ul class=\"warnings\">\n";
    for (const store::WarningInForce& in_force : state.warnings) {
      const store::JigWarningRow& w = in_force.warning;
      // The warning's wording comes from the page library; only the run that it followed, by time
      // and station, is added here.
      const page::JigWarningWords words = page::JigWarningInWords(
          w.jig, w.measured, w.module, w.channel, w.module_operations, w.jig_operations);
      body += QString("<li>%1 %2</li>\n")
                  .arg(Escaped(words.warning),
                       Escaped(Tr("(after the run of %1 at %2)")
                                   .arg(When(in_force.started_utc), in_force.station)));
    }
    body += "</ul>\n";
  }
  body += "</section>\n";
  body += QString("<section>\n<h2>%1</h2>\n").arg(Escaped(Tr("Latest FAILs")));
  body += state.latest_fails.empty() ? QString("<p>%1</p>\n").arg(Escaped(Tr("None.")))
                                     : FailsTable(state.latest_fails);
  body += "</section>\n";
  // kOwnStyle is made a QString first because two char pointers cannot be added. The line's rules
  // come second, so they win over the general ones of equal weight.
  return Document(Tr("The line now"), QString(kOwnStyle) + kLineStyle, body, kLineRefreshSeconds);
}

// Lists a unit's runs in the order given. Nothing is sorted here, although the subtitle says
// "newest first", so the caller must pass them that way.
QByteArray UnitPage(const QString& serial, const std::vector<store::RunSeen>& runs) {
  page::HtmlSection section{{}, {}, {}, {}, {}, 1};
  // Nine columns; the cells pushed for each run below must keep the same number and order.
  section.header = QStringList{Tr("started"),      Tr("outcome"), Tr("alarm module"),
                               Tr("relay module"), Tr("station"), Tr("jig"),
                               Tr("operator"),     Tr("faults"),  Tr("attempt")};
  for (const store::RunSeen& run : runs) {
    QString outcome = OutcomeOf(run.run);
    if (run.suspect) outcome += " — " + page::SuspectFailInWords();
    // Which of the run's two modules this serial was. The attempt column depends on it, and if no
    // side is found the answer is "no".
    const auto side = store::SideOf(run.run, serial);
    QString attempt = side && record::IsAttempt(run.run.facts, *side) ? Tr("yes") : Tr("no");
    // These two cases replace the plain yes or no with a reason, the reference pair first. The
    // known-good case holds for one side only: in a run whose known_good is kRelay, the relay
    // module's page says "no: the known-good module", while the alarm module's page keeps its yes
    // or no.
    if (run.run.facts.reference) {
      attempt = Tr("no: the reference pair");
    } else if (side && ((*side == record::Side::kAlarm &&
                         run.run.facts.known_good == record::KnownGood::kAlarm) ||
                        (*side == record::Side::kRelay &&
                         run.run.facts.known_good == record::KnownGood::kRelay))) {
      attempt = Tr("no: the known-good module");
    }
    section.rows.push_back({When(run.started_utc), outcome, run.run.alarm_serial,
                            run.run.relay_serial, run.run.station, run.jig, run.operator_name,
                            FaultsInWords(run.faults), attempt});
  }
  const QString title = Tr("Unit %1").arg(serial);
  const QString subtitle = TrN("%n runs, newest first", static_cast<int>(runs.size()));
  const QByteArray page = page::HtmlPage(title, subtitle, Tr("en"), {section}).toUtf8();
  // An empty PeriodChoice, so the page gets the navigation but no period form.
  return FramedReport(page, {});
}

// With an empty text the page has only its heading. Board uses that when it has no earlier copy of
// a page, and puts the notice into the marker that Document leaves.
QByteArray MessagePage(const QString& title, const QString& text, int refresh_seconds) {
  QString body = QString("<h1>%1</h1>\n").arg(Escaped(title));
  if (!text.isEmpty()) body += QString("<p>%1</p>\n").arg(Escaped(text));
  return Document(title, kOwnStyle, body, refresh_seconds);
}

QByteArray FramedReport(const QByteArray& page, const PeriodChoice& choice) {
  QByteArray framed = page;
  // The frame's rules go in at the end of the page's own style, so they come after the report's
  // rules.
  framed.replace("</style>", QByteArray(kFrameStyle) + "</style>");
  QString top = Navigation() + kNoticePlace + "\n";
  // The form is shown only for a report that has a kind and takes a period. It sends its fields by
  // GET, so the chosen period is part of the address and can be bookmarked or reloaded.
  if (!choice.kind.isEmpty() && choice.period) {
    QString by;
    if (!choice.groupings.isEmpty()) {
      by = QString("<label>%1 <select name=\"by\">").arg(Escaped(Tr("by")));
      // The empty grouping is a real choice, shown as "kind and channel" and sent as an empty
      // `by`. The value sent is the untranslated name; only the label is translated.
      for (const QString& group : choice.groupings) {
        by += QString("<option value=\"%1\"%2>%3</option>")
                  .arg(Escaped(group), group == choice.by ? " selected" : "",
                       Escaped(group.isEmpty() ? Tr("kind and channel") : Tr(qPrintable(group))));
      }
      by += "</select></label>";
    }
    top += QString(
               "<form class=\"period\" action=\"/report/%1\" method=\"get\">"
               "<label>%2 <input type=\"date\" name=\"since\" value=\"%3\"></label>"
               "<label>%4 <input type=\"date\" name=\"until\" value=\"%5\"></label>%6"
               "<button type=\"submit\">%7</button></form>\n")
               .arg(Escaped(choice.kind), Escaped(Tr("from")), Escaped(choice.since),
                    Escaped(Tr("to")), Escaped(choice.until), by, Escaped(Tr("Show")));
  }
  // The navigation goes right after this tag, 7 bytes with its newline. The match is exact: a page
  // that writes the tag differently gets neither navigation nor marker, and InsertNotice then
  // changes nothing in it.
  const qsizetype body = framed.indexOf("<body>\n");
  if (body >= 0) framed.insert(body + 7, top.toUtf8());
  return framed;
}

// Works on a copy, so the page that Board keeps still has its marker and can take a new notice on
// the next request.
QByteArray InsertNotice(const QByteArray& page, const QString& text) {
  QByteArray out = page;
  out.replace(kNoticePlace,
              QString("<p class=\"notice\" role=\"alert\">%1</p>").arg(Escaped(text)).toUtf8());
  return out;
}

QString NotAnsweringSince(const QDateTime& since) {
  // Board keeps the time in UTC, so it is converted for the reader: 09:05 UTC is shown as 12:05 in
  // a zone three hours ahead.
  return Tr("the line's server is not answering since %1")
      .arg(since.toLocalTime().toString("HH:mm"));
}

QString CannotReadTheStore(const QString& why) {
  // Returned as plain text: MessagePage escapes it, and escaping it here as well would show the
  // entities on the page.
  return Tr("the board cannot read the line's store: %1").arg(why);
}

}  // namespace kovit::board
