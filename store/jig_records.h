#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include "record/expected.h"
#include "store/jig_health.h"
#include "store/jig_holds.h"
#include "store/outbox.h"

// The rows a station adds about its jig (marks, warnings, holds, suspect FAILs, releases) as
// the queue for the line's store keeps them: each as JSON of its columns, with the id the
// queue knows it by; and added to the line's store from there, once.
namespace kovit::store {

QByteArray JsonOf(const JigMark& mark);
QByteArray JsonOf(const JigWarningRow& warning);
QByteArray JsonOf(const JigHold& hold);
QByteArray JsonOf(const SuspectFail& suspect);
QByteArray JsonOf(const JigRelease& release);

// A warning's id in the queue: its run and channel ("RUN/5"); a suspect FAIL's: its run and
// side ("RUN/alarm"). The others are known by their own UUIDs.
QString QueuedIdOf(const JigWarningRow& warning);
QString QueuedIdOf(const SuspectFail& suspect);

// Error::code of an entry whose JSON is not a row of its kind: it is set aside, not retried.
inline constexpr const char* kUnreadableEntry = "kovit-unreadable-entry";

// Adds a queued entry of the jig's (any kind but a run) to `database`: a row there already, by
// its id, is left as it is, so that an entry sent twice goes in once.
Done AddQueuedJigRecord(QSqlDatabase& database, QueuedKind kind, const QByteArray& body);

}  // namespace kovit::store
