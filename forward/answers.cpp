/*
 * Sorts an SQLSTATE into an Answer: the store's check for refused values goes first, then classes
 * 08 and 53 by prefix and four codes whole.
 */
#include "forward/answers.h"

#include "store/sql.h"

namespace kovit::forward {

Answer AnswerOf(const QString& sqlstate) {
  if (store::RefusesTheValues(sqlstate)) return Answer::kRefused;
  if (sqlstate.startsWith("08") || sqlstate.startsWith("53") || sqlstate == "57P01" ||
      sqlstate == "57P02" || sqlstate == "57P03" || sqlstate == "42501") {
    return Answer::kAway;
  }
  return Answer::kOther;
}

}  // namespace kovit::forward
