/*
 * Fills ProgramBuild from two compile-time macros, version before commit.
 */
#include "record/run_record.h"

namespace kovit::record {

ProgramBuild ThisBuild() {
  return {KOVIT_VERSION, KOVIT_COMMIT};
}

}  // namespace kovit::record
