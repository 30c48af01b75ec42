/*
 * Turns stored settle-time groups into a capability table and histograms. Table rows are built
 * twice, once with fixed names and once in translated words, at matching indexes. Cells are
 * addressed by position, so header, row and column numbers must change together. The table and the
 * choice of groups worth a histogram use the same capability calculation, so they judge a group
 * alike.
 */
#include "report/capability.h"

#include "page/run_words.h"

#include "page/svg_chart.h"
#include "quality/capability.h"

namespace kovit::report {

namespace {

// Works from the group's summary figures, not its single times; the settle limit and the coarsest
// resolution go in too, since a resolution too coarse can leave no capability to state.
quality::Capability CapabilityOfGroup(const store::SettleGroup& g) {
  return quality::CapabilityOf({g.units, g.mean_ms, g.squared_deviations, g.mean_moving_range_ms},
                               g.settle_limit_ms, g.coarsest_resolution_ms);
}

}  // namespace

ReportTable CapabilityTable(const std::vector<store::SettleGroup>& groups,
                            std::optional<store::YieldBy> by) {
  // With `by` set, its column comes second and moves the later ones right by one.
  QStringList header{"jig"};
  if (by) header << store::Name(*by);
  header << QStringList{"settle limit (ms)", "patterns", "runs of", "channel",  "runs", "mean (ms)",
                        "mean latest (ms)",  "Cpk",      "Ppk",     "marginal", "mark", "drift"};
  ReportTable table;
  table.note =
      "Marked to watch under 1.33 and to act on under 1.0, by the lower of Cpk and Ppk. "
      "Drifting: Ppk far below Cpk, the runs moving more over the period than from one run to "
      "the next (a trend or a shift, not in statistical control).";
  table.header = header;
  table.key = {"jig"};
  if (by) table.key << store::Name(*by);
  table.key << QStringList{"runs of", "channel"};
  table.first = {"Cpk", "Ppk", "mark", "drift", "marginal", "mean (ms)", "runs"};
  // The runs, the means, Cpk and Ppk; the marginal share.
  const qsizetype first_figure = by ? 6 : 5;
  for (qsizetype column = first_figure; column < first_figure + 5; ++column) {
    table.numbers.insert(column);
  }
  table.shares = {first_figure + 5};
  const auto number = [](double value, int decimals) {
    return QString::number(value, 'f', decimals);
  };
  for (const store::SettleGroup& g : groups) {
    const quality::Capability capability = CapabilityOfGroup(g);
    // Without a Cpk, its cell carries this reason instead of a figure.
    const QString why = quality::Why(capability.none, g.coarsest_resolution_ms);
    QStringList row{g.jig};
    if (by) row << g.group;
    row << QStringList{QString::number(g.settle_limit_ms),
                       g.patterns,
                       record::Name(g.measured),
                       QString::number(g.channel),
                       QString::number(g.units),
                       number(g.mean_ms, 3),
                       number(g.mean_latest_ms, 3),
                       capability.cpk ? number(*capability.cpk, 2) : why,
                       capability.ppk ? number(*capability.ppk, 2) : QString("—"),
                       ShareCell(double(g.marginal) / g.units),
                       quality::Name(capability.mark),
                       quality::DriftName(capability.drifting)};
    // Starts as a copy, so jig, group and figures stay the same in both rows; the cells holding
    // words are replaced below.
    QStringList in_words = row;
    // Index of "runs of": patterns sits one before it and Cpk five after, so 3 and 9 with the
    // split.
    const qsizetype measured = by ? 4 : 3;
    in_words[measured] = page::MeasuredInWords(g.measured);
    in_words[measured - 1] = Tr(qPrintable(g.patterns));
    if (!capability.cpk) {
      // The resolution goes in after translation, so one text serves whatever the number; four
      // significant digits turn 2.34567 into 2.346.
      in_words[measured + 5] = capability.none == quality::NoCapability::kResolution
                                   ? Tr("cannot tell (resolution %1 ms)")
                                         .arg(QString::number(g.coarsest_resolution_ms, 'g', 4))
                                   : Tr(qPrintable(why));
    }
    // Mark and drift are counted from the end, which the split column does not shift.
    in_words[in_words.size() - 2] = Tr(quality::Name(capability.mark));
    in_words.back() = Tr(quality::DriftName(capability.drifting));
    table.rows.push_back(row);
    table.rows_in_words.push_back(in_words);
  }
  return table;
}

// A drifting group qualifies even when it has no mark.
bool WorthAHistogram(const store::SettleGroup& group) {
  const quality::Capability capability = CapabilityOfGroup(group);
  return capability.mark != quality::Mark::kNone || capability.drifting;
}

// `number` goes into the chart's name, 3 giving "capability-3", so charts need different numbers
// to have different names.
QString SettleHistogram(const store::SettleGroup& group, int number) {
  // Runs that named no jig are a group too, said as one.
  QString whose = group.jig.isEmpty() ? Tr("no jig") : group.jig;
  // Without a split the title names the jig alone, as in "J1, channel 3".
  if (!group.group.isEmpty()) whose += ", " + group.group;
  return page::HistogramSvg(
      QString("capability-%1").arg(number),
      {Tr("%1, channel %2").arg(whose).arg(group.channel), Tr("settle time (ms)"), Tr("runs"), {}},
      group.times_ms, {double(group.settle_limit_ms)}, Tr("settle limit"));
}

}  // namespace kovit::report
