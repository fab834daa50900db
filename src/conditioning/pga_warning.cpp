// The report line of the PGA adjustment's warning, apart from the
// adjustment itself, which never writes the report.
#include "conditioning/pga.h"

namespace synthoseis {

void WRITE_PGA_WARNING(PgaWarning warning, RunWarnings& kept) {
  if (warning == PgaWarning::kIterationLimit) {
    WRITE_WARNING({{"WARNING (ADJUST_PGA): PGA adjustment loop exceeded 1000 iterations."}}, kept);
  }
}

}  // namespace synthoseis
