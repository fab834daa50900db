// The report lines of the frequency grid's warning, apart from the grid
// routine, which never writes the report.
#include "report/free_format.h"
#include "synthesis/frequency_grid.h"

namespace synthoseis {

void WRITE_GRID_WARNING(const FrequencyGridSummary& grid) {
  if (!grid.power_near_zero) return;
  WRITE_FREE({"WARNING: TOTAL_POWER_CONTENT is near zero after synthesis loop."});
  WRITE_FREE({"         TOTAL_POWER_CONTENT = ", grid.TOTAL_POWER_CONTENT});
  WRITE_FREE({"         N_FREQ_PTS_ACTUAL = ", grid.N_FREQ_PTS_ACTUAL});
}

}  // namespace synthoseis
