#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <optional>
#include <vector>

#include "apps/production-test/exit_status.h"
#include "record/expected.h"
#include "store/results_store.h"

// kovit-production-test's command line: every option, and the exit statuses it answers with.
namespace kovit::production::cli {

inline constexpr const char* kName = "kovit-production-test";

// What --table takes with each report, as --help says it.
QString TablesInWords();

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
  QCommandLineOption out{"out", "Folder for the records and pages (default: the current one).",
                         "dir", "."};
  QCommandLineOption patterns{"patterns", "Pattern set: full (default) or quick.", "full|quick",
                              "full"};
  QCommandLineOption wiring{"wiring",
                            "The jig's wiring file (its form: the manual, man "
                            "kovit-production-test, or manual\\kovit-production-test.html "
                            "beside the Windows program).",
                            "file"};
  QCommandLineOption jig{"jig", "Name of the jig the pair sits on.", "name"};
  QCommandLineOption lot{"lot", "The lot or work order of the pair.", "name"};
  QCommandLineOption alarm_revision{"alarm-revision", "Revision of the alarm module.", "rev"};
  QCommandLineOption relay_revision{"relay-revision", "Revision of the relay module.", "rev"};
  // One option per limit, in the order of the limits' table.
  std::vector<QCommandLineOption> limits;
  // The results store, its questions and the line's import.
  QCommandLineOption store{"store",
                           "Results store: a SQLite file, or postgresql://user@host:port/db "
                           "(the password from ~/.pgpass or PGPASSWORD).",
                           "where"};
  QCommandLineOption report{"report",
                            "Answer from the store: yield, channels, history, stations, "
                            "capability, drift or suspects.",
                            "kind"};
  QCommandLineOption since{"since", "First day of the report (yyyy-mm-dd; default today).", "date"};
  QCommandLineOption until{"until", "Last day of the report (default: today).", "date"};
  QCommandLineOption serial{"serial", "The unit whose history to report.", "S"};
  QCommandLineOption by{"by",
                        "With --report yield: units by the station (default), jig, lot, revision "
                        "or operator of their first attempt. With --report capability: "
                        "beside the jig. With --report channels: the faults by the jig or the "
                        "lot of their run.",
                        "what", "station"};
  QCommandLineOption all{"all",
                         "With --report drift: every control-chart rule broken, the jigs' and "
                         "the product's, beside the warnings in force."};
  QCommandLineOption table{"table", TablesInWords(), "name"};
  QCommandLineOption format{"format",
                            "A report as text (default), csv, csv-excel (';', a decimal comma, "
                            "a byte-order mark) or html (one page with its charts).",
                            "text|csv|csv-excel|html", "text"};
  QCommandLineOption import_folder{"import",
                                   "Load a folder of JSON records, or runs archives "
                                   "(runs-YYYY-MM.json.gz, or a folder of them), into the store.",
                                   "path"};
  QCommandLineOption upgrade_store{"upgrade-store",
                                   "Make the store or bring its schema up to date (the line "
                                   "database's owner runs it); prints the schema version."};
  QCommandLineOption archive{"archive",
                             "Move the runs started before --before out of the store into "
                             "runs-YYYY-MM.json.gz files (and .sha256) in --out."};
  QCommandLineOption before{"before", "With --archive: the first day kept in the store.", "date"};
  // The line's store that the runs kept in --store are forwarded to.
  QCommandLineOption line_store{"line-store",
                                "The line's store, postgresql://user@host:port/db: each run kept "
                                "in --store (a SQLite file) is queued for it and forwarded.",
                                "address"};
  QCommandLineOption forward{"forward",
                             "Send everything queued for the line's store (runs, and the jig's "
                             "marks, warnings, holds, releases and suspect FAILs) to it, and "
                             "list what it refused."};
  QCommandLineOption dry_run{"dry-run",
                             "With --forward: list what is queued and what is set aside, "
                             "and send nothing."};
  QCommandLineOption page{"page",
                          "Make the printed page (PDF) of a record again, into --out; beside a "
                          "page that is there, under a reprint name.",
                          "record.json"};
  QCommandLineOption force{"force", "With --page: replace the page that is there."};
  QCommandLineOption alike_fails{"alike-fails",
                                 "FAILs in a row on different units, naming one fault on one "
                                 "channel, that hold the jig (0: never; default 3).",
                                 "n", "3"};
  QCommandLineOption release_jig{"release-jig",
                                 "Let a held jig test units again: who releases it (--operator) "
                                 "and why (--reason) are kept with it.",
                                 "jig"};
  QCommandLineOption reason{"reason", "With --release-jig: why the jig may test again.", "text"};
  QCommandLineOption mark_jig{"mark-jig",
                              "Mark the jig serviced, or its known-good module replaced by "
                              "the one named in the serial option: its charts start anew.",
                              "serviced|module-replaced"};
};

// Says a mistake on the command line and gives the status for it.
int Usage(const QString& what);
// The usage status of the first of `options` given with nothing in it (a port, a jig or a
// station named ""), which no run can use; none when each is given a value or not at all.
std::optional<int> GivenEmpty(const CommandLine& line,
                              std::initializer_list<const QCommandLineOption*> options);

// What a command line asks the program to do: each mode has options of its own.
enum class Mode {
  kRun,
  kReport,
  kImport,
  kForward,
  kPage,
  kUpgradeStore,
  kArchive,
  kMarkJig,
  kReleaseJig
};

// The mode the line asks for, or its mistake: nothing asked at all, two modes at once, or an
// option that does not go with the mode (named, and the mode it goes with).
Expected<Mode> ChosenMode(const CommandLine& line);

// The things the program does; each returns the exit status.
int RunTest(const CommandLine& line);
int Report(const CommandLine& line);
int Import(const CommandLine& line);
int UpgradeStore(const CommandLine& line);
int Archive(const CommandLine& line);
int MarkJig(const CommandLine& line);
int ReleaseJig(const CommandLine& line);
int Forward(const CommandLine& line);

// A --line-store that cannot be used as given (with no --store, a SQLite --store, not a
// server's address, or one with a parameter it does not take or a password): its usage
// status, said before anything is done.
std::optional<int> LineStoreMistake(const CommandLine& line);
// Whether what is kept in --store is queued for the line's store.
store::ForLine ForTheLine(const CommandLine& line);
// One try, after a run or a jig's record was kept and queued, to forward the queue, over by
// kTryAfterKeeping whatever the server does; says on stderr what stays.
void ForwardAfterKeeping(const CommandLine& line);
int MakePage(const CommandLine& line);

// The store --store names, opened as `mode` says for it (store::ForAdding or ForReading).
Expected<std::unique_ptr<store::ResultsStore>> OpenStore(const CommandLine& line,
                                                         store::OpenMode (*mode)(const QString&));
// Says why the store failed; the status for it.
int StoreFailed(const Error& error);

}  // namespace kovit::production::cli
