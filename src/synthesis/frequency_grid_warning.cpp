// The report lines of the frequency grid's warning, apart from the grid
// routine, which never writes the report.
#include "synthesis/frequency_grid.h"

namespace synthoseis {

void WRITE_GRID_WARNING(const FrequencyGridSummary& grid, RunWarnings& kept) {
  if (!grid.power_near_zero) return;
  WRITE_WARNING({{"WARNING: TOTAL_POWER_CONTENT is near zero after synthesis loop."},
                 {"         TOTAL_POWER_CONTENT = ", grid.TOTAL_POWER_CONTENT},
                 {"         N_FREQ_PTS_ACTUAL = ", grid.N_FREQ_PTS_ACTUAL}},
                kept);
}

}  // namespace synthoseis
