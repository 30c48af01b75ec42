#include "record/run_record.h"

namespace kovit::production {

ProgramBuild ThisBuild() {
  return {KOVIT_VERSION, KOVIT_COMMIT};
}

}  // namespace kovit::production
