/*
 * Turns the English error of a run into a sentence in the operator's language, by matching it
 * against known patterns and filling the matching translation with what they captured.
 * RunErrorInWords translates the place with WhereInWords and the text with TextInWords, which
 * splits off a failed switch-off at the end and hands each piece to ShapeInWords. The first
 * pattern that matches wins, and a place or text without a match passes through unchanged. The
 * patterns therefore have to follow the run's English wording: a reworded error is still shown,
 * but in English.
 */
#include "page/error_words.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

namespace kovit::page {

namespace {

// The context must equal the one given to QT_TRANSLATE_NOOP below, and the English text is the
// lookup key; where no translation is found, Qt gives that English back.
QString Tr(const char* text) {
  return QCoreApplication::translate("kovit::words", text);
}

QString WhereInWords(const QString& where) {
  // Compiled once, on first use. The anchors limit it to a bare "step 12"; a longer text falls
  // through to the last return as it is.
  static const QRegularExpression step(R"(^step (\d+)$)");
  if (where == "open") return Tr("opening the ports");
  if (where == "start") return Tr("switching the relays off at the start");
  if (where == "first poll") return Tr("the first poll");
  if (where == "end") return Tr("switching the relays off at the end");
  if (const auto m = step.match(where); m.hasMatch()) return Tr("step %1").arg(m.captured(1));
  return where;
}

// Each shape of the run's error texts, as a pattern and its words; %1, %2 take the
// pattern's captures in order (a port, the system's message).
struct Shape {
  const char* pattern;
  const char* words;
};
// The lazy .+? ends a port at the first colon and space: "cannot write to COM3: error 5: denied"
// gives "COM3" and "error 5: denied". The patterns for a slow or noisy line match their closing
// explanation without capturing it, since the translation carries its own. QT_TRANSLATE_NOOP only
// marks a text for extraction; ShapeInWords looks it up at each use, in the language then
// installed.
const Shape kShapes[] = {
    {R"(^cannot open the alarm module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::words", "cannot open the alarm module's port %1: %2")},
    {R"(^cannot open the relay module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::words", "cannot open the relay module's port %1: %2")},
    {R"(^cannot set up the alarm module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::words", "cannot set up the alarm module's port %1: %2")},
    {R"(^cannot set up the relay module's port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::words", "cannot set up the relay module's port %1: %2")},
    {R"(^no reply from the alarm module on (.+?): the modules may be unpowered, or the two ports swapped$)",
     QT_TRANSLATE_NOOP("kovit::words",
                       "no reply from the alarm module on %1: the modules may be unpowered, or "
                       "the two ports swapped")},
    {R"(^the alarm module on (.+) stopped answering$)",
     QT_TRANSLATE_NOOP("kovit::words", "the alarm module on %1 stopped answering")},
    {R"(^cannot write to (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::words", "cannot write to %1: %2")},
    {R"(^error clearing port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::words", "error clearing port %1: %2")},
    {R"(^error reading port (.+?): (.*)$)",
     QT_TRANSLATE_NOOP("kovit::words", "error reading port %1: %2")},
    {R"(^error creating read event$)",
     QT_TRANSLATE_NOOP("kovit::words", "error creating read event")},
    {R"(^error creating write event$)",
     QT_TRANSLATE_NOOP("kovit::words", "error creating write event")},
    // A slow, echoing or noisy line (production/line_faults.cpp).
    {R"(^a reply from the alarm module on (.+?) came ([0-9.]+) ms after its poll, past the reply time-out of (\d+) ms: .*$)",
     QT_TRANSLATE_NOOP("kovit::words",
                       "a reply from the alarm module on %1 came %2 ms after its poll, past the "
                       "reply time-out of %3 ms: the serial adapter or its latency timer holds the "
                       "replies, or the alarm module itself answers late; the modules were not "
                       "judged")},
    {R"(^(\d+) replies from the alarm module on (.+?) came past the reply time-out of (\d+) ms, the latest ([0-9.]+) ms after its poll: .*$)",
     QT_TRANSLATE_NOOP("kovit::words",
                       "%1 replies from the alarm module on %2 came past the reply time-out of %3 "
                       "ms, the latest %4 ms after its poll: the serial adapter or its latency "
                       "timer holds the replies, or the alarm module itself answers late; the "
                       "modules were not judged")},
    {R"(^the line to the alarm module on (.+?) carried bytes no poll asked for \(([^)]*)\): .*$)",
     QT_TRANSLATE_NOOP("kovit::words",
                       "the line to the alarm module on %1 carried bytes no poll asked for (%2): "
                       "an adapter that echoes what it is sent, a second device or noise on the "
                       "line; the modules were not judged")},
};

// What the run adds when the all-off at its end failed, before the write's own error.
constexpr const char* kRelaysLeftOn = "the relays may still be on: switching them off failed: ";

// Behind the switch-off prefix stands an error of its own, so the function calls itself on the
// rest to send that through the table too. Each call drops one prefix, so the recursion ends.
QString ShapeInWords(const QString& text) {
  if (text.startsWith(QLatin1String(kRelaysLeftOn))) {
    return Tr("the relays may still be on: switching them off failed: %1")
        .arg(ShapeInWords(text.mid(int(qstrlen(kRelaysLeftOn)))));
  }
  for (const Shape& shape : kShapes) {
    const QRegularExpression pattern(shape.pattern);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) continue;
    static const QRegularExpression decimal(R"(^\d+\.\d+$)");
    QString words = Tr(shape.words);
    // Each arg() fills the lowest marker left, so the captures land on %1, %2 and so on in order.
    // Capture 0 is the whole match and is skipped; a pattern without captures has a last index of
    // 0, and the loop does not run.
    for (int i = 1; i <= match.lastCapturedIndex(); ++i) {
      // A time the run wrote with a point is a number in the operator's own way of writing.
      const QString value = match.captured(i);
      // Keeps as many decimals as the run wrote: "12.40" has 5 characters and its point at index
      // 2, so 5 - 2 - 1 = 2 decimals, "12,40" where the locale uses a comma. A whole number such
      // as 250, or a port's name, goes in unchanged.
      words = words.arg(decimal.match(value).hasMatch()
                            ? QLocale().toString(value.toDouble(), 'f',
                                                 int(value.size() - value.indexOf('.') - 1))
                            : value);
    }
    return words;
  }
  return text;
}

// An error the run met first, and what the failed all-off at the end added to it.
QString TextInWords(const QString& text) {
  // The split has to come before the matching, or the closing (.*) of a pattern would take the
  // second error into the first one's message. A text that begins with the prefix has no "; "
  // before it and stays in one piece.
  QStringList parts = text.split(QStringLiteral("; ") + kRelaysLeftOn);
  for (int i = 0; i < parts.size(); ++i) {
    // The split removed the prefix along with the separator, so each part after the first gets it
    // back for ShapeInWords to recognise.
    parts[i] = ShapeInWords(i == 0 ? parts[i] : kRelaysLeftOn + parts[i]);
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace

QString RunErrorInWords(const record::RunError& error) {
  // One arg() call fills both markers, so a percent sign and digit in the system's message are not
  // taken for a marker.
  return Tr("the station could not test (%1): %2")
      .arg(WhereInWords(QString::fromStdString(error.where)),
           TextInWords(QString::fromStdString(error.text)));
}

}  // namespace kovit::page
