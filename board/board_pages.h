#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <vector>

#include "board/line_state.h"
#include "store/line_now.h"

// The board's own pages, as bytes to send: self-contained HTML (no script, no style, font or
// image from elsewhere; its links only to the board's own pages), every value from the store
// escaped, in the language of the texts installed. Each page has the board's links and its
// search box at its top, and a place under them where a notice goes (InsertNotice).
namespace kovit::board {

// The line now: each station as a card whose name and first-pass yield read from across a
// room on a 1920×1080 screen (at least 48 px high there), its state at `now`; the drift
// warnings in force; the latest FAILs. It asks the browser to load it again every so often: a
// screen above the line stays current without anyone at it.
QByteArray LinePage(const LineState& state, const QDateTime& now, std::chrono::minutes quiet_after);

// Every run of a unit, newest first: both sides, station, jig, operator, outcome and faults
// in words; a FAIL measured on a failing jig marked suspect.
QByteArray UnitPage(const QString& serial, const std::vector<store::RunSeen>& runs);

// A short page of the board's own: a title and what it says (a unit with no run, a target
// that names nothing), its words escaped.
QByteArray MessagePage(const QString& title, const QString& text, int refresh_seconds = 0);

// The report pages the command line writes (page/html_page.h), with the board's links and a
// choice of the period at their top.
struct PeriodChoice {
  QString kind;   // the report's name in its path
  QString since;  // yyyy-mm-dd
  QString until;
  QString by;
  QStringList groupings;  // what the report may be grouped by; empty: none
  bool period = true;     // whether the report is over a period at all
};
QByteArray FramedReport(const QByteArray& page, const PeriodChoice& choice);

// `page` with `text` in the notice's place: said large under the board's links, escaped.
QByteArray InsertNotice(const QByteArray& page, const QString& text);

// "the line's server is not answering since 10:42", in the reader's language and time.
QString NotAnsweringSince(const QDateTime& since);
// The store could be reached but not read (its schema not this program's, a grant missing):
// why, as the store said it.
QString CannotReadTheStore(const QString& why);

// A reader's words from the board's pages (context "kovit::board").
QString Tr(const char* text);

}  // namespace kovit::board
