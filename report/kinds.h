#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "record/expected.h"
#include "report/tables.h"
#include "store/grouping.h"
#include "store/results_store.h"

// The line's reports, as the command line, the station and the line's board ask for them:
// each a function of the store and what is asked that gives its tables as values, and the
// kinds as one table that says what each takes and builds.
namespace kovit::report {

// What a report is asked for.
struct Request {
  QDate since;
  QDate until;
  std::optional<store::YieldBy> by;  // none: the kind's own grouping
  QString serial;                    // the unit a history is of
  bool all = false;                  // drift: every rule broken, the product's series too
  bool charts = false;               // a page's charts beside the tables (capability's)
};

struct Kind {
  const char* name;  // as --report names it
  // Its tables by the names --table takes, the main one first, each with what --help says.
  struct Table {
    const char* name;
    const char* what;
  };
  std::vector<Table> tables;
  std::vector<store::YieldBy> by;  // the groupings --by may name; none: it takes no --by
  bool serial = false;             // needs the unit's serial
  bool all = false;                // takes --all
  Expected<ReportDocument> (*make)(store::ResultsStore&, const Request&);
};

// Every kind, in the order --help lists them.
const std::vector<Kind>& Kinds();
const Kind* KindNamed(const QString& name);

// "yield, channels, … or suspects": names as a mistake or --help lists them.
QString Listed(const std::vector<QString>& names);

}  // namespace kovit::report
