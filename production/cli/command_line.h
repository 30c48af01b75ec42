/*
 * Declares one object that carries the parser and the options, so that a command asks the parser
 * with the option member itself and no option name is spelled twice. A default given here is what
 * the parser's value() returns when the option is left out, so it passes through the same checks
 * as typed text, while isSet() still answers false. The commands rely on that difference. Each of
 * them turns the line into an exit status for the caller.
 */
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

// kovit-production-test's command line: every option, and the exit statuses it answers with.
namespace kovit::production::cli {

inline constexpr const char* kName = "kovit-production-test";
// Lies outside the 0 to 3 that a test run ends with, so a calling script can tell a mistyped
// command from a unit's outcome.
inline constexpr int kUsage = 64;

struct CommandLine {
  CommandLine();

  QCommandLineParser parser;
  QCommandLineOption help;
  QCommandLineOption version;
  // A test run.
  QCommandLineOption alarm_port{"alarm-port", "Serial port of the alarm module.", "path"};
  QCommandLineOption relay_port{"relay-port", "Serial port of the relay module.", "path"};
  QCommandLineOption alarm_serial{"alarm-serial", "Serial number of the alarm module.", "S"};
  QCommandLineOption relay_serial{"relay-serial", "Serial number of the relay module.", "S"};
  QCommandLineOption known_good{"known-good", "The side that is a known-good unit.", "alarm|relay"};
  QCommandLineOption station{"station", "Name of this test station.", "name"};
  QCommandLineOption operator_name{"operator", "Name of the operator.", "name"};
  // RunTest takes the value, and so the current folder when this is left out; MakePage asks
  // isSet() first and otherwise puts the page beside its record.
  QCommandLineOption out{"out", "Folder for the records and pages (default: the current one).",
                         "dir", "."};
  QCommandLineOption patterns{"patterns", "Pattern set: full (default) or quick.", "full|quick",
                              "full"};
  QCommandLineOption wiring{"wiring", "The jig's wiring file (see the manual page).", "file"};
  // ReadRun enforces the range told in this help text and in the next three; change both places
  // together.
  QCommandLineOption settle{"settle-limit", "Slowest settle time of a channel, 1 to 10000 ms.",
                            "ms", "30"};
  // A reply that does not match starts the count again: with 3, two good reads and a bad one leave
  // three still to come.
  QCommandLineOption confirm{"confirm", "Matching reads in a row that end a step, 1 to 100.", "n",
                             "3"};
  QCommandLineOption step_limit{"step-limit", "Longest a step may take, 10 to 60000 ms.", "ms",
                                "300"};
  QCommandLineOption reply{"reply-timeout", "Longest wait for a poll's reply, 1 to 1000 ms.", "ms",
                           "50"};
  // The results store, its questions and the line's import.
  QCommandLineOption store{"store",
                           "Results store: a SQLite file, or postgresql://user@host:port/db "
                           "(the password from ~/.pgpass or PGPASSWORD).",
                           "where"};
  QCommandLineOption report{"report", "Answer from the store: yield, channels or history.", "kind"};
  QCommandLineOption since{"since", "First day of the report (yyyy-mm-dd; default today).", "date"};
  QCommandLineOption until{"until", "Last day of the report (default: today).", "date"};
  QCommandLineOption serial{"serial", "The unit whose history to report.", "S"};
  QCommandLineOption import_folder{"import", "Load a folder of JSON records into the store.",
                                   "dir"};
  QCommandLineOption page{"page", "Make the printed page (PDF) of a record, into --out.",
                          "record.json"};
};

// Says a mistake on the command line and gives the status for it.
int Usage(const QString& what);

// The four things the program does; each returns the exit status.
int RunTest(const CommandLine& line);
int Report(const CommandLine& line);
int Import(const CommandLine& line);
int MakePage(const CommandLine& line);

}  // namespace kovit::production::cli
