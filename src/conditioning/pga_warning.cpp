// The report line of the PGA adjustment's warning, apart from the
// adjustment itself, which never writes the report.
#include "conditioning/pga.h"
#include "report/free_format.h"

namespace synthoseis {

void WRITE_PGA_WARNING(PgaWarning warning) {
  if (warning == PgaWarning::kIterationLimit) {
    WRITE_FREE({"WARNING (ADJUST_PGA): PGA adjustment loop exceeded 1000 iterations."});
  }
}

}  // namespace synthoseis
