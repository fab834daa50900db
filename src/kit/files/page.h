// The report page: one self-contained HTML file with the run's summary and
// its plots as inline SVG (no script, no font or file fetched from
// anywhere), readable on screen and on paper, greyscale included.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "kit/run/finished_run.h"

namespace synthoseis::kit {

// The samples a plot of `columns` pixel columns keeps: in each column the
// smallest and the largest value (in time order), so no peak is lost and
// the plot's size does not grow with the record. All samples when there
// are no more than two per column.
std::vector<std::size_t> min_max_columns(std::span<const double> values, std::size_t columns);

// The page of a run with a motion (motion_refusal is empty).
std::string report_page(const FinishedRun& run);

}  // namespace synthoseis::kit
