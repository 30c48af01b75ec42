// A test run from the command line: the pair on the jig, its records, and the store.
#include <QFileInfo>
#include <QUuid>
#include <atomic>
#include <csignal>
#include <cstdio>

#include "apps/production-test/command_line.h"
#include "finish/finish_run.h"
#include "finish/jig_hold.h"
#include "finish/record_files.h"
#include "page/run_words.h"
#include "production/diagnosis.h"
#include "production/loopback_run.h"
#include "record/serial_number.h"
#include "serial/system_serial.h"
#include "store/results_store.h"

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace kovit::production::cli {

using namespace kovit::record;

namespace {

std::atomic<bool> stop_requested{false};
void OnSignal(int) {
  stop_requested.store(true);
}

#ifdef _WIN32
// Windows ends a console program when its console closes, at log-off and at shut-down once
// this handler returns: it asks the run to stop, then holds on until the run's records are
// kept (within the few seconds Windows allows), as SIGINT does. Ctrl-C and Ctrl-Break only
// stop the run.
std::atomic<bool> run_finished{false};
BOOL WINAPI OnConsoleEvent(DWORD event) {
  stop_requested.store(true);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  for (int waited = 0; waited < 4500 && !run_finished.load(); waited += 20) Sleep(20);
  return TRUE;
}
#endif

// A line per step; on a terminal, one line that fills as a bar.
void ShowStep(const StepResult& step, int total) {
  const bool terminal = isatty(fileno(stderr)) != 0;
  char read[8] = "--";
  if (step.read) std::snprintf(read, sizeof read, "%02X", *step.read);
  if (terminal) {
    constexpr int kWidth = 30;
    const int done = step.index * kWidth / total;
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

// The run as the command line asks for it, or the status of the mistake in it. Nothing
// here touches a port.
std::optional<int> ReadRun(const CommandLine& line, RunRecord& record) {
  const QCommandLineParser& p = line.parser;
  for (const QCommandLineOption* needed :
       {&line.alarm_port, &line.relay_port, &line.alarm_serial, &line.relay_serial}) {
    if (!p.isSet(*needed)) return Usage("--" + needed->names().front() + " is needed");
  }
  if (const auto empty =
          GivenEmpty(line, {&line.alarm_port, &line.relay_port, &line.jig, &line.station})) {
    return *empty;
  }
  record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  record.alarm_serial = p.value(line.alarm_serial).toStdString();
  record.relay_serial = p.value(line.relay_serial).toStdString();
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
  const auto set = PatternSetNamed(p.value(line.patterns).toStdString());
  if (!set) return Usage("--patterns takes full or quick, not '" + p.value(line.patterns) + "'");
  JigSetup& setup = record.setup;
  setup.alarm_port = p.value(line.alarm_port).toStdString();
  setup.relay_port = p.value(line.relay_port).toStdString();
  setup.patterns = *set;
  for (std::size_t i = 0; i < record::kLimitTable.size(); ++i) {
    const record::LimitEntry& entry = record::kLimitTable[i];
    const QString text = p.value(line.limits[i]);
    bool number = false;
    const long long value = text.toLongLong(&number, 10);
    if (!number || !SetLimit(setup.limits, entry.id, value)) {
      return Usage(QString("--%1 must be a whole number from %2 to %3, not '%4'")
                       .arg(entry.option)
                       .arg(entry.low)
                       .arg(entry.high)
                       .arg(text));
    }
  }
  if (p.isSet(line.wiring)) {
    // Read before any port is touched: a wrong file is the command line's mistake.
    const auto parsed = ReadWiringFile(p.value(line.wiring));
    if (!parsed) return Usage(parsed.error().text);
    setup.wiring = *parsed;
  }
  record.station = p.value(line.station).toStdString();
  record.jig = p.value(line.jig).toStdString();
  record.lot = p.value(line.lot).toStdString();
  record.alarm_revision = p.value(line.alarm_revision).toStdString();
  record.relay_revision = p.value(line.relay_revision).toStdString();
  record.operator_name = p.value(line.operator_name).toStdString();
  return std::nullopt;
}

// --alike-fails as a number in its range, or the status of the mistake.
std::optional<int> ReadAlikeFails(const CommandLine& line, int& alike_fails) {
  const QString text = line.parser.value(line.alike_fails);
  bool number = false;
  alike_fails = text.toInt(&number, 10);
  if (!number || alike_fails < 0 || alike_fails > finish::kMostAlikeFails) {
    return Usage(QString("--alike-fails must be a whole number from 0 to %1, not '%2'")
                     .arg(finish::kMostAlikeFails)
                     .arg(text));
  }
  return std::nullopt;
}

// What frees a held jig, said with the options that do it.
QString FreedBy(const store::JigHold& hold) {
  const QString options =
      QString(
          "a mark (--mark-jig serviced|module-replaced --jig %1) or an engineer's release "
          "(--release-jig %1 --reason TEXT --operator NAME)")
          .arg(hold.jig);
  return hold.kind == store::HoldKind::kAlikeFails
             ? "It is freed by a passing reference pair, " + options
             : "It is freed by " + options;
}

// A run on a held jig tests nothing: the ERROR and why, or none when the jig may test.
std::optional<int> HeldJig(store::ResultsStore& results, const RunRecord& record) {
  const auto standing = finish::JigStandingIn(results, QString::fromStdString(record.jig));
  if (!standing) {
    std::fprintf(stderr, "%s: cannot read whether the jig is held: %s\n", kName,
                 qPrintable(standing.error().text));
    return status::Of(Outcome::kError);
  }
  if (!standing->hold) return std::nullopt;
  std::printf("%s\n", Name(Outcome::kError));
  std::fflush(stdout);
  std::fprintf(stderr, "%s: ERROR: nothing was tested: %s %s.\n", kName,
               qPrintable(finish::HoldInWords(*standing->hold)),
               qPrintable(FreedBy(*standing->hold)));
  return status::Of(Outcome::kError);
}

}  // namespace

int RunTest(const CommandLine& line) {
  RunRecord record;
  if (const auto mistake = ReadRun(line, record)) return *mistake;
  int alike_fails = finish::kDefaultAlikeFails;
  if (const auto mistake = ReadAlikeFails(line, alike_fails)) return *mistake;
  // A store that cannot take the run is said before any port is touched.
  if (const auto mistake = LineStoreMistake(line)) return *mistake;
  if (line.parser.isSet(line.store)) {
    const auto results = store::ResultsStore::Open(line.parser.value(line.store),
                                                   store::ForAdding(line.parser.value(line.store)));
    if (!results) {
      std::fprintf(stderr, "%s: cannot use the store: %s\n", kName,
                   qPrintable(results.error().text));
      return status::Of(Outcome::kError);
    }
    // A jig that is failing tests nothing more, whichever program asks.
    if (const auto held = HeldJig(**results, record)) return *held;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  // However this run ends, a console event waiting on it is let go.
  struct Finished {
    ~Finished() { run_finished.store(true); }
  } let_go;
#endif
#ifdef SIGHUP
  std::signal(SIGHUP, OnSignal);
#endif
  const auto device = serial::MakeSystemSerialDevice();
  const Limits& limits = record.setup.limits;
  record.result = RunLoopback(
      *device, record.setup, stop_requested, ShowStep, [&limits](const ReplyLatency& latency) {
        // Said before the first step, in the station's and the page's words: the adapter, not
        // the unit, is wrong for this test.
        const QString words = page::LatencyInWords(latency, limits);
        if (!words.isEmpty()) std::fprintf(stderr, "%s: warning: %s\n", kName, qPrintable(words));
      });
  const RunResult& result = record.result;
  // The outcome is told only once its records are kept: a run whose records could not be
  // written whole is the station's ERROR, and leaves nothing behind.
  const bool for_line = line.parser.isSet(line.line_store);
  const finish::Finished finished = finish::FinishRun(
      record, {line.parser.value(line.out),
               line.parser.isSet(line.store) ? line.parser.value(line.store) : QString(),
               false,
               {},
               for_line,
               alike_fails});
  if (!finished.Kept()) {
    std::printf("%s\n", Name(Outcome::kError));
    std::fflush(stdout);
    std::fprintf(stderr, "%s: ERROR: the run (%s) was not kept: %s\n", kName, Name(result.outcome),
                 qPrintable(finished.failure->text));
    return status::Of(Outcome::kError);
  }
  std::printf("%s\n", Name(result.outcome));
  if (result.error) {
    std::printf("%s: %s\n", result.error->where.c_str(), result.error->text.c_str());
  }
  if (result.error && result.measured_outcome) {
    // What the steps measured is told beside the ERROR, never as the verdict.
    std::fprintf(stderr, "%s: ERROR: %s (the steps measured %s)\n", kName,
                 result.error->text.c_str(), Name(*result.measured_outcome));
  }
  for (const Fault& fault : result.faults) std::printf("%s\n", fault.text.c_str());
  for (const QString& words : page::MarginsInWords(record)) {
    std::printf("%s\n", qPrintable(words));
  }
  if (!result.faults.empty()) {
    std::printf("first failing step: %d\n%s\n", result.first_failing_step,
                FaultLocation(record.known_good).c_str());
  }
  for (const QString& path : {finished.json, finished.junit}) {
    std::printf("record: %s\n", qPrintable(finish::Shown(path)));
  }
  for (const store::JigWarningRow& w : finished.jig_warnings) {
    const page::JigWarningWords said = page::JigWarningInWords(
        w.jig, w.measured, w.module, w.channel, w.module_operations, w.jig_operations);
    std::printf("warning: %s\n%s\n", qPrintable(said.warning), qPrintable(said.operations));
  }
  if (const auto& hold = finished.jig_hold.hold) {
    if (finished.jig_hold.suspect) {
      std::printf(
          "suspect: measured on a jig that was failing: test the unit again once the "
          "jig is checked\n");
    }
    std::printf("held: %s No pair is tested on it until it is freed. %s.\n",
                qPrintable(finish::HoldInWords(*hold)), qPrintable(FreedBy(*hold)));
  }
  std::fflush(stdout);
  if (finished.jig_health) {
    std::fprintf(stderr, "%s: %s\n", kName, qPrintable(finished.jig_health->text));
  }
  // The run is kept and queued: whatever the line's store does, its status is the run's.
  if (for_line) ForwardAfterKeeping(line);
  return status::Of(result.outcome);
}

}  // namespace kovit::production::cli
