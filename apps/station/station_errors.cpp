/*
 * Puts a run's error, kept in English, into the operator's language by recognising the place and
 * the text separately and joining them in one sentence. RunErrorInWords hands `where` to
 * WhereInWords and `text` to TextInWords, which tries the patterns of kShapes in turn. Either part
 * comes back unchanged when nothing matches, so a new error text is still shown, only
 * untranslated.
 */
#include "apps/station/station_errors.h"

#include <QRegularExpression>

#include "apps/station/tr.h"

namespace kovit::station {

namespace {

// The names are matched whole and with their case. The pattern is anchored too: "step 12" is
// translated with its number, while "step 12b" comes back as it is.
QString WhereInWords(const QString& where) {
  static const QRegularExpression step(R"(^step (\d+)$)");
  if (where == "open") return Tr("opening the ports");
  if (where == "start") return Tr("switching the relays off at the start");
  if (where == "first poll") return Tr("the first poll");
  if (const auto m = step.match(where); m.hasMatch()) return Tr("step %1").arg(m.captured(1));
  return where;
}

// Each shape of the run's error texts, as a pattern and its words; %1, %2 take the
// pattern's captures in order (a port, the system's message).
struct Shape {
  // A regular expression anchored at both ends, so a longer text that merely contains this one
  // does not match.
  const char* pattern;
  // Has one numbered place for each capture of the pattern; QT_TRANSLATE_NOOP only marks it for
  // the translation tools, and Tr looks it up at run time.
  const char* words;
};
// A port is captured up to the first ": " and the rest is the system's message: "cannot write to
// COM3: failed: 5" gives COM3 and "failed: 5". The fixed words must match the run's error texts
// letter for letter, or the text stays in English.
const Shape kShapes[] = {
    {R"(^cannot open the alarm module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::station", "cannot open the alarm module's port %1: %2")},
    {R"(^cannot open the relay module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::station", "cannot open the relay module's port %1: %2")},
    {R"(^cannot set up the alarm module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::station", "cannot set up the alarm module's port %1: %2")},
    {R"(^cannot set up the relay module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::station", "cannot set up the relay module's port %1: %2")},
    {R"(^no reply from the alarm module on (.+?): the modules may be unpowered, or the two ports swapped$)",
     QT_TRANSLATE_NOOP("kovit::station",
                       "no reply from the alarm module on %1: the modules may be unpowered, or "
                       "the two ports swapped")},
    {R"(^the alarm module on (.+) stopped answering$)",
     QT_TRANSLATE_NOOP("kovit::station", "the alarm module on %1 stopped answering")},
    {R"(^cannot write to (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::station", "cannot write to %1: %2")},
    {R"(^error clearing port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::station", "error clearing port %1: %2")},
    {R"(^error reading port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::station", "error reading port %1: %2")},
    {R"(^error creating read event$)",
     QT_TRANSLATE_NOOP("kovit::station", "error creating read event")},
    {R"(^error creating write event$)",
     QT_TRANSLATE_NOOP("kovit::station", "error creating write event")},
};

// The first matching shape decides.
QString TextInWords(const QString& text) {
  for (const Shape& shape : kShapes) {
    const QRegularExpression pattern(shape.pattern);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) continue;
    QString words = Tr(shape.words);
    // Capture 0 is the whole match, so the filling starts at 1. A shape without captures has a
    // last index of 0 and skips the loop.
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) words = words.arg(match.captured(i));
    return words;
  }
  return text;
}

}  // namespace

// Both parts go in through one arg call, which fills the two places in a single pass: a "%2"
// inside the first part is not taken for a place to fill.
QString RunErrorInWords(const record::RunError& error) {
  return Tr("the station could not test (%1): %2")
      .arg(WhereInWords(QString::fromStdString(error.where)),
           TextInWords(QString::fromStdString(error.text)));
}

}  // namespace kovit::station
