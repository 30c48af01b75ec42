#pragma once

#include <QString>

namespace kovit::forward {

// What a failed write to the line's store means for the run that was going.
enum class Answer {
  kRefused,  // the server will not take this run's values: set it aside, go on with the rest
  kAway,     // the server or the way to it is away, or may not be written: keep it, stop
  kOther,    // anything else: keep it, stop, say why
};

// Tells them apart by the server's SQLSTATE: a value (class 22) or a constraint (class 23)
// it will not take is the run's; a connection (08), an operator's shutdown (57P01..57P03),
// exhausted resources (53) or a privilege this station lacks (42501) is the server's.
Answer AnswerOf(const QString& sqlstate);

}  // namespace kovit::forward
