// What the command line asks for: one of the program's modes, and only that mode's options.
#include <QStringList>
#include <algorithm>

#include "apps/production-test/command_line.h"

namespace kovit::production::cli {

namespace {

// One row of the table that ChosenMode checks a line against. The pointers lead into the
// CommandLine the row was made from, so a row must not outlive it.
struct ModeOptions {
  Mode mode;
  // The option that chooses the mode; none for a test run, what a line without one asks for.
  const QCommandLineOption* chosen_by;
  const char* name;  // as a mistake names it
  std::vector<const QCommandLineOption*> options;
};

// The one place that says which option goes with which mode: an option given with another
// mode would be silently ignored there, so it is refused instead.
std::vector<ModeOptions> Modes(const CommandLine& line) {
  std::vector<const QCommandLineOption*> run{
      &line.alarm_port,     &line.relay_port,     &line.alarm_serial,  &line.relay_serial,
      &line.known_good,     &line.station,        &line.operator_name, &line.out,
      &line.patterns,       &line.wiring,         &line.jig,           &line.lot,
      &line.alarm_revision, &line.relay_revision, &line.store,         &line.line_store,
      &line.alike_fails};
  // These point at the elements of line.limits, so that vector must not grow while the table is in
  // use.
  for (const QCommandLineOption& limit : line.limits) run.push_back(&limit);
  // The test run stays first: ChosenMode takes the front row when no option chooses a mode.
  return {
      {Mode::kRun, nullptr, "a test run", run},
      {Mode::kReport,
       &line.report,
       "--report",
       {&line.report, &line.since, &line.until, &line.serial, &line.by, &line.all, &line.table,
        &line.format, &line.store}},
      {Mode::kImport, &line.import_folder, "--import", {&line.import_folder, &line.store}},
      {Mode::kForward,
       &line.forward,
       "--forward",
       {&line.forward, &line.store, &line.line_store, &line.dry_run}},
      {Mode::kPage, &line.page, "--page", {&line.page, &line.out, &line.force}},
      {Mode::kUpgradeStore,
       &line.upgrade_store,
       "--upgrade-store",
       {&line.upgrade_store, &line.store}},
      {Mode::kArchive,
       &line.archive,
       "--archive",
       {&line.archive, &line.before, &line.out, &line.store}},
      {Mode::kMarkJig,
       &line.mark_jig,
       "--mark-jig",
       {&line.mark_jig, &line.jig, &line.serial, &line.station, &line.store, &line.line_store}},
      {Mode::kReleaseJig,
       &line.release_jig,
       "--release-jig",
       {&line.release_jig, &line.reason, &line.operator_name, &line.station, &line.store,
        &line.line_store}},
  };
}

// Compares by name, not by pointer, since the parser reports names; any alias of an option
// matches.
bool Holds(const ModeOptions& mode, const QString& name) {
  return std::any_of(
      mode.options.begin(), mode.options.end(),
      [&name](const QCommandLineOption* option) { return option->names().contains(name); });
}

QString Dashed(const QString& name) {
  return (name.size() == 1 ? "-" : "--") + name;
}

}  // namespace

// Goes in the order of `options`, not of the line. isSet comes first because an option left out,
// with no default, reads as empty too; a value of blanks alone counts as empty.
std::optional<int> GivenEmpty(const CommandLine& line,
                              std::initializer_list<const QCommandLineOption*> options) {
  for (const QCommandLineOption* option : options) {
    if (line.parser.isSet(*option) && line.parser.value(*option).trimmed().isEmpty()) {
      return Usage("--" + option->names().front() + " is given empty");
    }
  }
  return std::nullopt;
}

Expected<Mode> ChosenMode(const CommandLine& line) {
  const QCommandLineParser& p = line.parser;
  if (p.optionNames().isEmpty() && p.positionalArguments().isEmpty()) {
    return Error{QString("nothing to do; '%1 --help' lists what it does").arg(kName)};
  }
  // `chosen` and `mode` below point into this vector, so it stays unchanged until the return.
  const std::vector<ModeOptions> modes = Modes(line);
  // The modes in the order the line names them.
  std::vector<const ModeOptions*> chosen;
  for (const QString& name : p.optionNames()) {
    for (const ModeOptions& mode : modes) {
      // The test run has no choosing option and is passed over. The search keeps a mode's option
      // given twice from counting as two modes.
      if (mode.chosen_by && mode.chosen_by->names().contains(name) &&
          std::find(chosen.begin(), chosen.end(), &mode) == chosen.end()) {
        chosen.push_back(&mode);
      }
    }
  }
  if (chosen.size() > 1) {
    return Error{QString("%1 and %2 cannot be given together: each is a task of its own")
                     .arg(chosen[0]->name, chosen[1]->name)};
  }
  const ModeOptions& mode = chosen.empty() ? modes.front() : *chosen.front();
  // Every option given must be in the mode's row. With --station A --dry-run no mode is chosen, so
  // the test run's row is used: --station is in it, --dry-run is only in --forward's, and the
  // answer is "--dry-run goes with --forward, not with a test run".
  for (const QString& name : p.optionNames()) {
    if (Holds(mode, name)) continue;
    QStringList belongs;
    for (const ModeOptions& other : modes) {
      if (Holds(other, name)) belongs << other.name;
    }
    // The shorter wording is for an option in no row, as line.help and line.version are; a caller
    // that accepts those has to deal with them before asking for the mode.
    return Error{belongs.isEmpty() ? QString("%1 does not go with %2").arg(Dashed(name), mode.name)
                                   : QString("%1 goes with %2, not with %3")
                                         .arg(Dashed(name), belongs.join(" or "), mode.name)};
  }
  return mode.mode;
}

}  // namespace kovit::production::cli
