#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The reports the board serves, as the command line names them (--report KIND): what each is
// over and may be grouped by, and its name on the board's links.
namespace kovit::board {

struct ReportKind {
  const char* name;       // in the page's path and as --report takes it
  const char* title;      // on the board's links, in the reader's language (kovit::board)
  bool period;            // over a period the page chooses (since, until), or the line as it is
  QStringList groupings;  // what --by may name with it; the first is its own
};

const std::vector<ReportKind>& BoardReports();
const ReportKind* ReportKindNamed(const QString& name);

}  // namespace kovit::board
