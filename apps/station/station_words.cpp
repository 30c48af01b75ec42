/*
 * Turns what a test run found into Russian sentences for the operator. A fault, a known good side,
 * a run's margins and a reply latency each have their own function; these keep no state and can be
 * called in any order. Margins and latency share one helper, so measured times read alike. Where
 * there is nothing to report, the margins come back as an empty list and the latency as an empty
 * string.
 */
#include "apps/station/station_words.h"

#include "production/diagnosis.h"

namespace kovit::station {

namespace {

// Microseconds shown as milliseconds with one decimal: 12345 gives "12.3". QString::number ignores
// the locale, so the separator is a point.
QString Ms(production::Micros time) {
  return QString::number(static_cast<double>(time.count()) / 1000.0, 'f', 1);
}

}  // namespace

QString FaultInWords(const production::Fault& f) {
  using production::FaultKind;
  switch (f.kind) {
    case FaultKind::kStuckAt0:
      return QString("вход %1 залип в 0").arg(f.channel);
    case FaultKind::kStuckAt1:
      return QString("вход %1 залип в 1").arg(f.channel);
    case FaultKind::kBridgedOr:
      // Each arg() fills the lowest-numbered marker still left, so the order of the calls decides
      // which input is named first.
      return QString("входы %1 и %2 замкнуты между собой (ИЛИ)").arg(f.channel).arg(f.other);
    case FaultKind::kBridgedAnd:
      return QString("входы %1 и %2 замкнуты между собой (И)").arg(f.channel).arg(f.other);
    case FaultKind::kSwapped:
      return QString("входы %1 и %2 перепутаны").arg(f.channel).arg(f.other);
    case FaultKind::kWrongReading:
      return QString("вход %1 читается неверно с шага %2").arg(f.channel).arg(f.first_step);
    case FaultKind::kSlow:
      return QString("вход %1 срабатывает медленно (шаг %2)").arg(f.channel).arg(f.first_step);
    case FaultKind::kChattering:
      return QString("вход %1 дребезжит (шаг %2)").arg(f.channel).arg(f.first_step);
  }
  // A kind without a case above ends up here and is shown with the record's own text.
  return QString::fromStdString(f.text);
}

QString LocationInWords(production::KnownGood known_good) {
  switch (known_good) {
    case production::KnownGood::kAlarm:
      return "модуль аварий заведомо исправен: неисправность в модуле реле или в стенде";
    case production::KnownGood::kRelay:
      return "модуль реле заведомо исправен: неисправность в модуле аварий или в стенде";
    case production::KnownGood::kNone:
      break;
  }
  return "проверка по кольцу не различает, где неисправность: в модуле реле, в модуле аварий "
         "или в стенде";
}

QStringList MarginsInWords(const production::RunRecord& record) {
  const production::Limits& limits = record.setup.limits;
  const production::Margins margins = production::MarginsOf(record.result.steps, limits);
  QStringList lines;
  for (const production::MarginalInput& m : margins.marginal) {
    // The measured time is converted by Ms, but the limit's count is printed as it stands, so the
    // sentence relies on settle counting in milliseconds.
    lines << QString("вход %1 на грани: установился не раньше %2 мс (шаг %3) при пределе %4 мс")
                 .arg(m.input)
                 .arg(Ms(m.settled_after))
                 .arg(m.step)
                 .arg(limits.settle.count());
  }
  // Unknown margins are mentioned only for a run that passed. Inputs 2 and 5 share one line, as
  // "2, 5".
  if (!margins.unknown.empty() && record.result.outcome == production::Outcome::kPass) {
    QStringList inputs;
    for (const int input : margins.unknown) inputs << QString::number(input);
    lines
        << QString("задержка ответа не позволяет судить о запасе входов %1").arg(inputs.join(", "));
  }
  return lines;
}

QString LatencyInWords(const production::ReplyLatency& latency, const production::Limits& limits) {
  // A median exactly at the limit is still accepted; the minimum and maximum are shown but do not
  // decide.
  if (latency.median <= limits.LatencyLimit()) return {};
  return QString(
             "Задержка ответа адаптера %1 мс (от %2 до %3) больше предела %4 мс: адаптер "
             "или его таймер задержки не подходит для испытания")
      .arg(Ms(latency.median), Ms(latency.min), Ms(latency.max))
      .arg(limits.LatencyLimit().count());
}

}  // namespace kovit::station
