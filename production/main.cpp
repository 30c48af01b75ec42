// kovit-production-test: proves one module pair on the production jig and writes its
// records. Exit status: 0 PASS, 1 FAIL, 2 ERROR, 3 ABORTED, 64 a usage error.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "production/record.h"
#include "production/serial_number.h"
#include "serial/system_serial.h"

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells these with an underscore; mapping them lets ShowStep use the POSIX
// names on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace prod = kovit::production;

namespace {

constexpr const char* kName = "kovit-production-test";
constexpr int kUsage = 64;

// Set by the signal handler and polled by RunLoopback. It is atomic because the handler can
// interrupt the program at any point.
std::atomic<bool> stop_requested{false};
// Storing a flag is about all a signal handler may do. The process does not end here: RunLoopback
// returns normally, so the relays are still switched off and the records are still written.
void OnSignal(int) {
  stop_requested.store(true);
}

// Returns the status as well as printing, so that main can leave with `return Usage(...)`. The
// message goes to stderr, which keeps stdout for results.
int Usage(const QString& what) {
  std::fprintf(stderr, "%s: %s\n", kName, qPrintable(what));
  return kUsage;
}

int ExitStatus(prod::Outcome outcome) {
  switch (outcome) {
    case prod::Outcome::kPass:
      return 0;
    case prod::Outcome::kFail:
      return 1;
    case prod::Outcome::kError:
      return 2;
    case prod::Outcome::kAborted:
      return 3;
  }
  // Reached only by a value outside the enumerators, which counts as an ERROR. With no default
  // label above, the compiler can warn when a new outcome is not handled.
  return 2;
}

// A line per step; on a terminal, one line that fills as a bar.
void ShowStep(const prod::StepResult& step, int total) {
  const bool terminal = isatty(fileno(stderr)) != 0;
  // The dashes stay when the step got no reply, so silence cannot be mistaken for a reading of 00.
  char read[8] = "--";
  if (step.read) std::snprintf(read, sizeof read, "%02X", *step.read);
  if (terminal) {
    constexpr int kWidth = 30;
    // Integer division rounds down: step 7 of 20 gives 7 * 30 / 20 = 10 marks. The index counts
    // from 1, so the last step fills all 30. `total` must not be zero.
    const int done = step.index * kWidth / total;
    // The carriage return redraws the same line. The first `%.*s` cuts the marks to `done`, and
    // `%*s` pads an empty string to the remaining width, so the bracket stays in one place. The
    // string must hold at least kWidth marks.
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

// Gives nothing for text that is not entirely a decimal number, for overflow and for a value out
// of range. Both bounds are allowed: with 1 to 100, "100" passes, while "0", "101" and "30ms" do
// not.
std::optional<long long> Number(const QString& text, long long low, long long high) {
  bool ok = false;
  const long long value = text.toLongLong(&ok, 10);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(kName);
  QCoreApplication::setApplicationVersion(KOVIT_VERSION);

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Proves a KOVIT alarm module and relay module on the production jig: steps the relays\n"
      "through a pattern set, reads the inputs back, names the faults by channel and writes\n"
      "a JSON and a JUnit record of the run.\n"
      "Exit status: 0 PASS, 1 FAIL, 2 ERROR (the station could not test), 3 ABORTED,\n"
      "64 a usage error.");
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption alarm_port("alarm-port", "Serial port of the alarm module.", "path");
  const QCommandLineOption relay_port("relay-port", "Serial port of the relay module.", "path");
  const QCommandLineOption alarm_serial("alarm-serial", "Serial number of the alarm module.", "S");
  const QCommandLineOption relay_serial("relay-serial", "Serial number of the relay module.", "S");
  const QCommandLineOption known_good("known-good", "The side that is a known-good unit.",
                                      "alarm|relay");
  const QCommandLineOption station("station", "Name of this test station.", "name");
  const QCommandLineOption operator_name("operator", "Name of the operator.", "name");
  const QCommandLineOption out("out", "Folder for the records (default: the current one).", "dir",
                               ".");
  const QCommandLineOption patterns("patterns", "Pattern set: full (default) or quick.",
                                    "full|quick", "full");
  const QCommandLineOption wiring("wiring", "The jig's wiring file (see the manual page).", "file");
  const QCommandLineOption settle("settle-limit",
                                  "Slowest settle time of a channel, 1 to 10000 ms.", "ms", "30");
  const QCommandLineOption confirm("confirm", "Matching reads in a row that end a step, 1 to 100.",
                                   "n", "3");
  const QCommandLineOption step_limit("step-limit", "Longest a step may take, 10 to 60000 ms.",
                                      "ms", "300");
  const QCommandLineOption reply("reply-timeout", "Longest wait for a poll's reply, 1 to 1000 ms.",
                                 "ms", "50");
  parser.addOptions({alarm_port, relay_port, alarm_serial, relay_serial, known_good, station,
                     operator_name, out, patterns, wiring, settle, confirm, step_limit, reply});

  // parse() is used instead of process(), which would exit by itself with status 1 on a bad
  // option, and here 1 means FAIL. The price is that help and version must be handled by hand
  // below.
  if (!parser.parse(QCoreApplication::arguments())) return Usage(parser.errorText());
  // Help and version come before the check for needed options, so each works on its own.
  if (parser.isSet(help)) {
    std::fputs(qPrintable(parser.helpText()), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", kName, KOVIT_VERSION);
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return Usage("unexpected argument '" + parser.positionalArguments().front() + "'");
  }
  for (const QCommandLineOption* needed :
       {&alarm_port, &relay_port, &alarm_serial, &relay_serial}) {
    if (!parser.isSet(*needed)) return Usage("--" + needed->names().front() + " is needed");
  }

  prod::RunRecord record;
  record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  record.alarm_serial = parser.value(alarm_serial).toStdString();
  record.relay_serial = parser.value(relay_serial).toStdString();
  // Each option is paired with a pointer to its stored value, so that the message can name the
  // option that was wrong.
  for (const auto& [option, serial] : {std::pair{&alarm_serial, &record.alarm_serial},
                                       std::pair{&relay_serial, &record.relay_serial}}) {
    if (const auto problem = prod::SerialNumberProblem(*serial)) {
      return Usage(QString("the serial number given with --%1 %2: '%3'")
                       .arg(option->names().front(), QString::fromStdString(*problem),
                            QString::fromStdString(*serial)));
    }
  }
  if (parser.isSet(known_good)) {
    const QString side = parser.value(known_good);
    if (side == "alarm") {
      record.known_good = prod::KnownGood::kAlarm;
    } else if (side == "relay") {
      record.known_good = prod::KnownGood::kRelay;
    } else {
      return Usage("--known-good takes alarm or relay, not '" + side + "'");
    }
  }
  // The option's default goes through this lookup too, so "full" must remain a name that
  // PatternSetNamed knows.
  const auto set = prod::PatternSetNamed(parser.value(patterns).toStdString());
  if (!set) return Usage("--patterns takes full or quick, not '" + parser.value(patterns) + "'");

  prod::JigSetup& setup = record.setup;
  setup.alarm_port = parser.value(alarm_port).toStdString();
  setup.relay_port = parser.value(relay_port).toStdString();
  setup.patterns = *set;
  // The row order matters: the results land in `values` by index and are taken out by index below.
  // A new row needs the array size and the loop bound raised as well.
  const struct {
    const QCommandLineOption& option;
    long long low, high;
  } numbers[] = {{settle, 1, 10000}, {confirm, 1, 100}, {step_limit, 10, 60000}, {reply, 1, 1000}};
  long long values[4] = {};
  for (int i = 0; i < 4; ++i) {
    const auto value = Number(parser.value(numbers[i].option), numbers[i].low, numbers[i].high);
    if (!value) {
      return Usage(QString("--%1 must be a whole number from %2 to %3, not '%4'")
                       .arg(numbers[i].option.names().front())
                       .arg(numbers[i].low)
                       .arg(numbers[i].high)
                       .arg(parser.value(numbers[i].option)));
    }
    values[i] = *value;
  }
  // The indexes follow the rows of `numbers`. The cast to int loses nothing, since the confirm
  // count is at most 100.
  setup.limits.settle = std::chrono::milliseconds(values[0]);
  setup.limits.confirm_reads = static_cast<int>(values[1]);
  setup.limits.step = std::chrono::milliseconds(values[2]);
  setup.limits.reply = std::chrono::milliseconds(values[3]);
  if (parser.isSet(wiring)) {
    // Read before any port is touched: a wrong file is the command line's mistake.
    const QString path = parser.value(wiring);
    std::ifstream file(path.toStdString());
    // The directory test is separate because on some systems opening a directory as a stream
    // succeeds and only reading it fails.
    if (!file || QFileInfo(path).isDir()) return Usage("cannot read the wiring file " + path);
    std::ostringstream text;
    text << file.rdbuf();
    const auto parsed = prod::ParseWiring(text.str());
    if (!parsed.wiring) {
      return Usage(QString("%1: line %2: %3")
                       .arg(path)
                       .arg(parsed.error.line)
                       .arg(QString::fromStdString(parsed.error.reason)));
    }
    setup.wiring = *parsed.wiring;
  }
  record.station = parser.value(station).toStdString();
  record.operator_name = parser.value(operator_name).toStdString();
  const QDir folder(parser.value(out));

  // Installed once the command line is accepted and before the device is made. Until here a signal
  // simply ends the process, which is fine as no port is open.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, OnSignal);
#endif

  const auto device = kovit::serial::MakeSystemSerialDevice();
  // `setup` refers to the setup inside `record`, so the record holds the same settings the run
  // used.
  record.result = prod::RunLoopback(*device, setup, stop_requested, ShowStep);
  prod::RunResult& result = record.result;

  // The records: a failure to write one is an ERROR of the station, told with its reason.
  QStringList written;
  QString write_failure;
  // A folder that cannot be made does not end the program: the outcome and faults are still
  // printed below.
  if (!folder.exists() && !QDir().mkpath(folder.path())) {
    write_failure = "cannot make the folder " + folder.path();
  }
  // The name carries the run's start time, so it is formed after RunLoopback has returned.
  const QString base = folder.filePath(prod::RecordBaseName(record));
  if (write_failure.isEmpty()) {
    // Both contents are built before the first write. The JSON goes first, and a failure there
    // means the XML is not tried.
    for (const auto& [path, bytes] : {std::pair{base + ".json", prod::RecordJson(record)},
                                      std::pair{base + ".xml", prod::RecordJUnit(record)}}) {
      if (const auto why = prod::WriteWhole(path, bytes)) {
        write_failure = QString("cannot write %1: %2").arg(path, *why);
        break;
      }
      written << path;
    }
  }

  std::printf("%s\n", prod::Name(result.outcome));
  if (result.error) {
    std::printf("%s: %s\n", result.error->where.c_str(), result.error->text.c_str());
  }
  for (const prod::Fault& fault : result.faults) std::printf("%s\n", fault.text.c_str());
  if (!result.faults.empty()) {
    std::printf("first failing step: %d\n%s\n", result.first_failing_step,
                prod::FaultLocation(record.known_good).c_str());
  }
  for (const QString& path : written) std::printf("record: %s\n", qPrintable(path));
  // Flushed before anything goes to stderr, so the outcome appears ahead of the write error when
  // both streams share a terminal.
  std::fflush(stdout);
  // A failed write overrides the run's outcome in the exit status: a run that printed PASS still
  // exits with 2 here.
  if (!write_failure.isEmpty()) {
    std::fprintf(stderr, "%s: ERROR: %s\n", kName, qPrintable(write_failure));
    return ExitStatus(prod::Outcome::kError);
  }
  return ExitStatus(result.outcome);
}
