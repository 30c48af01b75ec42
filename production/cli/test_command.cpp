// A test run from the command line: the pair on the jig, its records, and the store.
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "production/cli/command_line.h"
#include "production/record_files.h"
#include "production/serial_number.h"
#include "serial/system_serial.h"
#include "store/results_store.h"

#ifdef _WIN32
#include <io.h>
// The Windows runtime has these two under names with an underscore; the code below uses the POSIX
// names on both systems.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace kovit::production::cli {

namespace {

// Shared by the signal handler and the run, hence atomic. Nothing sets it back to false, so a stop
// asked for before the run begins still holds.
std::atomic<bool> stop_requested{false};
// Does nothing but set the flag, since little else may be done inside a signal handler. The run
// looks at the flag before each step and each poll, then switches the relays off and closes the
// ports on its usual way out.
void OnSignal(int) {
  stop_requested.store(true);
}

// The numbers are what calling scripts see. 2 is also what the other commands return when their
// work fails.
int ExitStatus(Outcome outcome) {
  switch (outcome) {
    case Outcome::kPass:
      return 0;
    case Outcome::kFail:
      return 1;
    case Outcome::kError:
      return 2;
    case Outcome::kAborted:
      return 3;
  }
  // Reached only by a value outside the enumeration, which then counts as an error and not as a
  // pass.
  return 2;
}

// A line per step; on a terminal, one line that fills as a bar.
void ShowStep(const StepResult& step, int total) {
  // Asked of stderr, where the progress goes: with stdout sent to a file, the bar still shows on
  // the terminal.
  const bool terminal = isatty(fileno(stderr)) != 0;
  char read[8] = "--";
  // A step that had no reply keeps "--", so it cannot be mistaken for a reading of 00.
  if (step.read) std::snprintf(read, sizeof read, "%02X", *step.read);
  if (terminal) {
    constexpr int kWidth = 30;
    // Whole-number division rounds down, and the last step fills the bar exactly: step 7 of 20
    // gives 7 * 30 / 20 = 10 marks, step 20 gives 30. `total` must not be 0.
    const int done = step.index * kWidth / total;
    // The carriage return draws over the line before. The first precision cuts the string of marks
    // to `done`, and the width after it pads with the rest in spaces, so the string must hold at
    // least kWidth marks.
    std::fprintf(stderr, "\r[%.*s%*s] step %2d/%d  relays %02X  expected %02X  read %s ", done,
                 "##############################", kWidth - done, "", step.index, total,
                 step.relays, step.expected, read);
    if (step.index == total) std::fputc('\n', stderr);
  } else {
    std::fprintf(stderr, "step %d/%d relays %02X expected %02X read %s %s\n", step.index, total,
                 step.relays, step.expected, read, step.confirmed ? "ok" : "NOT CONFIRMED");
  }
  std::fflush(stderr);
}

// Both bounds are allowed. Empty text, a fraction, trailing letters and a number too large for
// long long all give nullopt. Base 10 is fixed, so "030" is 30 and is not read as octal.
std::optional<long long> Number(const QString& text, long long low, long long high) {
  bool ok = false;
  const long long value = text.toLongLong(&ok, 10);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

// The run as the command line asks for it, or the status of the mistake in it. Nothing
// here touches a port.
std::optional<int> ReadRun(const CommandLine& line, RunRecord& record) {
  const QCommandLineParser& p = line.parser;
  for (const QCommandLineOption* needed :
       {&line.alarm_port, &line.relay_port, &line.alarm_serial, &line.relay_serial}) {
    if (!p.isSet(*needed)) return Usage("--" + needed->names().front() + " is needed");
  }
  record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  record.alarm_serial = p.value(line.alarm_serial).toStdString();
  record.relay_serial = p.value(line.relay_serial).toStdString();
  // Each option is paired with the field it filled, so that the message can name the option at
  // fault.
  for (const auto& [option, serial] : {std::pair{&line.alarm_serial, &record.alarm_serial},
                                       std::pair{&line.relay_serial, &record.relay_serial}}) {
    if (const auto problem = SerialNumberProblem(*serial)) {
      return Usage(QString("the serial number given with --%1 %2: '%3'")
                       .arg(option->names().front(), QString::fromStdString(*problem),
                            QString::fromStdString(*serial)));
    }
  }
  if (p.isSet(line.known_good)) {
    const QString side = p.value(line.known_good);
    if (side == "alarm") {
      record.known_good = KnownGood::kAlarm;
    } else if (side == "relay") {
      record.known_good = KnownGood::kRelay;
    } else {
      return Usage("--known-good takes alarm or relay, not '" + side + "'");
    }
  }
  // Left out, the option gives its default "full", which goes through the same lookup as a typed
  // name.
  const auto set = PatternSetNamed(p.value(line.patterns).toStdString());
  if (!set) return Usage("--patterns takes full or quick, not '" + p.value(line.patterns) + "'");
  // A reference into the record: the settings the run uses are the very ones that are kept with
  // its result.
  JigSetup& setup = record.setup;
  setup.alarm_port = p.value(line.alarm_port).toStdString();
  setup.relay_port = p.value(line.relay_port).toStdString();
  setup.patterns = *set;
  // The order of these rows is the order of `values` below: a row moved or inserted here must be
  // followed where the limits are filled in.
  const struct {
    const QCommandLineOption& option;
    long long low, high;
  } numbers[] = {{line.settle, 1, 10000},
                 {line.confirm, 1, 100},
                 {line.step_limit, 10, 60000},
                 {line.reply, 1, 1000}};
  long long values[4] = {};
  for (int i = 0; i < 4; ++i) {
    const auto value = Number(p.value(numbers[i].option), numbers[i].low, numbers[i].high);
    if (!value) {
      return Usage(QString("--%1 must be a whole number from %2 to %3, not '%4'")
                       .arg(numbers[i].option.names().front())
                       .arg(numbers[i].low)
                       .arg(numbers[i].high)
                       .arg(p.value(numbers[i].option)));
    }
    values[i] = *value;
  }
  setup.limits.settle = std::chrono::milliseconds(values[0]);
  // The cast loses nothing, as the value was held to 1 to 100 above.
  setup.limits.confirm_reads = static_cast<int>(values[1]);
  setup.limits.step = std::chrono::milliseconds(values[2]);
  setup.limits.reply = std::chrono::milliseconds(values[3]);
  if (p.isSet(line.wiring)) {
    // Read before any port is touched: a wrong file is the command line's mistake.
    const QString path = p.value(line.wiring);
    std::ifstream file(path.toStdString());
    // On some systems a folder opens as a stream without an error, so it is asked for by itself;
    // otherwise it would be parsed as an empty wiring file.
    if (!file || QFileInfo(path).isDir()) return Usage("cannot read the wiring file " + path);
    std::ostringstream text;
    text << file.rdbuf();
    const auto parsed = ParseWiring(text.str());
    if (!parsed.wiring) {
      return Usage(QString("%1: line %2: %3")
                       .arg(path)
                       .arg(parsed.error.line)
                       .arg(QString::fromStdString(parsed.error.reason)));
    }
    setup.wiring = *parsed.wiring;
  }
  record.station = p.value(line.station).toStdString();
  record.operator_name = p.value(line.operator_name).toStdString();
  return std::nullopt;
}

}  // namespace

// The steps are ordered so that a later failure cannot lose an earlier result: the command line is
// checked, the store opened, the pair tested, the files written, and only then is the run added to
// the store.
int RunTest(const CommandLine& line) {
  RunRecord record;
  if (const auto mistake = ReadRun(line, record)) return *mistake;
  // The store is opened before the run, so that one that cannot be used stops nothing
  // half-way: it is said, and the run goes on to its files.
  std::unique_ptr<store::ResultsStore> results;
  QString store_problem;
  if (line.parser.isSet(line.store)) {
    // On failure `results` stays null and `store_problem` keeps the reason until the files have
    // been written.
    results = store::ResultsStore::Open(line.parser.value(line.store), &store_problem);
  }

  // Set before a port is opened: from here on an interrupt ends the run by way of switching the
  // relays off, where the default action would end the program with them as they are.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#ifdef SIGHUP
  // Not defined on Windows; elsewhere it comes when the terminal is closed.
  std::signal(SIGHUP, OnSignal);
#endif
  const auto device = serial::MakeSystemSerialDevice();
  record.result = RunLoopback(*device, record.setup, stop_requested, ShowStep);
  const RunResult& result = record.result;

  // The records: a failure to write one is an ERROR of the station, told with its reason.
  const WrittenRecords written = WriteRecords(record, QDir(line.parser.value(line.out)));
  QString failure = written.failure;
  // The store is tried only once the files are written, since the entry is given the path of the
  // first of them.
  if (failure.isEmpty() && line.parser.isSet(line.store)) {
    if (!results) {
      failure = "cannot use the store: " + store_problem;
    } else if (results->Add(record, written.paths.value(0), &store_problem) ==
               store::ResultsStore::Added::kFailed) {
      failure = "cannot add the run to the store: " + store_problem;
    }
  }

  // The outcome of the test is printed even if keeping its record failed. The exit status then
  // differs from it: a pass that could not be stored prints as a pass and returns 2.
  std::printf("%s\n", Name(result.outcome));
  if (result.error) {
    std::printf("%s: %s\n", result.error->where.c_str(), result.error->text.c_str());
  }
  for (const Fault& fault : result.faults) std::printf("%s\n", fault.text.c_str());
  if (!result.faults.empty()) {
    std::printf("first failing step: %d\n%s\n", result.first_failing_step,
                FaultLocation(record.known_good).c_str());
  }
  for (const QString& path : written.paths) std::printf("record: %s\n", qPrintable(path));
  // Flushed before anything goes to stderr, so that the outcome comes first when both streams end
  // up in the same place.
  std::fflush(stdout);
  if (!failure.isEmpty()) {
    std::fprintf(stderr, "%s: ERROR: %s\n", kName, qPrintable(failure));
    return ExitStatus(Outcome::kError);
  }
  return ExitStatus(result.outcome);
}

}  // namespace kovit::production::cli
